/*
 * Runs synchronous output generation through one of several registered modes. outSyncGenPrepare
 * collects each enabled channel set to RAM generation and picks the mode serving the configured
 * RAM mode. It hands that mode a generator of those signals, writes presets asynchronously and
 * asks the mode to prepare. Start, stop request and stop then drive the mode, with m_gen_state
 * tracking Stop, Prepared, Running and StopReq. While connected, the mode's underflow and error
 * signals reach the status tracker.
 */
#include "DevOutSync.h"
#include "DevOutAsyncDac.h"
#include "DevOutAsyncDig.h"
#include "DevOutInfo.h"
#include "DevOutSyncStatusTracker.h"
#include "OutRamSignalGenerator.h"
#include "SyncModes/DevOutSyncModeImpl.h"
#include "../../StdErrors.h"
#include "../../devs/Device.h"
#include "../../devs/DeviceTypeInfo.h"

namespace KvMeas {

// The tracker and the modes are children of the device, so that they follow
// it when it is moved to another thread (a device made by a connection
// thread is handed to the GUI thread); the queued reports of a stream thread
// reach them only there. They are deleted here, before the device's QObject
// part would delete them.
DevOutSync::DevOutSync(Device *dev) : m_statusTracker(new DevOutSyncStatusTracker(dev, dev)), m_dev(dev)
{
}

DevOutSync::~DevOutSync()
{
    qDeleteAll(m_modesImpl);
    delete m_statusTracker;
}

void DevOutSync::outSyncAddMode(DevOutSyncModeImpl *impl)
{
    // A null mode is ignored. A mode that already has a parent keeps it, yet is still deleted by
    // this object's destructor.
    if (!impl)
        return;
    if (m_dev && !impl->parent())
        impl->setParent(m_dev);
    m_modesImpl.append(impl);
}

const DevOutSyncConfig *DevOutSync::outSyncConfig() const
{
    // The device only hands out its current configuration; reading it changes nothing.
    return const_cast<DevOutSync *>(this)->outSyncConfigMutable();
}

Error DevOutSync::outSyncDacSetGenSignal(int ch, QSharedPointer<DacSignal> signal)
{
    DevOutSyncConfig *cfg = outSyncConfigMutable();
    // Without a configuration the signal is dropped and success is still returned.
    return cfg ? cfg->outSyncDacSetSignal(ch, signal) : Error::Success();
}

Error DevOutSync::outSyncDigSetGenSignal(int ch, QSharedPointer<DigSignal> signal)
{
    DevOutSyncConfig *cfg = outSyncConfigMutable();
    return cfg ? cfg->outSyncDigSetSignal(ch, signal) : Error::Success();
}

QSharedPointer<DacSignal> DevOutSync::outSyncDacGenSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfig();
    return cfg ? cfg->outSyncDacSignal(ch) : QSharedPointer<DacSignal>();
}

QSharedPointer<DigSignal> DevOutSync::outSyncDigGenSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfig();
    return cfg ? cfg->outSyncDigSignal(ch) : QSharedPointer<DigSignal>();
}

bool DevOutSync::outSyncGenRunning() const
{
    // A requested stop still counts as running until outSyncGenStop succeeds.
    return m_gen_state == GenStateRunning || m_gen_state == GenStateStopReq;
}

bool DevOutSync::outSyncHasEnabledChannels() const
{
    const DevOutSyncConfig *cfg = outSyncConfig();
    return cfg && cfg->outSyncHasEnabledChannels();
}

bool DevOutSync::outSyncDacValidRamSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfig();
    // A channel counts only when it is enabled, has a signal and is set to RAM generation;
    // channels in any other generation mode stay out of the generator.
    return cfg && cfg->outSyncDacChEnabled(ch) && cfg->outSyncDacSignal(ch)
            && cfg->outSyncDacChGenMode(ch) == DevOutSyncConfig::OutSyncChGenModeRam;
}

bool DevOutSync::outSyncDigValidRamSignal(int ch) const
{
    const DevOutSyncConfig *cfg = outSyncConfig();
    return cfg && cfg->outSyncDigChEnabled(ch) && cfg->outSyncDigSignal(ch)
            && cfg->outSyncDigChGenMode(ch) == DevOutSyncConfig::OutSyncChGenModeRam;
}

