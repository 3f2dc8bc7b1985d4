/*
 * Gathers the benchmark's measurements from three kinds of threads into one object. Receiver
 * threads call onChunk through direct connections and record, per device, where each chunk ends
 * and when it arrived. The processing thread calls blockProcess, which counts samples and samples
 * its event-queue depth. The GUI thread calls blockShowResult and a 5 ms timer: each shown block
 * is matched to the chunk that completed it to get a latency, and gaps between ticks give stalls.
 * Counters written from several threads are atomics, the chunk and clock tables sit under m_lock,
 * and GUI-only fields are plain; procStartPrepare must connect the receivers before chunks can be
 * recorded.
 */
#include "DataPathProbe.h"

#include "DataBlock.h"
#include "Environment.h"
#include "devs/Device.h"
#include "in/ChannelInfo.h"
#include "in/InReceiveLauncher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <cstdio>
#include <cmath>
#include <ctime>

// Qt's count of events posted to the calling thread and not yet delivered:
// the queue depth of that thread's event loop.
uint qGlobalPostedEventsCount();

namespace {
// Lock-free maximum: on failure compare_exchange_weak reloads cur, so the loop ends as soon as the
// stored peak is at least v, whoever raised it.
void raise(std::atomic<int> &peak, int v)
{
    int cur = peak.load();
    while (v > cur && !peak.compare_exchange_weak(cur, v)) {
    }
}
} // namespace

DataPathProbe::DataPathProbe(QObject *parent)
    : DataBlockProcessPlugin(QStringLiteral("DataPathProbe"), true, parent), m_procClock(0)
{
    // CPU clock of the constructing thread; guiCpu reads it, so the probe has to be built in the
    // GUI thread.
    pthread_getcpuclockid(pthread_self(), &m_guiClock);
    m_guiSampler.setInterval(5);
    m_guiSampler.setTimerType(Qt::PreciseTimer);
    connect(&m_guiSampler, &QTimer::timeout, this, &DataPathProbe::onGuiTick);
    m_guiSampler.start();
    // BENCH_STALL_TRACE=MS prints the events of every stall longer than MS.
    m_traceMs = qEnvironmentVariableIntValue("BENCH_STALL_TRACE");
    if (m_traceMs > 0)
        qApp->installEventFilter(this);
}

bool DataPathProbe::eventFilter(QObject *o, QEvent *e)
{
    // Events delivered in the GUI thread since the last tick.
    if (m_trace.size() >= 20000)
        m_trace.erase(m_trace.begin(), m_trace.begin() + 10000);
    // Returning false passes every event on unchanged; the trace is kept bounded by dropping the
    // oldest 10000 entries once it reaches 20000.
    m_trace.push_back({now(), o->metaObject()->className(), o->objectName(), int(e->type())});
    return false;
}

void DataPathProbe::printStall(double t)
{
    // Each event that took more than half a millisecond until the next one
    // began (nested events included), from the last tick on.
    fprintf(stderr, "STALL %.1f ms\n", (t - m_lastTick) * 1000);
    for (size_t i = 0; i < m_trace.size(); ++i) {
        const TraceEntry &en = m_trace[i];
        // An entry's duration runs to the start of the next entry, or to the tick time t for the
        // last one; entries at +10.0 and +12.0 ms give the first a duration of 2.0 ms.
        const double next = i + 1 < m_trace.size() ? m_trace[i + 1].t : t;
        if (en.t >= m_lastTick && (next - en.t) * 1000 > 0.5)
            fprintf(stderr, "  +%6.1f %6.1f ms %s %s event %d\n", (en.t - m_lastTick) * 1000, (next - en.t) * 1000,
                    en.cls, qPrintable(en.name), en.type);
    }
}

DataPathProbe::~DataPathProbe() = default;

