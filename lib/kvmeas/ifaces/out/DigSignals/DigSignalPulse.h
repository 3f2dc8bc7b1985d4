#ifndef KVMEAS_DIGSIGNALPULSE_H
#define KVMEAS_DIGSIGNALPULSE_H

#include "DigSignal.h"

namespace KvMeas {

// Rectangular pulse on a digital line; a period starts with level 1.
class DigSignalPulse : public DigSignal {
public:
    // dutyCycle is a fraction 0..1
    DigSignalPulse(double freq, double dutyCycle);

    void setRealParams(double sigFreq, double ptFreq) override;
    void signalGenInit() override;
    quint32 signalGenNextPoint() override;
    bool signalParamsValid() const override;

    double dutyCycle() const { return m_dutyCycle; }

    static QString signalTypeName() { return QStringLiteral("DigSignalPulse"); }

private:
    quint32 m_cur_pt = 0;
    quint32 m_pt_len = 2;
    quint32 m_pt_duty = 1;
    double m_dutyCycle;
};

} // namespace KvMeas

#endif
