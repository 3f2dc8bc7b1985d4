/*
 * Turns each channel's stream of ADC chunks into blocks inside the processing thread. processData
 * reads the block time and interval once per list under m_timesLock and finds the channel's
 * ChProcInfo. It closes index gaps with skipGap, then lets cut fill, hand on and skip samples on a
 * grid whose period is the larger of the block and interval lengths. Finished blocks pass through
 * every enabled block plug-in in this thread and leave in one receiveBlock list. The GUI thread's
 * listShown calls bring m_listsInFlight back down, and that counter bounds how many lists may
 * wait. start must come before any chunk, because a channel without a ChProcInfo is ignored.
 */
#include "AdcBlockReceiver.h"

#include "DataBlock.h"
#include "DataBlockProcessPlugin.h"
#include "Environment.h"
#include "devs/Device.h"
#include "in/ChannelInfo.h"
#include "in/InDataChannelsConfig.h"
#include "in/InReceiveLauncher.h"
#include "log/Log.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace KvMeasStudio {

namespace {
// Far beyond any run, and still exact in a double.
const double maxIntervalPoints = 4503599627370496.0; // 2^52

// Empties a vector, keeping its storage for the next block unless a block
// handed on still shares it.
void resetSamples(QVector<double> &v)
{
    // Resizing a shared vector would first copy it; taking a new empty vector leaves the block's
    // samples untouched at no cost.
    if (v.isDetached())
        v.resize(0);
    else
        v = QVector<double>();
}
} // namespace

// By default a 25 ms block is cut at the start of every 1000 ms.
AdcBlockReceiver::AdcBlockReceiver()
    : m_procBlockTime(25.0), m_procBlockInterval(1000.0), m_listsInFlight(0), m_maxListsInFlight(max_lists_in_flight),
      m_droppedBlocks(0)
{
}

AdcBlockReceiver::~AdcBlockReceiver()
{
    clear();
}

void AdcBlockReceiver::setBlockTime(double blockTime, double intervalTime)
{
    QMutexLocker locker(&m_timesLock);
    m_procBlockTime = blockTime;
    // Example: 50 ms with an interval of 20 ms stores an interval of 50 ms, so the blocks follow
    // back to back.
    m_procBlockInterval = qMax(blockTime, intervalTime);
    // QPointer turns a receiver deleted during the run into null, which is passed over.
    for (const QPointer<AdcReceiver> &receiver : qAsConst(m_receivers)) {
        if (receiver)
            receiver->setQueueLimit(queueLimitMs(m_procBlockTime, m_procBlockInterval));
    }
}

double AdcBlockReceiver::queueLimitMs(double blockTime, double intervalTime)
{
    // Example: 25 ms and 1000 ms give 1025 ms. With 5000 ms and 20000 ms the interval part is
    // limited to the larger of the block and 1 s, giving 5000 + 5000 = 10000 ms. A negative block
    // counts as 0.
    const double block = qMax(0.0, blockTime);
    return block + qBound(0.0, intervalTime, qMax(block, 1000.0));
}

double AdcBlockReceiver::memoryNeed(const QList<QPair<int, double> > &modules, double blockTime,
                                    double intervalTime)
{
    // The interval is raised to the block time here as well, as setBlockTime does.
    const double queueMs = queueLimitMs(blockTime, qMax(blockTime, intervalTime));
    double bytes = 0;
    for (const QPair<int, double> &m : modules) {
        // A module with no channels, or with a frequency that is not a positive finite number,
        // adds nothing.
        if (m.first <= 0 || !(m.second > 0) || !std::isfinite(m.second))
            continue;
        // Example: 4 channels at 100 kHz with 25 ms and 1000 ms give dt = 10 µs, 2500 samples per
        // block and a queue of ceil(1.025 x 100000) = 102500 samples, so 4 x 8 x (4 x 2500 +
        // 102500) = 3600000 bytes.
        const double dt = 1.0 / m.second;
        const double block = double(blockPoints(blockTime, dt));
        // The queue term never exceeds twice the block cap, 2^25 samples.
        const double queue = qMin(std::ceil(queueMs / 1000.0 * m.second), 2.0 * double(max_block_points));
        // Filled, analysed (with its spectrum and the transform's work),
        // shown: four blocks' worth.
        bytes += double(m.first) * sizeof(double) * (4 * block + queue);
    }
    return bytes;
}