double DataPathProbe::now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double DataPathProbe::threadCpu(clockid_t clk)
{
    timespec ts;
    if (clock_gettime(clk, &ts) != 0)
        return 0;
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void DataPathProbe::procStartPrepare()
{
    // Direct connections: run in the receiver thread right after the chunk
    // was queued to the processing thread.
    const QList<KvMeasStudio::AdcReceiver *> receivers =
        KvMeasStudio::Environment::instance()->inLauncher()->adcReceivers();
    for (KvMeasStudio::AdcReceiver *rx : receivers) {
        connect(rx, &KvMeasStudio::AdcReceiver::dataReceived, this,
                [this](QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> > list) { onChunk(list); },
                Qt::DirectConnection);
    }
}

void DataPathProbe::onChunk(const QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> > &list)
{
    if (list.isEmpty())
        return;
    const double t = now();
    double zero = 0;
    // Succeeds only while the value is still 0, so the arrival time of the first chunk from any
    // receiver thread is kept and later ones are ignored.
    m_firstReceive.compare_exchange_strong(zero, t);
    quint64 n = 0;
    for (const auto &d : list)
        n += quint64(d->data.size());
    m_samplesReceived += n;
    const auto &first = list.first();
    QMutexLocker locker(&m_lock);
    const pthread_t self = pthread_self();
    // Each receiver thread's CPU clock is taken on its first chunk; later chunks from the same
    // thread find it already in the table.
    if (!m_rxClocks.contains(self)) {
        clockid_t clk;
        pthread_getcpuclockid(self, &clk);
        m_rxClocks.insert(self, clk);
    }
    std::deque<Chunk> &chunks = m_chunks[first->ch->device().data()];
    // The end is one past the chunk's last sample index: x_idx 1000 with 500 samples records 1500.
    // Only the newest 4096 chunks per device are kept.
    chunks.push_back({first->x_idx + quint64(first->data.size()), t});
    while (chunks.size() > 4096)
        chunks.pop_front();
}

void DataPathProbe::blockProcess(QSharedPointer<KvMeasStudio::DataBlock> block)
{
    m_samplesProcessed += quint64(block->values().size());
    // First block in the processing thread: keep its CPU clock and start the queue sampler there.
    if (!m_procClockSet.load()) {
        pthread_getcpuclockid(pthread_self(), &m_procClock);
        m_procClockSet = true;
        // A sampler living in the processing thread, for the peaks between
        // blocks; it goes with the thread.
        QTimer *sampler = new QTimer;
        sampler->setInterval(5);
        // The timer has no parent and is created in the processing thread, so it fires from that
        // thread's event loop; the finished connection deletes it when the thread ends.
        connect(sampler, &QTimer::timeout, [this]() { raise(m_peakProcQueue, int(qGlobalPostedEventsCount())); });
        connect(QThread::currentThread(), &QThread::finished, sampler, [sampler]() { delete sampler; },
                Qt::DirectConnection);
        sampler->start();
    }
    raise(m_peakProcQueue, int(qGlobalPostedEventsCount()));
}

void DataPathProbe::blockShowResult(QSharedPointer<KvMeasStudio::DataBlock> block)
{
    const double t = now();
    ++m_blocksShown;
    const QVector<double> vals = block->values();
    m_samplesShown += quint64(vals.size());
    sampleGuiQueue();
    const QSharedPointer<KvMeasStudio::ChannelInfo> ch = block->channel();
    if (!ch || vals.isEmpty() || !(block->dt() > 0) || t < m_latencyFrom || t > m_latencyUntil)
        return;
    // The block's first sample index comes from its start time: startx 0.25 s, shift 0, dt 1e-4 s
    // gives 2500; the last index is first plus size minus one.
    const quint64 first = quint64(std::llround((block->startx() - ch->timeShift()) / block->dt()));
    const quint64 last = first + quint64(vals.size()) - 1;
    QMutexLocker locker(&m_lock);
    const std::deque<Chunk> &chunks = m_chunks[ch->device().data()];
    // From the newest chunk backwards, each chunk covers [previous end, its end), the oldest one
    // from 0; the first that holds the block's last sample completed it.
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        auto prev = std::next(it);
        const quint64 begin = prev == chunks.rend() ? 0 : prev->end;
        if (last >= begin && last < it->end) {
            m_latencies.push_back(t - it->time);
            break;
        }
    }
}

void DataPathProbe::onGuiTick()
{
    const double t = now();
    // A gap counts as a stall only when the previous tick already lay inside the latency window.
    if (m_lastTick > 0 && m_lastTick >= m_latencyFrom && t <= m_latencyUntil)
        m_longestStall = qMax(m_longestStall, t - m_lastTick);
    if (m_traceMs > 0) {
        if (m_lastTick > 0 && (t - m_lastTick) * 1000 > m_traceMs)
            printStall(t);
        // Cleared at every tick, so the trace only holds events since the last tick.
        m_trace.clear();
    }
    m_lastTick = t;
    sampleGuiQueue();
}

void DataPathProbe::sampleGuiQueue()
{
    m_peakGuiQueue = qMax(m_peakGuiQueue, int(qGlobalPostedEventsCount()));
}

std::vector<double> DataPathProbe::receiverCpu() const
{
    QMutexLocker locker(&m_lock);
    std::vector<double> ret;
    for (clockid_t clk : m_rxClocks)
        ret.push_back(threadCpu(clk));
    return ret;
}

double DataPathProbe::processingCpu() const
{
    // Zero until the first block has reached the processing thread.
    return m_procClockSet.load() ? threadCpu(m_procClock) : 0;
}

double DataPathProbe::guiCpu() const
{
    return threadCpu(m_guiClock);
}
