/*
 * Drives output generation on the selected devices through one run. procStartPrepare picks the
 * devices that have enabled output channels, prepares them and waits for the outputs to settle.
 * procStart connects each device's status tracker and starts it. procStopRequest asks the devices
 * to stop and disconnects the trackers, procStop collects the final stop results, and procClear
 * forgets the run. m_devs links these steps, and m_reported lets procStop skip an error the
 * tracker has already shown.
 */
#include "OutSigGenaration.h"

#include "Environment.h"
#include "devs/Device.h"
#include "devs/DeviceTree.h"
#include "ifaces/out/DevOutSync.h"
#include "ifaces/out/DevOutSyncStatusTracker.h"

#include <QPair>
#include <QThread>

namespace KvMeasStudio {

namespace {
// Time the outputs get to settle at their presets before acquisition starts.
const unsigned long settleMs = 500;
} // namespace

OutSigGenaration::OutSigGenaration(QObject *parent) : ProcessPlugin(typePluginName(), false, parent)
{
}

void OutSigGenaration::procStartPrepare()
{
    // Each run starts with no devices and no shown errors, so an error shown in an earlier run
    // cannot silence the same error now.
    m_devs.clear();
    m_reported.clear();
    DeviceTree *tree = Environment::instance()->deviceTree();
    // Without a device tree the list is empty, and nothing is prepared, though the settle wait
    // below still happens.
    const QList<QSharedPointer<KvMeas::Device> > devs =
        tree ? tree->selectedList() : QList<QSharedPointer<KvMeas::Device> >();
    for (const QSharedPointer<KvMeas::Device> &dev : devs) {
        // Null devices and devices without a synchronous output interface are skipped, as are
        // outputs with no enabled channel.
        KvMeas::DevOutSync *out = dev ? dev->devOutSync() : nullptr;
        if (!out || !out->outSyncHasEnabledChannels())
            continue;
        // A failed stop of an earlier run (its stream ended with an error)
        // leaves the device marked as generating, and it would refuse every
        // later run; its generation is over, so finish that stop first.
        if (out->outSyncGenRunning())
            out->outSyncGenStop();
        // Only devices whose prepare succeeds join m_devs; a device that fails is reported and is
        // never started or stopped in this run.
        const KvMeas::Error err = out->outSyncGenPrepare();
        if (err.isSuccess())
            m_devs.append(dev);
        else
            emit deviceError(dev, err, tr("Data setup error"),
                             tr("Error occured during output generation initialization"));
    }
    // Blocks the calling thread for the whole settle time, even when no device was prepared.
    QThread::msleep(settleMs);
}

void OutSigGenaration::procStart()
{
    for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs)) {
        // The tracker is connected before the start, so an error raised during the start already
        // reaches onGenError.
        connectTracker(dev);
        const KvMeas::Error err = dev->devOutSync()->outSyncGenStart();
        // A device that fails to start stays in m_devs, so procStopRequest and procStop still run
        // for it.
        if (!err.isSuccess())
            emit deviceError(dev, err, tr("Data generation error"), tr("Error occured during output generation start"));
    }
}

void OutSigGenaration::procStopRequest()
{
    for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs)) {
        dev->devOutSync()->outSyncGenStopRequest(KvMeas::DevOutSync::defaultStopTout);
        // From here on, tracker errors no longer reach onGenError; only the result of
        // outSyncGenStop below reports them.
        disconnectTracker(dev);
    }
}

void OutSigGenaration::procStop()
{
    // The devices stay listed: one whose stop failed still counts as running.
    QList<QPair<QSharedPointer<KvMeas::Device>, KvMeas::Error> > failed;
    for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs)) {
        const KvMeas::Error err = dev->devOutSync()->outSyncGenStop();
        // A generation error already shown in this run ends its stop too.
        const auto shown = m_reported.constFind(dev.data());
        // For example, if the tracker showed error E and the stop returns E again, nothing more is
        // shown. If it returns a different error F, then F is shown.
        if (!err.isSuccess() && (shown == m_reported.constEnd() || *shown != err))
            failed.append(qMakePair(dev, err));
    }
    // Shown once every device was asked to stop: a box waits for the user.
    for (const auto &f : qAsConst(failed))
        emit deviceError(f.first, f.second, tr("Data generation error"),
                         tr("Error occurred while stopping output generation"));
}

void OutSigGenaration::procClear()
{
    // Disconnecting a tracker that is already disconnected has no effect, so this holds whether or
    // not procStopRequest ran.
    for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs))
        disconnectTracker(dev);
    m_devs.clear();
    m_reported.clear();
}

int OutSigGenaration::runningDevs() const
{
    int cnt = 0;
    // Asks each device in turn, so the count reflects the devices' own state rather than which
    // calls this object made.
    for (const QSharedPointer<KvMeas::Device> &dev : m_devs) {
        if (dev->devOutSync()->outSyncGenRunning())
            ++cnt;
    }
    return cnt;
}

void OutSigGenaration::connectTracker(const QSharedPointer<KvMeas::Device> &dev)
{
    KvMeas::DevOutSyncStatusTracker *tracker = dev->devOutSync()->outSyncStatusTracker();
    // Qt::UniqueConnection keeps a tracker from being connected twice if procStart runs again
    // without procClear.
    connect(tracker, SIGNAL(errorOccured(KvMeas::Error)), this, SLOT(onGenError(KvMeas::Error)),
            Qt::UniqueConnection);
    connect(tracker, SIGNAL(underflowOccured()), this, SLOT(onGenUnderflow()), Qt::UniqueConnection);
}

void OutSigGenaration::disconnectTracker(const QSharedPointer<KvMeas::Device> &dev)
{
    KvMeas::DevOutSyncStatusTracker *tracker = dev->devOutSync()->outSyncStatusTracker();
    disconnect(tracker, SIGNAL(errorOccured(KvMeas::Error)), this, SLOT(onGenError(KvMeas::Error)));
    disconnect(tracker, SIGNAL(underflowOccured()), this, SLOT(onGenUnderflow()));
}

QSharedPointer<KvMeas::Device> OutSigGenaration::trackerDevice(QObject *src) const
{
    // sender() is expected to be a status tracker; any other sender yields a null device, and the
    // signal is ignored.
    KvMeas::DevOutSyncStatusTracker *tracker = qobject_cast<KvMeas::DevOutSyncStatusTracker *>(src);
    if (!tracker)
        return QSharedPointer<KvMeas::Device>();
    // A tracker that belongs to no device of the current run, for example one still emitting after
    // procClear, maps to no device.
    for (const QSharedPointer<KvMeas::Device> &dev : m_devs) {
        if (dev->devOutSync()->outSyncStatusTracker() == tracker)
            return dev;
    }
    return QSharedPointer<KvMeas::Device>();
}

void OutSigGenaration::onGenError(KvMeas::Error err)
{
    const QSharedPointer<KvMeas::Device> dev = trackerDevice(sender());
    if (dev) {
        // Insert replaces any earlier entry, so only the latest error per device is compared with
        // in procStop.
        m_reported.insert(dev.data(), err);
        emit deviceError(dev, err, tr("Data generation error"), tr("Error occured during data generation"));
    }
}

void OutSigGenaration::onGenUnderflow()
{
    const QSharedPointer<KvMeas::Device> dev = trackerDevice(sender());
    // Underflows are only passed on and are not recorded for procStop.
    if (dev)
        emit deviceGenUnderflow(dev);
}

} // namespace KvMeasStudio
