/*
 * Generates a rectangular pulse point by point. setRealParams turns the realised frequencies into
 * a period length and a count of pulse points, and signalGenNextPoint walks a counter through the
 * period, giving the pulse amplitude first and then the pause amplitude.
 */
#include "DacSignalPulse.h"

#include <QCoreApplication>
#include <cmath>

namespace KvMeas {

DacSignalPulse::DacSignalPulse(double amp_pulse, double amp_pause, double freq, double dutyCycle)
    : DacSignal(signalTypeName(), 2, freq, true),
      m_dutyCycle(boundDutyCycle(dutyCycle)), m_amp_pause(amp_pause), m_amp_pulse(amp_pulse)
{
    // Before setRealParams runs, the period is the default 2 points, so a duty cycle of 0.5 gives
    // 1 pulse point.
    m_pt_duty = static_cast<size_t>(m_pt_len * m_dutyCycle + 0.5);
}

QString DacSignalPulse::signalName()
{
    return QCoreApplication::translate("KvMeas::OutSignalFabric", "Pulse");
}

double DacSignalPulse::boundDutyCycle(double dutyCycle)
{
    if (std::isnan(dutyCycle))
        return 0.5;
    return dutyCycle < 0 ? 0 : (dutyCycle > 1 ? 1 : dutyCycle);
}

void DacSignalPulse::setRealParams(double sigFreq, double ptFreq)
{
    m_pt_len = periodPoints(sigFreq, ptFreq);
    if (m_pt_len < 1)
        m_pt_len = 1;
    // Rounded to nearest: 10 points at duty 0.25 give 3 pulse points and 7 pause points; duty 0
    // gives none, duty 1 all.
    m_pt_duty = static_cast<size_t>(m_pt_len * m_dutyCycle + 0.5);
    m_cur_pt = 0;
    DacSignal::setRealParams(sigFreq, ptFreq);
}

void DacSignalPulse::signalGenInit()
{
    m_cur_pt = 0;
}

double DacSignalPulse::signalGenNextPoint()
{
    const double val = m_cur_pt < m_pt_duty ? m_amp_pulse : m_amp_pause;
    if (++m_cur_pt >= m_pt_len)
        m_cur_pt = 0;
    return val;
}

bool DacSignalPulse::signalParamsValid() const
{
    return freqValid(signalFreq()) && std::isfinite(m_amp_pulse) && std::isfinite(m_amp_pause);
}

} // namespace KvMeas
