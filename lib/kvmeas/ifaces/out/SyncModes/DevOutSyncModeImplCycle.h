#ifndef KVMEAS_DEVOUTSYNCMODEIMPLCYCLE_H
#define KVMEAS_DEVOUTSYNCMODEIMPLCYCLE_H

#include "DevOutSyncModeImpl.h"

namespace KvMeas {

class Device;
class DevOutSyncIfaceCycle;

// Cycle output: one buffer in which every signal completes whole periods is
// loaded into the device, which repeats it.
class DevOutSyncModeImplCycle : public DevOutSyncModeImpl {
    Q_OBJECT
public:
    DevOutSyncModeImplCycle(Device *dev, DevOutSyncIfaceCycle *iface, QObject *parent = nullptr);

    DevOutSyncConfig::OutSyncRamMode outSyncMode() const override { return DevOutSyncConfig::OutSyncRamModeCycle; }
    Error outSyncModeImplSigSet(QSharedPointer<KvMeas::OutRamSignalGenerator> generator) override;
    Error outSyncModeImplStartPrepare() override;
    Error outSyncModeImplStart() override;
    Error outSyncModeImplStopRequest(unsigned tout) override;
    Error outSyncModeImplStopWait() override;
    Error outSyncModeImplSigUpdate() override;

    // Cycle length in points per channel found by the last signal check.
    size_t cycleSize() const { return m_sig_size; }

    // Continued-fraction approximation of val by out_n / out_d with
    // out_d <= max_d. Returns 1 when the relative error is within rel_err,
    // else 0; a fraction (at least 0/1) is always written.
    static int rat_approx(double val, qint64 *out_n, qint64 *out_d, qint64 max_d, double rel_err);

private:
    Error outCalcCycleSigsParams(const QSharedPointer<OutRamSignalGenerator> &generator, double out_freq,
                                 quint64 max_sig_size, quint64 *res_size) const;
    Error loadCycle();
    void logResult(const Error &err, const char *okText, const char *errText) const;

    static quint64 gcd(quint64 a, quint64 b);
    static quint64 lcm(quint64 a, quint64 b);

    Device *m_dev;
    DevOutSyncIfaceCycle *m_iface;
    const double m_cycle_freq_rel_err = 1e-6;
    QSharedPointer<KvMeas::OutRamSignalGenerator> m_generator;
    size_t m_sig_size = 0;
    // Result of the last stop request of the current generation.
    Error m_stopReqErr;
};

} // namespace KvMeas

#endif
