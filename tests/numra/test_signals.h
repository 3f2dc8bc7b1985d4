#ifndef NUMRA_TEST_SIGNALS_H
#define NUMRA_TEST_SIGNALS_H

#include <cmath>
#include <vector>

#include "numra.h"

namespace testsig {

constexpr double kTwoPi = 6.283185307179586;

// amp * cos(2 pi cycles i / n + phase) + offset: a whole number of cycles
// puts the tone on bin 'cycles'.
inline std::vector<double> tone(int n, double cycles, double amp, double phase = 0.0,
                                double offset = 0.0)
{
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = amp * std::cos(kTwoPi * cycles * i / n + phase) + offset;
    return v;
}

inline void addTone(std::vector<double> &v, double cycles, double amp, double phase = 0.0)
{
    const int n = int(v.size());
    for (int i = 0; i < n; ++i)
        v[i] += amp * std::cos(kTwoPi * cycles * i / n + phase);
}

// Ideal mid-tread quantiser with 2^(bits-1) steps per unit of full scale.
inline std::vector<double> quantised(const std::vector<double> &v, int bits)
{
    const double steps = std::ldexp(1.0, bits - 1);
    std::vector<double> q(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        q[i] = std::nearbyint(v[i] * steps) / steps;
    return q;
}

// What the spectrum plug-in does with a block: a scaled window, then the RMS
// spectrum. Returns the bins; df through the pointer.
inline std::vector<double> windowedRmsSpectrum(const std::vector<double> &v, double dt,
                                               t_numra_window_context win, double *df)
{
    std::vector<double> work(v.size());
    numra_window_apply_scaled(v.data(), win, work.data());
    std::vector<double> amp(v.size() / 2 + 1);
    if (numra_amp_pha_spectrum_rms(work.data(), int(v.size()), dt, 0, amp.data(), nullptr, df) != 0)
        amp.clear();
    return amp;
}

struct WindowHolder {
    explicit WindowHolder(int type, int n) : ctx(numra_window_context_create(type, nullptr, n)) {}
    ~WindowHolder() { numra_window_context_destroy(ctx); }
    WindowHolder(const WindowHolder &) = delete;
    WindowHolder &operator=(const WindowHolder &) = delete;
    t_numra_window_context ctx;
};

} // namespace testsig

#endif
