#ifndef KVMEAS_DEVOUTSYNCMODEIMPLSTREAM_H
#define KVMEAS_DEVOUTSYNCMODEIMPLSTREAM_H

#include "DevOutSyncModeImpl.h"

namespace KvMeas {

class Device;
class DevOutSyncIfaceStream;
class DevOutSyncStreamThread;

// Stream output: one second of points preloaded, then a worker thread sends
// one-second blocks until stopped.
class DevOutSyncModeImplStream : public DevOutSyncModeImpl {
    Q_OBJECT
public:
    DevOutSyncModeImplStream(Device *dev, DevOutSyncIfaceStream *iface, QObject *parent = nullptr);
    ~DevOutSyncModeImplStream() override;

    DevOutSyncConfig::OutSyncRamMode outSyncMode() const override { return DevOutSyncConfig::OutSyncRamModeStream; }
    Error outSyncModeImplSigSet(QSharedPointer<KvMeas::OutRamSignalGenerator> generator) override;
    Error outSyncModeImplStartPrepare() override;
    Error outSyncModeImplStart() override;
    Error outSyncModeImplStopRequest(unsigned tout) override;
    Error outSyncModeImplStopWait() override;
    Error outSyncModeImplSigUpdate() override;

private:
    void destroyThread();
    void startThread();

    Device *m_dev;
    DevOutSyncIfaceStream *m_stream_iface;
    DevOutSyncStreamThread *m_thread = nullptr;
    QSharedPointer<KvMeas::OutRamSignalGenerator> m_generator;
    // Output frequency the signals were fitted to by the last signal check.
    double m_gen_freq = 0;
    // The device was prepared for output and its start has not succeeded.
    bool m_prepared = false;
};

} // namespace KvMeas

#endif
