#ifndef KVMEAS_DACSIGNALRAMP_H
#define KVMEAS_DACSIGNALRAMP_H

#include "DacSignal.h"

namespace KvMeas {

// Sawtooth: each period runs from the initial value to exactly the end value.
class DacSignalRamp : public DacSignal {
public:
    DacSignalRamp(double init_amp, double end_amp, double freq);

    void setRealParams(double sigFreq, double ptFreq) override;
    void signalGenInit() override;
    double signalGenNextPoint() override;
    bool signalParamsValid() const override;

    double initAmplitude() const { return m_init_amp; }
    double endAmplitude() const { return m_end_amp; }

    static QString signalTypeName() { return QStringLiteral("DacSignalRamp"); }
    static QString signalName();

private:
    size_t m_cur_pt = 0;
    double m_init_amp;
    double m_end_amp;
    size_t m_pt_len = 2;
};

} // namespace KvMeas

#endif