void DevOutSync::connectMode(DevOutSyncModeImpl *mode)
{
    QObject::connect(mode, &DevOutSyncModeImpl::underflowOccured, m_statusTracker,
                     &DevOutSyncStatusTracker::underflowOccured, Qt::UniqueConnection);
    QObject::connect(mode, &DevOutSyncModeImpl::errorOccured, m_statusTracker, &DevOutSyncStatusTracker::setError,
                     Qt::UniqueConnection);
}

void DevOutSync::disconnectMode(DevOutSyncModeImpl *mode)
{
    QObject::disconnect(mode, &DevOutSyncModeImpl::underflowOccured, m_statusTracker,
                        &DevOutSyncStatusTracker::underflowOccured);
    QObject::disconnect(mode, &DevOutSyncModeImpl::errorOccured, m_statusTracker,
                        &DevOutSyncStatusTracker::setError);
}

Error DevOutSync::outSyncGenPrepare()
{
    if (outSyncGenRunning())
        return StdErrors::OutGenRunning();

    m_curMode = nullptr;
    const DevOutSyncConfig *cfg = outSyncConfig();
    QList<QSharedPointer<DacSignal>> dacSignals;
    QList<int> dacChannels;
    QList<QSharedPointer<DigSignal>> digSignals;
    QList<int> digChannels;
    if (cfg) {
        // The lists stay paired by index: dacChannels[i] is the channel of dacSignals[i], and
        // likewise for the digital lists.
        for (int ch = 0; ch < cfg->outSyncDacChannelsCount(); ++ch) {
            if (outSyncDacValidRamSignal(ch)) {
                dacSignals.append(cfg->outSyncDacSignal(ch));
                dacChannels.append(ch);
            }
        }
        for (int ch = 0; ch < cfg->outSyncDigChannelsCount(); ++ch) {
            if (outSyncDigValidRamSignal(ch)) {
                digSignals.append(cfg->outSyncDigSignal(ch));
                digChannels.append(ch);
            }
        }
    }

    Error err = Error::Success();
    // With no RAM signals no mode is chosen and preparation succeeds with m_curMode null, so start
    // and stop only change the state. cfg is non-null inside because the lists are filled only
    // when it is.
    if (!dacSignals.isEmpty() || !digSignals.isEmpty()) {
        for (DevOutSyncModeImpl *mode : qAsConst(m_modesImpl)) {
            // The first registered mode serving the configured RAM mode is taken.
            if (mode->outSyncMode() == cfg->outSyncRamMode()) {
                m_curMode = mode;
                break;
            }
        }
        if (!m_curMode) {
            err = StdErrors::UnsupOutSyncRamMode();
        } else {
            QSharedPointer<OutRamSignalGenerator> generator(
                    new OutRamSignalGenerator(dacSignals, dacChannels, digSignals, digChannels));
            // Each step runs only if the previous one succeeded: the mode receives the generator,
            // presets are written, the generator is reset, and the mode prepares.
            err = m_curMode->outSyncModeImplSigSet(generator);
            if (err.isSuccess())
                err = outSyncApplyPresets(generator);
            if (err.isSuccess()) {
                // The preset pass took the first point, so the generator starts over and the
                // stream begins with that same point.
                generator->genSignalsInit();
                err = m_curMode->outSyncModeImplStartPrepare();
            }
            // The mode is connected even when a step failed; Qt::UniqueConnection keeps repeated
            // prepares from doubling the connections.
            connectMode(m_curMode);
        }
    }

    if (err.isSuccess())
        m_gen_state = GenStatePrepared;
    return err;
}