double AdcBlockReceiver::memoryLimit()
{
    // Physical memory is the page count times the page size; if either is unknown,
    // max_block_memory alone applies.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return max_block_memory;
    return qMin(max_block_memory, double(pages) * double(pageSize) / 2);
}

double AdcBlockReceiver::blockTime() const
{
    QMutexLocker locker(&m_timesLock);
    return m_procBlockTime;
}

double AdcBlockReceiver::blockInterval() const
{
    QMutexLocker locker(&m_timesLock);
    return m_procBlockInterval;
}

quint64 AdcBlockReceiver::blockPoints(double blockTimeMs, double dt)
{
    // The count is rounded to the nearest sample: 25 ms at dt 1 ms gives 25 samples. 0.4 ms at the
    // same dt rounds to 0 and becomes the least block of 2, and NaN fails the comparison and also
    // gives 2.
    const double pts = std::floor(blockTimeMs / (1000.0 * dt) + 0.5);
    if (!(pts >= 2))
        return 2;
    if (pts >= double(max_block_points))
        return max_block_points;
    return quint64(pts);
}

quint64 AdcBlockReceiver::intervalPoints(double intervalMs, double dt)
{
    // The same rounding applies, floored at 0. NaN or a negative time gives 0, which cut treats as
    // an interval no longer than the block.
    const double pts = std::floor(intervalMs / (1000.0 * dt) + 0.5);
    if (!(pts >= 0))
        return 0;
    if (pts >= maxIntervalPoints)
        return quint64(maxIntervalPoints);
    return quint64(pts);
}

void AdcBlockReceiver::start()
{
    Environment *env = Environment::instance();
    const QList<AdcReceiver *> receivers = env->inLauncher()->adcReceivers();
    {
        QMutexLocker locker(&m_timesLock);
        // The list is rebuilt under the lock because setBlockTime may walk it from another thread.
        m_receivers.clear();
        for (AdcReceiver *receiver : receivers) {
            connect(receiver, SIGNAL(dataReceived(QList<QSharedPointer<AdcReceiver::Data> >)), this,
                    SLOT(processData(QList<QSharedPointer<AdcReceiver::Data> >)));
            receiver->setQueueLimit(queueLimitMs(m_procBlockTime, m_procBlockInterval));
            m_receivers.append(receiver);
        }
    }
    // Eight waiting lists are allowed per receiver, and eight when there are none.
    m_maxListsInFlight = max_lists_in_flight * qMax(1, int(receivers.size()));
    const QVector<QSharedPointer<ChannelInfo> > channels = env->channelsConfig()->channels();
    for (const QSharedPointer<ChannelInfo> &ch : channels) {
        // A channel that already has state keeps it; a new number gets a fresh, empty state.
        if (!m_chProcInfo.contains(ch->num()))
            m_chProcInfo.insert(ch->num(), new ChProcInfo);
    }
}

void AdcBlockReceiver::stop()
{
    {
        QMutexLocker locker(&m_timesLock);
        // The list is cleared first, so a later setBlockTime no longer touches the receivers of
        // the ended run.
        m_receivers.clear();
    }
    const QList<AdcReceiver *> receivers = Environment::instance()->inLauncher()->adcReceivers();
    for (AdcReceiver *receiver : receivers) {
        disconnect(receiver, SIGNAL(dataReceived(QList<QSharedPointer<AdcReceiver::Data> >)), this,
                   SLOT(processData(QList<QSharedPointer<AdcReceiver::Data> >)));
    }
}

void AdcBlockReceiver::listShown()
{
    // fetch_sub returns the value before the decrement. A call with nothing in flight would leave
    // -1, which is set back to 0 so that an extra call cannot raise the limit.
    if (m_listsInFlight.fetch_sub(1) <= 0)
        m_listsInFlight.store(0);
}

