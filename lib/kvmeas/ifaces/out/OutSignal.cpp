#include "OutSignal.h"

#include <cmath>

namespace KvMeas {

OutSignal::OutSignal(const QString &typeName, unsigned min_points, double freq, bool periodStrictPoints)
    : m_min_points(min_points), m_freq(freq), m_period_strict_pts(periodStrictPoints), m_typeName(typeName)
{
}

void OutSignal::setRealParams(double sigFreq, double ptFreq)
{
    m_real_sig_freq = sigFreq;
    m_real_pt_freq = ptFreq;
}

bool OutSignal::signalParamsValid() const
{
    return m_freq == unspecifiedFreq() || freqValid(m_freq);
}

bool OutSignal::freqValid(double freq)
{
    return std::isfinite(freq) && freq > 0;
}

quint64 OutSignal::periodPoints(double sigFreq, double ptFreq)
{
    // Only ever called with checked frequencies, but a direct caller must not
    // get undefined conversions from a huge or non-finite ratio.
    const double pts = ptFreq / sigFreq + 0.5;
    if (!(pts >= 0))
        return 0;
    if (pts >= 4294967295.0)
        return 4294967295u;
    return static_cast<quint64>(pts);
}

} // namespace KvMeas
