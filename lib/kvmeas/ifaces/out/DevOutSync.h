#ifndef KVMEAS_DEVOUTSYNC_H
#define KVMEAS_DEVOUTSYNC_H

#include <QList>
#include <QSharedPointer>
#include "DevOutSyncConfig.h"
#include "../../Error.h"

namespace KvMeas {

class Device;
class DevOutSyncModeImpl;
class DevOutSyncStatusTracker;
class OutRamSignalGenerator;

// Synchronous generation of a device's configured output signals, mixed into
// a device class. Prepare, start, stop request and stop, through the
// generation mode that serves the configured RAM mode.
class DevOutSync {
public:
    enum GenState {
        GenStateStop = 0,
        GenStatePrepared = 1,
        GenStateRunning = 2,
        GenStateStopReq = 3
    };

    virtual Error outSyncDacSetGenSignal(int ch, QSharedPointer<KvMeas::DacSignal> signal);
    virtual Error outSyncDigSetGenSignal(int ch, QSharedPointer<KvMeas::DigSignal> signal);
    virtual ~DevOutSync();

    Error outSyncGenPrepare();
    Error outSyncGenStart();
    Error outSyncGenStopRequest(unsigned tout);
    Error outSyncGenStop();

    bool outSyncGenRunning() const;
    bool outSyncHasEnabledChannels() const;
    const DevOutSyncConfig *outSyncConfig() const;
    DevOutSyncStatusTracker *outSyncStatusTracker() const { return m_statusTracker; }
    QSharedPointer<KvMeas::DacSignal> outSyncDacGenSignal(int ch) const;
    QSharedPointer<KvMeas::DigSignal> outSyncDigGenSignal(int ch) const;

    static constexpr unsigned defaultStopTout = 30000;

protected:
    // `dev` is the device this is mixed into, with Device the first of its
    // bases: it is built before and destroyed after this part.
    explicit DevOutSync(Device *dev);
    DevOutSync(const DevOutSync &) = delete;
    DevOutSync &operator=(const DevOutSync &) = delete;

    virtual DevOutSyncConfig *outSyncConfigMutable() = 0;

    // Takes ownership of the mode, which becomes a child of the device.
    void outSyncAddMode(DevOutSyncModeImpl *impl);
    bool outSyncDacValidRamSignal(int ch) const;
    bool outSyncDigValidRamSignal(int ch) const;

private:
    Error outSyncApplyPresets(const QSharedPointer<OutRamSignalGenerator> &generator);
    void connectMode(DevOutSyncModeImpl *mode);
    void disconnectMode(DevOutSyncModeImpl *mode);

    QList<DevOutSyncModeImpl *> m_modesImpl;
    DevOutSyncModeImpl *m_curMode = nullptr;
    DevOutSyncStatusTracker *m_statusTracker;
    GenState m_gen_state = GenStateStop;
    Device *m_dev;
};

} // namespace KvMeas

#endif
