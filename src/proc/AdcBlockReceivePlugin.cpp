/*
 * Runs the block stage of a measurement from the GUI side. procStartPrepare builds a fresh
 * AdcBlockReceiver, moves it into its own thread and connects its receiveBlock signal to
 * processBlock. processBlock records the latest block of each channel and has every block plug-in
 * either show or drop its results. procStop disconnects the worker from the ADC receivers, drains
 * its queue and ends the thread, but keeps the worker alive so its times and drop count can still
 * be read. The block time and interval live in the worker, behind its lock, so settings and
 * setBlockTime read and write them there.
 */
#include "AdcBlockReceivePlugin.h"

#include "DataBlock.h"
#include "DataBlockProcessPlugin.h"
#include "Environment.h"
#include "in/ChannelInfo.h"
#include "in/InDataChannelsConfig.h"
#include "proc/AdcBlockReceiver.h"
#include "proc/BlockMathCache.h"
#include "log/Log.h"
#include "devs/Device.h"
#include "ifaces/in/DevAdc.h"
#include "ifaces/in/DevAdcConfig.h"

#include <QSettings>
#include <QThread>
#include <cmath>

namespace KvMeasStudio {

AdcBlockReceivePlugin::AdcBlockReceivePlugin(QObject *parent)
    : ProcessPlugin(typePluginName(), false, parent), m_receiver(new AdcBlockReceiver), m_procThread(new QThread)
{
    // Block lists cross from the worker thread to this one by queued connection, which needs the
    // list type registered under this exact name for the string-based connect below.
    qRegisterMetaType<QList<QSharedPointer<DataBlock> > >("QList<QSharedPointer<DataBlock> >");
}

AdcBlockReceivePlugin::~AdcBlockReceivePlugin()
{
    // The thread is ended first because the worker lives in it and could still be handling a chunk
    // when it is deleted.
    stopThread();
    delete m_receiver;
    delete m_procThread;
}

void AdcBlockReceivePlugin::stopThread()
{
    if (!m_procThread->isRunning())
        return;
    // Queued behind the chunks still waiting, so none of them is lost; the
    // worker frees its FFT plans itself before the thread ends.
    QThread *thread = m_procThread;
    // The lambda runs in the worker's thread because m_receiver has that thread affinity. Posted
    // queued, it runs only after every processData call already posted, and wait() below blocks
    // until the thread has quit.
    QMetaObject::invokeMethod(
        m_receiver,
        [thread]() {
            BlockMathCache::releaseForCurrentThread();
            thread->quit();
        },
        Qt::QueuedConnection);
    m_procThread->wait();
}

double AdcBlockReceivePlugin::blockTime() const
{
    return m_receiver->blockTime();
}

double AdcBlockReceivePlugin::blockInterval() const
{
    return m_receiver->blockInterval();
}

QSharedPointer<DataBlock> AdcBlockReceivePlugin::lastDataBlock(ChannelInfo *ch) const
{
    // A null pointer, a negative channel number or one beyond the current run's list gives a null
    // block.
    if (ch && ch->num() >= 0 && ch->num() < m_lastAdcData.size())
        return m_lastAdcData.at(ch->num());
    return QSharedPointer<DataBlock>();
}

void AdcBlockReceivePlugin::setBlockTime(double blockTime, double intervalTime)
{
    // A time that is not a positive number would give blocks of the least
    // length back to back; the current value stays.
    double block = m_receiver->blockTime();
    double interval = m_receiver->blockInterval();
    // NaN, infinities, zero and negatives keep the current value. Each bad argument is logged on
    // its own, and a valid one beside it still applies.
    if (std::isfinite(blockTime) && blockTime > 0) {
        block = blockTime;
    } else {
        KvMeas::Log::instance()->warning(
            tr("The processing block time %1 ms is not valid; %2 ms is kept").arg(blockTime).arg(block));
    }
    if (std::isfinite(intervalTime) && intervalTime > 0) {
        interval = intervalTime;
    } else {
        KvMeas::Log::instance()->warning(
            tr("The processing block interval %1 ms is not valid; %2 ms is kept").arg(intervalTime).arg(interval));
    }
    // The memory checked at the start of a run holds while it runs.
    if (m_procThread->isRunning()) {
        // The devices of the run's channels are collected, each only once, to give the module list
        // the memory estimate needs.
        QList<QSharedPointer<KvMeas::Device> > devs;
        for (const QSharedPointer<ChannelInfo> &ch : qAsConst(m_channels)) {
            if (ch && !devs.contains(ch->device()))
                devs.append(ch->device());
        }
        // qMax mirrors the worker, which never keeps an interval shorter than the block. On
        // rejection neither value changes. Example: 4 channels at 100 kHz with 25 ms and 1000 ms
        // need 3.6 MB.
        if (AdcBlockReceiver::memoryNeed(modulesOf(devs), block, qMax(block, interval)) > memoryLimit()) {
            KvMeas::Log::instance()->warning(tr("A block time of %1 ms with an interval of %2 ms would take more "
                                                "memory than the blocks of this run may use; %3 ms and %4 ms are kept")
                                                 .arg(block)
                                                 .arg(interval)
                                                 .arg(m_receiver->blockTime())
                                                 .arg(m_receiver->blockInterval()));
            return;
        }
    }
    m_receiver->setBlockTime(block, interval);
}

QList<QPair<int, double> > AdcBlockReceivePlugin::modulesOf(const QList<QSharedPointer<KvMeas::Device> > &devs)
{
    QList<QPair<int, double> > modules;
    for (const QSharedPointer<KvMeas::Device> &dev : devs) {
        const KvMeas::DevAdc *adc = dev ? dev->devAdc() : nullptr;
        const KvMeas::DevAdcConfig *cfg = adc ? adc->adcConfig() : nullptr;
        // Devices without an ADC configuration add nothing to the estimate.
        if (cfg)
            modules.append(qMakePair(int(cfg->adcEnabledChCnt()), cfg->adcChFreq()));
    }
    return modules;
}

double AdcBlockReceivePlugin::memoryNeed(const QList<QSharedPointer<KvMeas::Device> > &devs) const
{
    return AdcBlockReceiver::memoryNeed(modulesOf(devs), blockTime(), blockInterval());
}

double AdcBlockReceivePlugin::memoryLimit()
{
    return AdcBlockReceiver::memoryLimit();
}

void AdcBlockReceivePlugin::procStartPrepare()
{
    // The list is copied so processBlock can compare a block's channel pointer with the channel of
    // this run.
    m_channels = Environment::instance()->channelsConfig()->channels();
    // One empty slot per channel; lastDataBlock and processBlock index these slots by channel
    // number.
    for (int i = 0; i < m_channels.size(); ++i)
        m_lastAdcData.append(QSharedPointer<DataBlock>());

    // A worker is never replaced while its thread runs.
    stopThread();
    // The new worker starts with no per-channel cutting state and a drop count of zero; only the
    // two times carry over.
    AdcBlockReceiver *receiver = new AdcBlockReceiver;
    receiver->setBlockTime(m_receiver->blockTime(), m_receiver->blockInterval());
    delete m_receiver;
    m_receiver = receiver;

    m_procThread->start(QThread::InheritPriority);
    m_receiver->moveToThread(m_procThread);
    // With the default connection type, the worker's emissions from its own thread reach
    // processBlock queued, in this object's thread.
    connect(m_receiver, SIGNAL(receiveBlock(QList<QSharedPointer<DataBlock> >)), this,
            SLOT(processBlock(QList<QSharedPointer<DataBlock> >)));
    // start is called directly rather than queued, so the ADC receivers are connected before this
    // method returns.
    m_receiver->start();
}

void AdcBlockReceivePlugin::procStopRequest()
{
}

void AdcBlockReceivePlugin::procStop()
{
    // Disconnecting the ADC receivers first means no new chunk reaches the worker, so the drain
    // below is final.
    m_receiver->stop();
    // Every receiver thread has ended, but chunks it sent may still wait in
    // the worker's queue.
    stopThread();
    disconnect(m_receiver, SIGNAL(receiveBlock(QList<QSharedPointer<DataBlock> >)), this,
               SLOT(processBlock(QList<QSharedPointer<DataBlock> >)));
    // The count is read only now that the worker's thread has ended, as droppedBlocks requires.
    if (m_receiver->droppedBlocks() > 0) {
        KvMeas::Log::instance()->warning(
            tr("%1 data blocks were dropped during the run: their display could not keep up")
                .arg(m_receiver->droppedBlocks()));
    }
}

quint64 AdcBlockReceivePlugin::droppedBlocks() const
{
    return m_receiver->droppedBlocks();
}

void AdcBlockReceivePlugin::procClear()
{
    // The worker's per-channel state goes together with the last blocks and the channel list; the
    // times and the drop count stay.
    m_receiver->clear();
    m_lastAdcData.clear();
    m_channels.clear();
}

void AdcBlockReceivePlugin::procProtLoadSettings(QSettings &settings)
{
    double blockTime = m_receiver->blockTime();
    double interval = m_receiver->blockInterval();
    bool ok = false;
    // A missing key falls back to the current value, and a non-numeric or non-positive one is
    // ignored. Unlike setBlockTime, loading logs nothing and makes no memory check.
    const double t = settings.value(QStringLiteral("blockTime"), blockTime).toDouble(&ok);
    if (ok && t > 0 && std::isfinite(t))
        blockTime = t;
    const double i = settings.value(QStringLiteral("intervalTime"), interval).toDouble(&ok);
    if (ok && i > 0 && std::isfinite(i))
        interval = i;
    m_receiver->setBlockTime(blockTime, interval);
}

void AdcBlockReceivePlugin::procProtSaveSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("blockTime"), m_receiver->blockTime());
    settings.setValue(QStringLiteral("intervalTime"), m_receiver->blockInterval());
}

