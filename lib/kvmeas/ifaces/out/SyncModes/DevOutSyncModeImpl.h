/*
 * Abstract interface of one generation mode. A mode takes its signals through a generator, then
 * prepares and starts. Stopping is split into a request with a timeout and a wait. Updated signals
 * are applied through SigUpdate. Underflows and errors that arise during generation are reported
 * through the two signals.
 */
#ifndef KVMEAS_DEVOUTSYNCMODEIMPL_H
#define KVMEAS_DEVOUTSYNCMODEIMPL_H

#include <QObject>
#include <QSharedPointer>
#include "../DevOutSyncConfig.h"
#include "../../../Error.h"

namespace KvMeas {

class OutRamSignalGenerator;

// One way of generating (stream or cycle) that a device registers with its DevOutSync.
class DevOutSyncModeImpl : public QObject {
    Q_OBJECT
public:
    explicit DevOutSyncModeImpl(QObject *parent = nullptr) : QObject(parent) {}

    virtual DevOutSyncConfig::OutSyncRamMode outSyncMode() const = 0;
    virtual Error outSyncModeImplSigSet(QSharedPointer<KvMeas::OutRamSignalGenerator> generator) = 0;
    virtual Error outSyncModeImplStartPrepare() = 0;
    virtual Error outSyncModeImplStart() = 0;
    virtual Error outSyncModeImplStopRequest(unsigned tout) = 0;
    virtual Error outSyncModeImplStopWait() = 0;
    virtual Error outSyncModeImplSigUpdate() = 0;

signals:
    void underflowOccured();
    void errorOccured(KvMeas::Error err);
};

} // namespace KvMeas

#endif
