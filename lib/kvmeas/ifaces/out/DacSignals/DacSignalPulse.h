/*
 * Declares the pulse signal. boundDutyCycle clamps the duty cycle to 0..1 and turns NaN into 0.5.
 * m_pt_len and m_pt_duty are the period and pulse lengths in points, recomputed by setRealParams.
 * m_cur_pt is the position in the period, which signalGenInit sets back to zero.
 */
#ifndef KVMEAS_DACSIGNALPULSE_H
#define KVMEAS_DACSIGNALPULSE_H

#include "DacSignal.h"

namespace KvMeas {

// Rectangular pulse; a period starts with the pulse part.
class DacSignalPulse : public DacSignal {
public:
    // dutyCycle is a fraction 0..1
    DacSignalPulse(double amp_pulse, double amp_pause, double freq, double dutyCycle);

    void setRealParams(double sigFreq, double ptFreq) override;
    void signalGenInit() override;
    double signalGenNextPoint() override;
    bool signalParamsValid() const override;

    double pulseAmplitude() const { return m_amp_pulse; }
    double pauseAmplitude() const { return m_amp_pause; }
    double dutyCycle() const { return m_dutyCycle; }

    static QString signalTypeName() { return QStringLiteral("DacSignalPulse"); }
    static QString signalName();

    static double boundDutyCycle(double dutyCycle);

private:
    size_t m_cur_pt = 0;
    double m_dutyCycle;
    double m_amp_pause;
    double m_amp_pulse;
    size_t m_pt_len = 2;
    size_t m_pt_duty = 1;
};

} // namespace KvMeas

#endif
