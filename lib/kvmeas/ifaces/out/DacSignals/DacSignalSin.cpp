/*
 * Generates a sine point by point. Each point advances the phase by the signal's share of a full
 * turn per generation point, and signalGenInit restores the start phase.
 */
#include "DacSignalSin.h"

#include <QCoreApplication>
#include <cmath>

namespace KvMeas {

DacSignalSin::DacSignalSin(double amp, double offs, double freq, double pha, bool periodStrictPoints)
    : DacSignal(signalTypeName(), signalMinPoints(), freq, periodStrictPoints),
      m_cur_pha(pha), m_amp(amp), m_offs(offs), m_pha(pha)
{
}

QString DacSignalSin::signalName()
{
    return QCoreApplication::translate("KvMeas::OutSignalFabric", "Sinus");
}

void DacSignalSin::signalGenInit()
{
    m_cur_pha = m_pha;
}

double DacSignalSin::signalGenNextPoint()
{
    const double val = m_amp * std::sin(m_cur_pha) + m_offs;
    if (signalGenFreq() > 0)
        m_cur_pha += signalRealFreq() * 2 * M_PI / signalGenFreq();
    return val;
}

bool DacSignalSin::signalParamsValid() const
{
    return freqValid(signalFreq()) && std::isfinite(m_amp) && std::isfinite(m_offs) && std::isfinite(m_pha);
}

} // namespace KvMeas
