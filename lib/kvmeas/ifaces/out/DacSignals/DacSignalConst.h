/*
 * Declares the constant signal; it has no generation state, so signalGenInit does nothing and
 * signalGenNextPoint always returns m_amp, with the frequency left unspecified.
 */
#ifndef KVMEAS_DACSIGNALCONST_H
#define KVMEAS_DACSIGNALCONST_H

#include "DacSignal.h"

namespace KvMeas {

class DacSignalConst : public DacSignal {
public:
    explicit DacSignalConst(double amp);

    void signalGenInit() override {}
    double signalGenNextPoint() override { return m_amp; }
    bool signalParamsValid() const override;

    double amplitude() const { return m_amp; }

    static QString signalTypeName() { return QStringLiteral("DacSignalConst"); }
    static QString signalName();
    static unsigned signalMinPoints() { return 1; }

private:
    double m_amp;
};

} // namespace KvMeas

#endif
