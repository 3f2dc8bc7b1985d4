/*
 * Generates the pulse by counting points within a period: of every m_pt_len points, the first
 * m_pt_duty give 1 and the rest give 0.
 */
#include "DigSignalPulse.h"
#include "../DacSignals/DacSignalPulse.h"

namespace KvMeas {

DigSignalPulse::DigSignalPulse(double freq, double dutyCycle)
    : DigSignal(signalTypeName(), 2, freq), m_dutyCycle(DacSignalPulse::boundDutyCycle(dutyCycle))
{
    // With the default length of 2 points and a duty of 0.5, 1.5 truncates to 1 high point.
    m_pt_duty = static_cast<quint32>(m_pt_len * m_dutyCycle + 0.5);
}

void DigSignalPulse::setRealParams(double sigFreq, double ptFreq)
{
    m_pt_len = static_cast<quint32>(periodPoints(sigFreq, ptFreq));
    // Keeps at least one point per period.
    if (m_pt_len < 1)
        m_pt_len = 1;
    // Rounds to the nearest point; for example, 10 points at duty 0.3 give 3.5, which truncates to
    // 3 high points.
    m_pt_duty = static_cast<quint32>(m_pt_len * m_dutyCycle + 0.5);
    m_cur_pt = 0;
    DigSignal::setRealParams(sigFreq, ptFreq);
}

void DigSignalPulse::signalGenInit()
{
    m_cur_pt = 0;
}

quint32 DigSignalPulse::signalGenNextPoint()
{
    const quint32 val = m_cur_pt < m_pt_duty ? 1 : 0;
    if (++m_cur_pt >= m_pt_len)
        m_cur_pt = 0;
    return val;
}

bool DigSignalPulse::signalParamsValid() const
{
    return freqValid(signalFreq());
}

} // namespace KvMeas
