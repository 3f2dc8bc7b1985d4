/*
 * A constant DAC signal: each point is the stored amplitude, one point per period is enough, and
 * it is valid only for a finite amplitude.
 */
#include "DacSignalConst.h"

#include <QCoreApplication>
#include <cmath>

namespace KvMeas {

DacSignalConst::DacSignalConst(double amp)
    : DacSignal(signalTypeName(), signalMinPoints(), unspecifiedFreq(), true), m_amp(amp)
{
}

QString DacSignalConst::signalName()
{
    return QCoreApplication::translate("KvMeas::OutSignalFabric", "Const");
}

bool DacSignalConst::signalParamsValid() const
{
    return std::isfinite(m_amp);
}

} // namespace KvMeas
