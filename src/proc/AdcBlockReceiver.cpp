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

namespace KvMeasStudio {

namespace {
// Far beyond any run, and still exact in a double.
const double maxIntervalPoints = 4503599627370496.0; // 2^52
} // namespace

AdcBlockReceiver::AdcBlockReceiver() : m_procBlockTime(25.0), m_procBlockInterval(1000.0)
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
    m_procBlockInterval = qMax(blockTime, intervalTime);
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
    const double pts = std::floor(blockTimeMs / (1000.0 * dt) + 0.5);
    if (!(pts >= 2))
        return 2;
    if (pts >= double(max_block_points))
        return max_block_points;
    return quint64(pts);
}

quint64 AdcBlockReceiver::intervalPoints(double intervalMs, double dt)
{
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
    for (AdcReceiver *receiver : receivers) {
        connect(receiver, SIGNAL(dataReceived(QList<QSharedPointer<AdcReceiver::Data> >)), this,
                SLOT(processData(QList<QSharedPointer<AdcReceiver::Data> >)));
    }
    const QVector<QSharedPointer<ChannelInfo> > channels = env->channelsConfig()->channels();
    for (const QSharedPointer<ChannelInfo> &ch : channels) {
        if (!m_chProcInfo.contains(ch->num()))
            m_chProcInfo.insert(ch->num(), new ChProcInfo);
    }
}

void AdcBlockReceiver::stop()
{
    const QList<AdcReceiver *> receivers = Environment::instance()->inLauncher()->adcReceivers();
    for (AdcReceiver *receiver : receivers) {
        disconnect(receiver, SIGNAL(dataReceived(QList<QSharedPointer<AdcReceiver::Data> >)), this,
                   SLOT(processData(QList<QSharedPointer<AdcReceiver::Data> >)));
    }
}

void AdcBlockReceiver::clear()
{
    qDeleteAll(m_chProcInfo);
    m_chProcInfo.clear();
}

void AdcBlockReceiver::processData(QList<QSharedPointer<AdcReceiver::Data> > dataList)
{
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
        ChProcInfo *info = m_chProcInfo.value(d->ch->num(), nullptr);
        QSharedPointer<KvMeas::Device> dev = d->ch->device();
        if (!info || !dev || !dev->devAdc())
            continue;
        if (!(d->dt > 0) || !std::isfinite(d->dt))
            continue;

        const quint64 showPts = blockPoints(blockTime, d->dt);
        const quint64 intervalPts = intervalPoints(interval, d->dt);
        if (showPts == max_block_points && !info->cap_warned) {
            info->cap_warned = true;
            KvMeas::Log::instance()->warning(
                tr("Data blocks of %1 are limited to %2 samples").arg(d->ch->name()).arg(max_block_points),
                dev.data());
        }

        const int size = d->data.size();
        const double *vals = d->data.constData();
        int pos = 0;
        while (pos < size) {
            const quint64 left = quint64(size - pos);
            if (!info->block_sent && info->proc_points < showPts) {
                const quint64 take = qMin(showPts - info->proc_points, left);
                if (info->proc_points == 0) {
                    info->startX = double(d->x_idx + quint64(pos)) * d->dt + d->ch->timeShift();
                    // Long blocks grow as their data comes rather than
                    // claiming their whole length up front.
                    info->y.reserve(int(qMin<quint64>(showPts, 1 << 16)));
                }
                const int old = info->y.size();
                info->y.resize(old + int(take));
                std::copy(vals + pos, vals + pos + take, info->y.data() + old);
                pos += int(take);
                info->proc_points += take;
            }
            if (!info->block_sent && info->proc_points >= showPts) {
                blocks.append(QSharedPointer<DataBlock>(new DataBlock(d->ch, info->y, info->startX, d->dt)));
                info->block_sent = true;
            }
            if (info->block_sent) {
                if (info->proc_points < intervalPts) {
                    const quint64 skip = qMin(intervalPts - info->proc_points, quint64(size - pos));
                    pos += int(skip);
                    info->proc_points += skip;
                }
                if (info->proc_points >= intervalPts) {
                    info->proc_points = 0;
                    info->y = QVector<double>();
                    info->block_sent = false;
                }
            }
        }
    }

    if (blocks.isEmpty())
        return;
    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (const QSharedPointer<DataBlock> &block : qAsConst(blocks)) {
        for (ProcessPlugin *p : plugins) {
            DataBlockProcessPlugin *bp = qobject_cast<DataBlockProcessPlugin *>(p);
            if (bp && bp->procEnabled())
                bp->blockProcess(block);
        }
    }
    emit receiveBlock(blocks);
}

} // namespace KvMeasStudio