void AdcBlockReceiver::clear()
{
    // The states are owned here. After this, processData finds no state for any channel and
    // ignores every chunk until start runs again.
    qDeleteAll(m_chProcInfo);
    m_chProcInfo.clear();
}

void AdcBlockReceiver::dropBlocks(quint64 count)
{
    if (count == 0)
        return;
    // Only the first drop of this worker's life is logged; the count keeps growing for the summary
    // AdcBlockReceivePlugin logs at Stop.
    if (m_droppedBlocks == 0) {
        KvMeas::Log::instance()->warning(tr("Data blocks are dropped: their display cannot keep up with the data"));
    }
    m_droppedBlocks += count;
}

void AdcBlockReceiver::skipGap(ChProcInfo &info, quint64 missing, quint64 showPts, quint64 intervalPts)
{
    // The blocks keep their places on the run's grid. The one being filled,
    // and one that would begin in the gap and end after it, would hold
    // samples from both sides of it: they are left out.
    const quint64 period = qMax(showPts, intervalPts);
    // Example: with a period of 100000, 1000 samples into a block and 5000 missing, the position
    // becomes 6000. The block is marked sent and the rest of the period is skipped. A gap ending
    // exactly on a period start leaves 0, and the next block fills normally.
    info.proc_points = (info.proc_points + missing) % period;
    info.block_sent = info.proc_points > 0;
    // The next block is not held to the spacing rule against a block from before the gap.
    info.has_shown = false;
    resetSamples(info.y);
}

void AdcBlockReceiver::cut(ChProcInfo &info, const AdcReceiver::Data &d, quint64 showPts, quint64 intervalPts,
                           QList<QSharedPointer<DataBlock> > &blocks)
{
    const quint64 period = qMax(showPts, intervalPts);
    // The spacing in samples is rounded down: at dt 10 µs it is 2500.
    const quint64 spacing = quint64(std::floor(min_block_spacing_ms / (1000.0 * d.dt)));
    const int size = d.data.size();
    const double *vals = d.data.constData();
    int pos = 0;
    while (pos < size) {
        const quint64 left = quint64(size - pos);
        // Phase one fills the current block towards showPts samples, taking at most what is left
        // of the chunk.
        if (!info.block_sent && info.proc_points < showPts) {
            const quint64 take = qMin(showPts - info.proc_points, left);
            if (info.proc_points == 0) {
                const quint64 first = d.x_idx + quint64(pos);
                // The drop decision is made at a block's first sample and holds for the whole
                // block. Example: at 100 kHz with 1 ms blocks back to back, blocks begin every 100
                // samples against a spacing of 2500. Only every 25th block goes on, and the 24
                // between are counted as dropped.
                info.dropping = info.has_shown && first - info.shown_idx < spacing;
                if (!info.dropping) {
                    info.has_shown = true;
                    info.shown_idx = first;
                    // startX is in seconds: the sample index times dt, plus the channel's time
                    // shift.
                    info.startX = double(first) * d.dt + d.ch->timeShift();
                }
            }
            if (info.dropping) {
                // Only counted, never copied.
            } else if (info.proc_points == 0 && take == quint64(size)) {
                // A block that begins with the chunk and takes all of it
                // shares its samples without a copy.
                info.y = d.data;
            } else {
                if (info.proc_points == 0) {
                    // Long blocks grow as their data comes rather than
                    // claiming their whole length up front.
                    info.y.reserve(int(qMin<quint64>(showPts, 1 << 16)));
                }
                const int old = info.y.size();
                info.y.resize(old + int(take));
                std::copy(vals + pos, vals + pos + take, info.y.data() + old);
            }
            pos += int(take);
            info.proc_points += take;
        }
        // Phase two hands a full block on, or only counts it when dropping; in both cases the
        // filling storage is given up.
        if (!info.block_sent && info.proc_points >= showPts) {
            if (info.dropping)
                dropBlocks(1);
            else
                blocks.append(QSharedPointer<DataBlock>(new DataBlock(d.ch, info.y, info.startX, d.dt)));
            resetSamples(info.y);
            info.block_sent = true;
        }
        // Phase three skips samples until the period ends, then starts the next block. When the
        // interval is no longer than the block, the period equals showPts and the next block
        // begins at once.
        if (info.block_sent) {
            if (info.proc_points < period) {
                const quint64 skip = qMin(period - info.proc_points, quint64(size - pos));
                pos += int(skip);
                info.proc_points += skip;
            }
            if (info.proc_points >= period) {
                info.proc_points = 0;
                info.block_sent = false;
            }
        }
    }
}

