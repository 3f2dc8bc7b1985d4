#include "AdcReceiver.h"

#include "ChunkBuffers.h"

#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "ifaces/in/DevAdc.h"
#include "ifaces/in/DevAdcConfig.h"
#include "log/Log.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <cmath>
#include <vector>

namespace KvMeasStudio {

namespace {
const unsigned chunkTimeMs = 100;
const unsigned readTimeoutMs = 100;
// Keeps the chunk buffer (all channels) bounded whatever frequency a
// configuration claims.
const double maxChunkPoints = 1 << 24;
// Bounds what a consumer may hold, samples per channel: twice the longest
// block, whatever time span a limit gives.
const double maxQueuePoints = double(1 << 25);
} // namespace

AdcReceiver::AdcReceiver(QSharedPointer<KvMeas::Device> dev, QVector<QSharedPointer<ChannelInfo> > channels,
                         QObject *parent)
    : QThread(parent), m_channels(channels), m_adc(dev ? dev->devAdc() : nullptr), m_dev(dev),
      m_err(KvMeas::Error::Success()), m_stopReq(false), m_chFreq(0), m_devChCnt(0), m_discardedChunks(0),
      m_discardedPoints(0), m_maxInFlight(0), m_inFlight(0), m_waitLag(0)
{
    const KvMeas::DevAdcConfig *cfg = m_adc ? m_adc->adcConfig() : nullptr;
    if (cfg) {
        m_chFreq = cfg->adcChFreq();
        m_devChCnt = cfg->adcEnabledChCnt();
    }
    qRegisterMetaType<QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> > >(
        "QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> >");
    qRegisterMetaType<QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> > >(
        "QList<QSharedPointer<AdcReceiver::Data> >");
}

unsigned AdcReceiver::chunkPoints(double chFreq)
{
    const double dt = 1.0 / chFreq;
    double n = std::floor(chunkTimeMs / (1000.0 * dt) + 0.5);
    if (!(n >= 2))
        n = 2;
    if (n > maxChunkPoints)
        n = maxChunkPoints;
    return unsigned(n);
}

void AdcReceiver::stopRequest()
{
    m_stopReq.store(true, std::memory_order_relaxed);
    QMutexLocker locker(&m_flowLock);
    m_flowCond.wakeAll();
}

void AdcReceiver::setQueueLimit(double ms)
{
    QMutexLocker locker(&m_flowLock);
    const double pts = ms > 0 ? std::ceil(ms / 1000.0 * m_chFreq) : 0;
    m_maxInFlight = pts >= 1 ? quint64(qMin(pts, maxQueuePoints)) : 0;
    m_flowCond.wakeAll();
}

void AdcReceiver::chunkDone()
{
    QMutexLocker locker(&m_flowLock);
    if (!m_inFlightChunks.empty()) {
        m_inFlight -= qMin<quint64>(m_inFlight, m_inFlightChunks.front());
        m_inFlightChunks.pop_front();
    }
    m_flowCond.wakeAll();
}

template <typename Lag>
bool AdcReceiver::waitForRoom(unsigned k, Lag lag)
{
    QMutexLocker locker(&m_flowLock);
    // Of the lag behind the module's clock, only what this thread spent
    // waiting for the consumer counts, and only as long as reading on has
    // not caught it up; a module ahead of the clock (one that delivers as
    // fast as it is read) has none.
    m_waitLag = qMin(m_waitLag, qMax(0.0, lag()));
    while (m_maxInFlight > 0 && m_inFlight > 0 && m_inFlight + k > m_maxInFlight &&
           !m_stopReq.load(std::memory_order_relaxed)) {
        if (m_waitLag > max_wait_s)
            return false;
        QElapsedTimer waited;
        waited.start();
        // Wake in time to notice the lag reaching the bound.
        const double untilBound = (max_wait_s - m_waitLag) * 1000.0 + 1;
        m_flowCond.wait(&m_flowLock, unsigned(qBound(1.0, untilBound, double(readTimeoutMs))));
        m_waitLag = qMin(m_waitLag + waited.elapsed() / 1000.0, qMax(0.0, lag()));
    }
    if (m_maxInFlight > 0) {
        m_inFlight += k;
        m_inFlightChunks.push_back(k);
    }
    return true;
}

void AdcReceiver::run()
{
    // The channel list was built from the same configuration as the frame
    // layout; never index past it either way.
    const double dt = m_chFreq > 0 ? 1.0 / m_chFreq : 0;
    const unsigned devCnt = m_devChCnt;
    const unsigned cnt = qMin<unsigned>(devCnt, unsigned(m_channels.size()));
    if (devCnt > 0 && cnt > 0 && m_chFreq > 0) {
        const unsigned n = qMin(chunkPoints(m_chFreq), qMax(2u, unsigned(maxChunkPoints) / devCnt));
        const unsigned s = n * devCnt;
        // A device with one channel reads straight into the vector it hands
        // on; others read into one buffer and split it per channel.
        const bool direct = devCnt == 1;
        std::vector<double> buf(direct ? 0 : s);
        QVector<double> chunk;
        std::vector<ChunkBuffers> buffers(direct ? 1 : cnt);
        quint64 idx = 0;
        // The module's clock is taken to start with the first chunk read (an
        // external start may hold the data back for any time before it).
        QElapsedTimer clock;
        quint64 idxAtClock = 0;
        auto lag = [&]() { return clock.elapsed() / 1000.0 - double(idx - idxAtClock) / m_chFreq; };
        while (m_err.isSuccess() && !m_stopReq.load(std::memory_order_relaxed)) {
            if (direct && chunk.size() != int(s))
                chunk = buffers[0].take(int(s));
            double *dst = direct ? chunk.data() : buf.data();
            unsigned got = 0;
            while (m_err.isSuccess() && !m_stopReq.load(std::memory_order_relaxed) && got != s) {
                unsigned read = 0;
                m_err = m_adc->adcGetData(dst + got, s - got, 0, readTimeoutMs, &read);
                if (m_err.isSuccess())
                    got += qMin(read, s - got);
            }
            if (!m_err.isSuccess() || got == 0)
                continue;
            // An incomplete last frame can only come from a stop request
            // cutting the chunk short; it is dropped.
            const unsigned k = got / devCnt;
            if (k == 0)
                continue;
            const quint64 first = idx;
            idx += k;
            if (!clock.isValid()) {
                clock.start();
                idxAtClock = idx;
            }
            if (!waitForRoom(k, lag)) {
                if (m_discardedChunks == 0) {
                    KvMeas::Log::instance()->warning(
                        tr("Acquired data are discarded: their analysis cannot keep up with the module"), m_dev.data());
                }
                ++m_discardedChunks;
                m_discardedPoints += k;
                continue;
            }
            QList<QSharedPointer<Data> > list;
            list.reserve(int(cnt));
            for (unsigned c = 0; c < cnt; ++c) {
                QSharedPointer<Data> d(new Data);
                d->ch = m_channels.at(int(c));
                d->x_idx = first;
                d->dt = dt;
                if (direct) {
                    chunk.resize(int(k));
                    d->data = std::move(chunk);
                    chunk = QVector<double>();
                } else {
                    d->data = buffers[c].take(int(k));
                    double *out = d->data.data();
                    const double *in = buf.data() + c;
                    for (unsigned i = 0; i < k; ++i)
                        out[i] = in[size_t(devCnt) * i];
                }
                buffers[direct ? 0 : c].lend(d->data);
                list.append(d);
            }
            emit dataReceived(list);
        }
    }
    // Always stop after a successful start, also after a module fault: the
    // module stream shared with the output side must learn that the ADC
    // side has ended.
    const KvMeas::Error stopErr = m_adc->adcStop();
    if (m_err.isSuccess())
        m_err = stopErr;
}

} // namespace KvMeasStudio
