#include "InReceiveLauncher.h"

#include "Environment.h"
#include "devs/Device.h"
#include "devs/DeviceTree.h"
#include "ifaces/in/DevAdc.h"
#include "ifaces/in/DevAdcConfig.h"
#include "in/AdcReceiver.h"
#include "in/InDataChannelsConfig.h"
#include "log/Log.h"

#include <QCoreApplication>

namespace KvMeasStudio {

InReceiveLauncher::InReceiveLauncher(QObject *parent) : ProcessPlugin(typePluginName(), false, parent)
{
    qRegisterMetaType<KvMeas::Error>("KvMeas::Error");
}

InReceiveLauncher::~InReceiveLauncher()
{
    // Normally procClear has freed them; a thread must never be destroyed
    // while it still runs.
    deleteReceivers();
}

void InReceiveLauncher::procStartPrepare()
{
    Environment *env = Environment::instance();
    InDataChannelsConfig *chCfg = env->channelsConfig();
    chCfg->clear();
    if (!env->deviceTree())
        return;
    const QList<QSharedPointer<KvMeas::Device> > devs = env->deviceTree()->selectedList();
    for (const QSharedPointer<KvMeas::Device> &dev : devs) {
        KvMeas::DevAdc *adc = dev ? dev->devAdc() : nullptr;
        if (!adc)
            continue;
        const KvMeas::DevAdcConfig *adcCfg = adc->adcConfig();
        if (!adcCfg)
            continue;
        QVector<QSharedPointer<ChannelInfo> > channels;
        for (unsigned i = 0; i < adcCfg->adcEnabledChCnt(); ++i) {
            const QString name = QCoreApplication::translate("InReceiveLauncher", "Channel ") +
                                 QString::number(adcCfg->adcChNum(int(i)) + 1);
            channels.append(chCfg->add(dev, int(i), name));
        }
        if (channels.isEmpty())
            continue;
        AdcReceiver *receiver = new AdcReceiver(dev, channels);
        connect(receiver, SIGNAL(finished()), this, SLOT(onAdcReceiverFinished()));
        receiver->moveToThread(receiver);
        m_receivers.append(receiver);
    }
}

static bool externalStart(const AdcReceiver *receiver)
{
    const KvMeas::DevAdcConfig *cfg = receiver->adc()->adcConfig();
    return cfg && cfg->adcExternalStart();
}

void InReceiveLauncher::procStart()
{
    // Devices that wait for an external start signal must be armed before
    // any device that starts at once and may give that signal.
    for (AdcReceiver *receiver : qAsConst(m_receivers)) {
        if (externalStart(receiver))
            startAdc(receiver);
    }
    for (AdcReceiver *receiver : qAsConst(m_receivers)) {
        if (!externalStart(receiver))
            startAdc(receiver);
    }
}

void InReceiveLauncher::startAdc(AdcReceiver *receiver)
{
    const KvMeas::Error err = receiver->adc()->adcStart();
    if (err.isSuccess())
        receiver->start(QThread::InheritPriority);
    else
        emitError(receiver->device(), err);
}

void InReceiveLauncher::procStopRequest()
{
    for (AdcReceiver *receiver : qAsConst(m_receivers))
        receiver->stopRequest();
}

void InReceiveLauncher::procStop()
{
    // The end notices stay connected until the receivers are freed: a
    // receiver may have failed just before the stop with its notice still
    // queued, and sender() no longer names a disconnected sender.
    for (AdcReceiver *receiver : qAsConst(m_receivers)) {
        receiver->wait();
        if (receiver->discardedChunks() > 0) {
            KvMeas::Log::instance()->warning(
                QCoreApplication::translate("InReceiveLauncher",
                                            "%1 chunks of acquired data (%2 samples per channel) were discarded "
                                            "during the run: their analysis could not keep up with the module")
                    .arg(receiver->discardedChunks())
                    .arg(receiver->discardedPoints()),
                receiver->device().data());
        }
    }
}

void InReceiveLauncher::procClear()
{
    Environment::instance()->channelsConfig()->clear();
    deleteReceivers();
}

void InReceiveLauncher::deleteReceivers()
{
    for (AdcReceiver *receiver : qAsConst(m_receivers)) {
        receiver->stopRequest();
        receiver->wait();
        delete receiver;
    }
    m_receivers.clear();
    m_finished.clear();
}

int InReceiveLauncher::runningDevs() const
{
    int cnt = 0;
    for (AdcReceiver *receiver : m_receivers) {
        if (receiver->isRunning())
            ++cnt;
    }
    return cnt;
}

void InReceiveLauncher::onAdcReceiverFinished()
{
    // The notice is queued: by now its receiver may have been freed, and a
    // receiver of a later run may even live at the same address. So only a
    // receiver of the current list whose thread has ended is looked at, and
    // each one once.
    QObject *src = sender();
    for (AdcReceiver *receiver : qAsConst(m_receivers)) {
        if (receiver != src)
            continue;
        if (!receiver->isFinished() || m_finished.contains(receiver))
            return;
        m_finished.insert(receiver);
        const KvMeas::Error err = receiver->lastError();
        if (!err.isSuccess())
            emitError(receiver->device(), err);
        return;
    }
}

void InReceiveLauncher::emitError(QSharedPointer<KvMeas::Device> dev, KvMeas::Error err)
{
    emit deviceError(dev, err, QCoreApplication::translate("InReceiveLauncher", "Data acquisition error"),
                     QCoreApplication::translate("InReceiveLauncher", "Error occured during data acquisition"));
}

} // namespace KvMeasStudio