void AdcBlockReceivePlugin::processBlock(QList<QSharedPointer<DataBlock> > blockList)
{
    // Listeners of this plug-in get the list before any plug-in shows its results.
    emit receiveBlock(blockList);
    const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
    for (const QSharedPointer<DataBlock> &block : qAsConst(blockList)) {
        const QSharedPointer<ChannelInfo> ch = block->channel();
        const int num = ch ? ch->num() : -1;
        // A block still on its way from an earlier run has no place here.
        const bool current =
            num >= 0 && num < m_lastAdcData.size() && num < m_channels.size() && m_channels.at(num) == ch;
        // Example: after a restart, a block cut for the previous run's channel object fails the
        // pointer comparison and is only dropped, even though its channel number may still be in
        // range.
        if (current)
            m_lastAdcData[num] = block;
        for (ProcessPlugin *p : plugins) {
            DataBlockProcessPlugin *bp = qobject_cast<DataBlockProcessPlugin *>(p);
            if (!bp)
                continue;
            // A plug-in switched off since it processed the block, or a
            // block that is not shown, must still release its results.
            if (current && bp->procEnabled())
                bp->blockShowResult(block);
            else
                bp->blockDropResult(block);
        }
    }
    // Only lists from the current worker count against its in-flight limit; a list from another
    // sender, or a direct call, releases nothing.
    if (sender() == m_receiver)
        m_receiver->listShown();
}

} // namespace KvMeasStudio