void AdcBlockReceiver::processData(QList<QSharedPointer<AdcReceiver::Data> > dataList)
{
    // The chunk leaves the queue now; its receiver may read on.
    struct Done {
        // The guard calls chunkDone on every way out of this function, including the early
        // returns; in a direct call, with no sending receiver, it does nothing.
        AdcReceiver *rx;
        ~Done()
        {
            if (rx)
                rx->chunkDone();
        }
    } done{qobject_cast<AdcReceiver *>(sender())};

    // Both times are read once under the lock, so every chunk of the list is cut with the same
    // values even if setBlockTime runs meanwhile.
    double blockTime;
    double interval;
    {
        QMutexLocker locker(&m_timesLock);
        blockTime = m_procBlockTime;
        interval = m_procBlockInterval;
    }

    QList<QSharedPointer<DataBlock> > blocks;
    for (const QSharedPointer<AdcReceiver::Data> &d : qAsConst(dataList)) {
        if (!d || !d->ch)
            continue;
        // A channel unknown to start, a device without an ADC, or a sample interval that is not a
        // positive finite number is skipped, and the chunk's samples never enter a block.
        ChProcInfo *info = m_chProcInfo.value(d->ch->num(), nullptr);
        QSharedPointer<KvMeas::Device> dev = d->ch->device();
        if (!info || !dev || !dev->devAdc())
            continue;
        if (!(d->dt > 0) || !std::isfinite(d->dt))
            continue;

        const quint64 showPts = blockPoints(blockTime, d->dt);
        const quint64 intervalPts = intervalPoints(interval, d->dt);
        // The cap warning is logged once per channel state.
        if (showPts == max_block_points && !info->cap_warned) {
            info->cap_warned = true;
            KvMeas::Log::instance()->warning(
                tr("Data blocks of %1 are limited to %2 samples").arg(d->ch->name()).arg(max_block_points),
                dev.data());
        }
        // Chunks the receiver discarded leave a gap in the indexes.
        if (d->x_idx > info->next_idx)
            skipGap(*info, d->x_idx - info->next_idx, showPts, intervalPts);
        // next_idx moves to just past this chunk, so only a forward jump in the indexes counts as
        // a gap.
        info->next_idx = d->x_idx + quint64(d->data.size());

        cut(*info, *d, showPts, intervalPts, blocks);
    }

    if (blocks.isEmpty())
        return;
    // A display that cannot keep up must not make the GUI thread's queue
    // grow without bound: whole blocks are dropped, never samples of one.
    if (m_listsInFlight.load() >= m_maxListsInFlight) {
        // Blocks dropped here never reach the plug-ins.
        dropBlocks(quint64(blocks.size()));
        return;
    }
    // Plug-ins run here, in the processing thread, before the list leaves; the GUI thread only
    // shows their results.
    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (const QSharedPointer<DataBlock> &block : qAsConst(blocks)) {
        for (ProcessPlugin *p : plugins) {
            DataBlockProcessPlugin *bp = qobject_cast<DataBlockProcessPlugin *>(p);
            if (bp && bp->procEnabled())
                bp->blockProcess(block);
        }
    }
    // The counter rises before the emit, so the matching listShown from the GUI thread always
    // finds it raised.
    ++m_listsInFlight;
    emit receiveBlock(blocks);
}

} // namespace KvMeasStudio
