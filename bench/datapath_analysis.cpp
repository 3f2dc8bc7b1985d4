// Cost of the analysis plug-ins per block: the AC/DC and spectrum plug-ins
// (window and FFT plan cached per block length) against the same figures
// from numra's one-shot calls, which allocate and plan for every block.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSharedPointer>
#include <QVector>
#include <cmath>
#include <cstdio>

#include "DataBlock.h"
#include "numra.h"
#include "proc/ACDCEstimatePlugin.h"
#include "proc/SpectrumPlugin.h"

using namespace KvMeasStudio;

namespace {

// Test signal: a DC offset of 0.3, a unit sine at 0.0731 cycles per sample and a second tone 1000
// times smaller at 0.31 cycles per sample, below the 0.5 Nyquist limit.
QVector<double> tone(int n)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = 0.3 + std::sin(2 * M_PI * 0.0731 * i) + 0.001 * std::sin(2 * M_PI * 0.31 * i);
    return v;
}

// Computes the same figures as the two plug-ins through numra's one-shot calls. A Blackman-Harris
// window context is created and destroyed for every block, and the n/2+1-bin work and spectrum
// vectors are allocated for every block. The spectrum parameters are computed only when a peak is
// found (return 0). Returning dc + ac gives the caller a value that depends on the work done.
double oneShot(const QVector<double> &v, double dt)
{
    const int n = v.size();
    double dc, ac, df, pf, pp, snr, thd, sinad, sfdr, enob;
    numra_acdc_estimation(v.constData(), n, &dc, &ac);
    t_numra_window_context win = numra_window_context_create(NUMRA_WINTYPE_BH_4TERM, nullptr, n);
    QVector<double> work(n), spec(n / 2 + 1);
    numra_window_apply_scaled(v.constData(), win, work.data());
    numra_amp_pha_spectrum_rms(work.constData(), n, dt, 0, spec.data(), nullptr, &df);
    if (numra_find_peak_freq_spectrum(spec.constData(), n / 2 + 1, df, -1, win, &pf, &pp) == 0)
        numra_calc_spectrum_params(spec.constData(), n / 2 + 1, df, pf, 6, win, &snr, &thd, &sinad, &sfdr, &enob);
    numra_window_context_destroy(win);
    return dc + ac;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ACDCEstimatePlugin acdc(nullptr);
    SpectrumPlugin spectrum(nullptr);
    std::printf("%8s %8s %14s %14s\n", "samples", "blocks", "plug-ins us", "one-shot us");
    for (int n : {25, 1000, 10000, 100000}) {
        const QVector<double> v = tone(n);
        // Block counts fall as lengths grow. The 1000, 10000 and 100000 sample runs each process
        // 20 million samples (1000 × 20000, 10000 × 2000, 100000 × 200).
        const int blocks = n <= 1000 ? 20000 : (n <= 10000 ? 2000 : 200);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < blocks; ++i) {
            // A fresh block each time, with a null channel and dt 1e-4 s, the same step oneShot
            // gets. Its allocation is counted in the plug-in time.
            QSharedPointer<DataBlock> b(new DataBlock(QSharedPointer<ChannelInfo>(), v, 0, 1e-4));
            acdc.blockProcess(b);
            spectrum.blockProcess(b);
        }
        const double cached = t.nsecsElapsed() / 1e3 / blocks;
        t.restart();
        double sink = 0;
        for (int i = 0; i < blocks; ++i)
            sink += oneShot(v, 1e-4);
        const double plain = t.nsecsElapsed() / 1e3 / blocks;
        // The test on sink makes the printed line depend on every one-shot result.
        std::printf("%8d %8d %14.2f %14.2f%s\n", n, blocks, cached, plain, sink == 1234.5 ? " " : "");
    }
    return 0;
}