Error DevOutSync::outSyncApplyPresets(const QSharedPointer<OutRamSignalGenerator> &generator)
{
    // Presets apply only when the device type reports support. A non-null outInfo implies a
    // non-null m_dev, which the calls below rely on.
    const DeviceTypeInfo *type = m_dev ? m_dev->devTypeInfo() : nullptr;
    const DevOutInfo *outInfo = type ? type->out() : nullptr;
    if (!outInfo || !outInfo->outSyncPresetSupport())
        return Error::Success();
    const DevOutSyncConfig *cfg = outSyncConfig();

    DevOutAsyncDac *asyncDac = m_dev->devOutAsyncDac();
    DevOutAsyncDig *asyncDig = m_dev->devOutAsyncDig();

    // One point of every signal is generated to supply the first-point presets.
    generator->genSignalsInit();
    QVector<double> dacData;
    QVector<unsigned int> digData;
    Error err = generator->genNextData(1, dacData, digData);

    if (err.isSuccess() && asyncDac) {
        for (int i = 0; i < generator->dacSignalsCount() && err.isSuccess(); ++i) {
            const int ch = generator->dacSignalChannel(i);
            const DevOutSyncConfig::DacPreset preset = cfg->outSyncDacPreset(ch);
            // TypeFirstPoint writes the channel's first generated value and TypeSpecValue the
            // stored value; any other type leaves the channel alone. dacData is indexed by the
            // signal's position i, the same index dacSignalChannel uses. The first failure ends
            // the loop.
            if (preset.type == DevOutSyncConfig::DacPreset::TypeFirstPoint)
                err = asyncDac->outAsyncDac(ch, dacData.at(i));
            else if (preset.type == DevOutSyncConfig::DacPreset::TypeSpecValue)
                err = asyncDac->outAsyncDac(ch, preset.value);
        }
    }

    // A failed DAC preset stays the result; the lines are then left alone.
    if (err.isSuccess() && asyncDig) {
        unsigned mask = 0;
        unsigned value = 0;
        for (int i = 0; i < generator->digSignalsCount(); ++i) {
            const int line = generator->digSignalChannel(i);
            // Lines outside 0..31 are skipped because they have no bit in a 32-bit word, and
            // shifting that far is undefined.
            if (line < 0 || line >= 32)
                continue;
            const unsigned bit = 1u << line;
            const DevOutSyncConfig::DigPreset preset = cfg->outSyncDigPreset(line);
            bool level;
            if (preset.type == DevOutSyncConfig::DigPreset::TypeFirstPoint)
                level = (digData.value(0) & bit) != 0;
            else if (preset.type == DevOutSyncConfig::DigPreset::TypeSpecValue)
                level = preset.value != 0;
            else
                continue;
            mask |= bit;
            if (level)
                value |= bit;
        }
        if (mask != 0)
            err = asyncDig->outAsyncDigAll(value, ~mask);
    }
    return err;
}

Error DevOutSync::outSyncGenStart()
{
    Error err = Error::Success();
    // From GenStateStop, start prepares first. From GenStatePrepared it starts directly. From
    // Running or StopReq it fails with OutGenRunning.
    if (m_gen_state == GenStateStop)
        err = outSyncGenPrepare();
    if (err.isSuccess() && m_gen_state != GenStatePrepared)
        err = StdErrors::OutGenRunning();
    // Without a mode the state still becomes GenStateRunning.
    if (err.isSuccess() && m_curMode)
        err = m_curMode->outSyncModeImplStart();
    if (err.isSuccess())
        m_gen_state = GenStateRunning;
    return err;
}

Error DevOutSync::outSyncGenStopRequest(unsigned tout)
{
    Error err = Error::Success();
    // Only a running mode receives the request; in other states just the state changes to
    // GenStateStopReq.
    if (m_gen_state == GenStateRunning && m_curMode)
        err = m_curMode->outSyncModeImplStopRequest(tout);
    if (err.isSuccess())
        m_gen_state = GenStateStopReq;
    return err;
}

Error DevOutSync::outSyncGenStop()
{
    if (m_gen_state == GenStateStop)
        return Error::Success();
    Error err = Error::Success();
    // From GenStateRunning, the stop is first requested with defaultStopTout.
    if (m_gen_state == GenStateRunning)
        err = outSyncGenStopRequest(defaultStopTout);
    // The mode is stopped even when the request failed, and a prepared mode
    // that never started too: the device's streams must not go on, nor its
    // preload reach the next run.
    if (m_curMode) {
        const Error waitErr = m_curMode->outSyncModeImplStopWait();
        // The request's error wins; the wait's error is reported only when the request succeeded.
        if (err.isSuccess())
            err = waitErr;
        disconnectMode(m_curMode);
    }
    m_curMode = nullptr;
    // A failed stop leaves the device counted as generating.
    m_gen_state = err.isSuccess() ? GenStateStop : GenStateStopReq;
    return err;
}

} // namespace KvMeas
