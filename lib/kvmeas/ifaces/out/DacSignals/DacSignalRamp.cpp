/*
 * Generates a sawtooth. setRealParams fixes the period length in points, and signalGenNextPoint
 * interpolates linearly from the initial to the end value by position, then wraps to zero.
 */
#include "DacSignalRamp.h"

#include <QCoreApplication>
#include <cmath>

namespace KvMeas {

DacSignalRamp::DacSignalRamp(double init_amp, double end_amp, double freq)
    : DacSignal(signalTypeName(), 2, freq, true), m_init_amp(init_amp), m_end_amp(end_amp)
{
}

QString DacSignalRamp::signalName()
{
    return QCoreApplication::translate("KvMeas::OutSignalFabric", "Ramp");
}

void DacSignalRamp::setRealParams(double sigFreq, double ptFreq)
{
    m_pt_len = periodPoints(sigFreq, ptFreq);
    // The step divides by the period less one point.
    if (m_pt_len < 2)
        m_pt_len = 2;
    m_cur_pt = 0;
    DacSignal::setRealParams(sigFreq, ptFreq);
}

void DacSignalRamp::signalGenInit()
{
    m_cur_pt = 0;
}

double DacSignalRamp::signalGenNextPoint()
{
    // With 5 points from 0 to 4 the step is 4/4, so the points are 0, 1, 2, 3, 4 and then 0 again.
    const double val = (m_end_amp - m_init_amp) * static_cast<double>(m_cur_pt)
            / static_cast<double>(m_pt_len - 1) + m_init_amp;
    if (++m_cur_pt >= m_pt_len)
        m_cur_pt = 0;
    return val;
}

bool DacSignalRamp::signalParamsValid() const
{
    return freqValid(signalFreq()) && std::isfinite(m_init_amp) && std::isfinite(m_end_amp);
}

} // namespace KvMeas
