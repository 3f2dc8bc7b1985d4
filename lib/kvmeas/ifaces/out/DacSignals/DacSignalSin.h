/*
 * Declares the sine signal. Amplitude, offset and start phase are fixed at construction, and
 * m_cur_pha is the running phase. It needs at least two points per period, and the
 * periodStrictPoints flag goes to the base unchanged, where the other signals always pass true.
 */
#ifndef KVMEAS_DACSIGNALSIN_H
#define KVMEAS_DACSIGNALSIN_H

#include "DacSignal.h"

namespace KvMeas {

class DacSignalSin : public DacSignal {
public:
    // pha in radians
    DacSignalSin(double amp, double offs, double freq, double pha, bool periodStrictPoints);

    void signalGenInit() override;
    double signalGenNextPoint() override;
    bool signalParamsValid() const override;

    double amplitude() const { return m_amp; }
    double offset() const { return m_offs; }
    double phase() const { return m_pha; }

    static QString signalTypeName() { return QStringLiteral("DacSignalSin"); }
    static QString signalName();
    static unsigned signalMinPoints() { return 2; }

private:
    double m_cur_pha;
    double m_amp;
    double m_offs;
    double m_pha;
};

} // namespace KvMeas

#endif
