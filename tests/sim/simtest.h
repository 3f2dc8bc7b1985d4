// Helpers shared by the stand-in's tests: open a bench module and configure
// it the way the family backend does.
#pragma once

#include "m730api.h"
#include "m730sim.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace simtest {

struct Chan {
    unsigned ch, mode, range, avg;
};

// First record of a list function whose serial matches (any when empty).
inline bool findRecord(int (*list)(t_m730_devrec *, unsigned, unsigned, unsigned *),
                       const std::string &serial, t_m730_devrec *out)
{
    unsigned cnt = 0;
    if (list(nullptr, 0, 0, &cnt) < 0 || cnt == 0)
        return false;
    std::vector<t_m730_devrec> recs(cnt);
    int n = list(recs.data(), cnt, 0, nullptr);
    for (int i = 0; i < n; i++)
        if (serial.empty() || serial == recs[i].serial) {
            *out = recs[i];
            return true;
        }
    return false;
}

inline t_m730_hnd openBy(int (*list)(t_m730_devrec *, unsigned, unsigned, unsigned *),
                         const std::string &serial = std::string())
{
    t_m730_devrec rec;
    if (!findRecord(list, serial, &rec))
        return nullptr;
    t_m730_hnd h = M730_Create();
    if (M730_OpenByDevRecord(h, &rec) != 0) {
        M730_Free(h);
        return nullptr;
    }
    return h;
}

// The backend's configuration order; returns the first failing result.
inline int configure(t_m730_hnd h, const std::vector<Chan> &chans, double adcFreq, double frameFreq,
                     double outFreq = 1000000.0, int ref = M730_REF_FREQ_2000KHZ)
{
    int r = M730_SetMode(h, M730_MODE_FPGA);
    for (unsigned i = 0; r == 0 && i < chans.size(); i++)
        r = M730_SetLChannel(h, i, chans[i].ch, chans[i].mode, chans[i].range, chans[i].avg);
    if (r == 0) r = M730_SetLChannelCount(h, unsigned(chans.size()));
    if (r == 0) r = M730_SetSyncMode(h, M730_SYNC_INTERNAL);
    if (r == 0) r = M730_SetSyncStartMode(h, M730_SYNC_INTERNAL);
    if (r == 0) r = M730_SetRefFreq(h, ref);
    if (r == 0) r = M730_SetExtRefFreqValue(h, 0);
    if (r == 0) r = M730_SetAdcFreq(h, &adcFreq, &frameFreq);
    if (r == 0) r = M730_SetAdcSyncStartValue(h, 0, 0, 0, 0);
    if (r == 0) r = M730_SetDigInPullup(h, 0);
    if (r == 0) r = M730_SetOutFreq(h, &outFreq);
    if (r == 0) r = M730_Configure(h, 0);
    return r;
}

// Volts of one logical channel out of interleaved values.
// Every word the module holds now, without waiting.
inline std::vector<uint32_t> drain(t_m730_hnd h)
{
    std::vector<uint32_t> all, buf(1 << 16);
    for (;;) {
        int n = M730_Recv(h, buf.data(), unsigned(buf.size()), 0);
        if (n <= 0)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + n);
    }
    return all;
}

// The words in volts; empty when the module refuses them.
inline std::vector<double> volts(t_m730_hnd h, const std::vector<uint32_t> &w)
{
    std::vector<double> v(w.size());
    unsigned cnt = unsigned(w.size());
    if (M730_ProcessAdcData(h, w.data(), v.data(), &cnt, M730_PROC_FLAG_VOLT) != 0)
        return {};
    v.resize(cnt);
    return v;
}

inline std::vector<double> channel(const std::vector<double> &v, unsigned lch, unsigned cnt)
{
    std::vector<double> out;
    for (size_t i = lch; i < v.size(); i += cnt)
        out.push_back(v[i]);
    return out;
}

// Frequency from interpolated rising zero crossings (after removing the mean).
inline double crossingFreq(const std::vector<double> &x, double fs)
{
    double mean = 0;
    for (double v : x) mean += v;
    mean /= x.size();
    double first = -1, last = -1;
    int n = 0;
    for (size_t i = 1; i < x.size(); i++) {
        double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0 && b >= 0) {
            double t = (i - 1 + a / (a - b)) / fs;
            if (first < 0) first = t;
            else n++;
            last = t;
        }
    }
    return n > 0 ? n / (last - first) : 0;
}

// Amplitude of the component at f by least-squares projection.
inline double amplitudeAt(const std::vector<double> &x, double fs, double f)
{
    double s = 0, c = 0;
    for (size_t i = 0; i < x.size(); i++) {
        double ph = 2 * M_PI * f * i / fs;
        s += x[i] * std::sin(ph);
        c += x[i] * std::cos(ph);
    }
    return 2 * std::sqrt(s * s + c * c) / x.size();
}

// Threads of a test, which run until stopping() (or end by themselves).
// Going out of scope stops and joins them, so that a failed check returning
// early leaves no joinable thread behind (whose destructor would abort the
// whole test binary).
class Threads {
public:
    Threads() = default;
    Threads(const Threads &) = delete;
    Threads &operator=(const Threads &) = delete;
    ~Threads() { stopAndJoin(); }

    template <typename F>
    void start(F &&body)
    {
        m_threads.emplace_back(std::forward<F>(body));
    }
    bool stopping() const { return m_stop.load(); }
    void stopAndJoin()
    {
        m_stop = true;
        for (std::thread &t : m_threads) {
            if (t.joinable())
                t.join();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace simtest
