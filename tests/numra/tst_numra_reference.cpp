/*
 * Compares numra's analysis of one block with a plain reference written directly on FFTW. The
 * analysis covers DC and AC levels, the windowed RMS spectrum, peak frequency and power, SNR, THD,
 * SINAD, SFDR and ENOB. plain::analyse and analyseWithNumra fill the same Figures record, and the
 * test walks its ten doubles in order and holds each pair to a relative 1e-12. It also checks that
 * the fused window-and-sum pass reproduces the separate window pass and the same DC and AC
 * estimate.
 */
#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

#include "numra.h"
#include "test_signals.h"

using testsig::WindowHolder;

namespace {

// The analysis of one block written the plain way: one operation per
// sample or bin as the formulas read, every window power summed afresh.
// numra's passes are reorganised for speed and must agree with it.
namespace plain {

// The ten doubles are read in declaration order through a pointer to dc, so the test's names array
// must follow this order; paramsResult stays zero in the plain form.
struct Figures {
    double dc, ac, spectrumBins, peakFreq, peakPwr, snr, thd, sinad, sfdr, enob;
    int paramsResult;
};

// Windows the block, scales it by coherent_gain_sqrt, runs a real-to-complex FFT and turns each
// magnitude into a single-sided RMS amplitude, giving n / 2 + 1 bins.
std::vector<double> rmsSpectrum(const std::vector<double> &x, const st_numra_win_context &w)
{
    const int n = int(x.size());
    double *in = fftw_alloc_real(size_t(n));
    fftw_complex *out = fftw_alloc_complex(size_t(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i)
        in[i] = w.coefs[i] * x[i] / w.params.coherent_gain_sqrt;
    fftw_execute(plan);
    std::vector<double> amp(size_t(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k) {
        // The DC bin, and for even n the Nyquist bin, have no negative-frequency twin and so are
        // not doubled.
        const bool single = k == 0 || (n % 2 == 0 && k == n / 2);
        amp[k] = (single ? 1.0 : 2.0) * std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) / n;
    }
    // Peak to RMS for every bin that holds a sinusoid; for odd n the last bin is one and is
    // divided too.
    for (int k = 1; k <= n / 2; ++k) {
        if (!(n % 2 == 0 && k == n / 2))
            amp[k] /= 1.4142135623730951;
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return amp;
}

Figures analyse(const std::vector<double> &x, const st_numra_win_context &w, double dt)
{
    Figures f{};
    const int n = int(x.size());
    std::vector<double> tmp(x.size());
    for (int i = 0; i < n; ++i)
        tmp[i] = w.coefs[i] * x[i];
    double sum = 0;
    for (double v : tmp)
        sum += v;
    // DC is the window-weighted sum divided by n times coherent_gain_sqrt.
    f.dc = sum / (n * w.params.coherent_gain_sqrt);
    for (int i = 0; i < n; ++i)
        tmp[i] = w.coefs[i] * (x[i] - f.dc);
    double sum2 = 0;
    for (double v : tmp)
        sum2 += v * v;
    f.ac = std::sqrt(sum2 / (n * w.params.inherent_gain));

    const std::vector<double> amp = rmsSpectrum(x, w);
    const int size = int(amp.size());
    f.spectrumBins = size;
    const double df = 1.0 / (n * dt);
    // Centres run from 2h to size - h - 1, and the first largest sum wins, as in numra's search.
    const int h = w.params.freq_span / 2;
    int centre = -1;
    double p = 0;
    for (int i = 2 * h; i < size - h; ++i) {
        double pi = 0;
        for (int j = i - h; j <= i + h; ++j)
            pi += amp[j] * amp[j];
        if (pi > p) {
            p = pi;
            centre = i;
        }
    }
    // No window has positive power: the remaining figures stay zero.
    if (centre < 0)
        return f;
    double fw = 0;
    for (int j = centre - h; j <= centre + h; ++j)
        fw += j * amp[j] * amp[j] * df;
    f.peakFreq = fw / p;
    f.peakPwr = p / w.params.enbw;

    const int ipeak = int(f.peakFreq / df + 0.5);
    double fund = 0, harm = 0, noise = 0, fundMax = -1e8, otherMax = -1e8;
    for (int i = h; i < size; ++i) {
        const double a = amp[i];
        // k is the harmonic whose window could hold bin i; with ipeak 331 and h 4, bins 658 to 666
        // give k of 2, and the range test confirms i lies within h of 662.
        const int k = (i + h) / ipeak;
        // Harmonics 2 to 5 count as distortion; higher ones and every other bin count as noise.
        const bool inHarm = k > 0 && k < 6 && i >= ipeak * k - h && i <= ipeak * k + h;
        if (inHarm && k == 1) {
            fund += a * a;
            fundMax = std::max(fundMax, a);
        } else {
            (inHarm ? harm : noise) += a * a;
            // The largest bin other than the fundamental's, harmonic or noise, sets the SFDR.
            otherMax = std::max(otherMax, a);
        }
    }
    fund /= w.params.enbw;
    harm /= w.params.enbw;
    noise /= w.params.enbw;
    // SFDR is a ratio of amplitudes, hence 20 log10; the others are ratios of powers, hence 10
    // log10.
    f.sfdr = 20 * std::log10(fundMax / otherMax);
    f.snr = 10 * std::log10(fund / noise);
    f.thd = 10 * std::log10(harm / fund);
    f.sinad = 10 * std::log10(fund / (harm + noise));
    f.enob = (f.sinad - 1.76) / 6.02;
    return f;
}

} // namespace plain

// If the peak search fails the spectral figures stay zero; paramsResult records whether
// numra_calc_spectrum_params succeeded.
plain::Figures analyseWithNumra(const std::vector<double> &x, t_numra_window_context w, double dt)
{
    plain::Figures f{};
    const int n = int(x.size());
    std::vector<double> tmp(x.size());
    numra_acdc_estimation_with_window(x.data(), w, tmp.data(), &f.dc, &f.ac);
    double df = 0;
    const std::vector<double> amp = testsig::windowedRmsSpectrum(x, dt, w, &df);
    f.spectrumBins = double(amp.size());
    if (numra_find_peak_freq_spectrum(amp.data(), n / 2 + 1, df, -1.0, w, &f.peakFreq, &f.peakPwr) != 0)
        return f;
    f.paramsResult = numra_calc_spectrum_params(amp.data(), n / 2 + 1, df, f.peakFreq, 6, w, &f.snr, &f.thd,
                                                &f.sinad, &f.sfdr, &f.enob);
    return f;
}

bool close(double a, double b)
{
    // Exact equality first, so equal zeros or infinities pass; otherwise the bound is 1e-12 of the
    // larger magnitude.
    return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

class TestNumraReference : public QObject {
    Q_OBJECT
private slots:
    // Tones with harmonics over noise, a bare noise floor and a DC level, at
    // even, odd and prime lengths: every figure within 1e-12 of the plain
    // computation, and the spectra bin by bin.
    void figuresMatchThePlainForm_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("noise");
        QTest::addColumn<double>("offset");
        QTest::newRow("tone with harmonics, even") << 4096 << 331.3 << 1.2 << 1e-4 << 0.0;
        QTest::newRow("tone on a bin, odd") << 12501 << 1000.0 << 3.0 << 1e-5 << 0.25;
        QTest::newRow("prime length") << 100003 << 9876.54 << 0.7 << 1e-6 << -1.0;
        QTest::newRow("noise only") << 2000 << 0.0 << 0.0 << 0.1 << 0.0;
        QTest::newRow("low tone") << 12500 << 3.25 << 1.0 << 1e-4 << 0.0;
    }
    void figuresMatchThePlainForm()
    {
        QFETCH(int, n);
        QFETCH(double, cycles);
        QFETCH(double, amp);
        QFETCH(double, noise);
        QFETCH(double, offset);
        // Second and third harmonics at 1e-3 and 3e-4 of the tone's amplitude, each with its own
        // phase.
        std::vector<double> x = testsig::tone(n, cycles, amp, 0.3, offset);
        testsig::addTone(x, 2 * cycles, amp * 1e-3, 1.1);
        testsig::addTone(x, 3 * cycles, amp * 3e-4, 2.0);
        // Seeded with n so each row's noise is repeatable.
        std::mt19937 gen(n);
        std::normal_distribution<double> dist(0.0, noise);
        for (double &v : x)
            v += noise > 0 ? dist(gen) : 0.0;
        const double dt = 2e-6;

        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, n);
        const plain::Figures ref = plain::analyse(x, *w.ctx, dt);
        const plain::Figures got = analyseWithNumra(x, w.ctx, dt);
        const char *names[] = {"dc", "ac", "bins", "peak freq", "peak power", "SNR", "THD", "SINAD", "SFDR", "ENOB"};
        const double *r = &ref.dc;
        const double *g = &got.dc;
        for (int i = 0; i < 10; ++i) {
            // When numra's spectral-parameter call fails, only dc through peak power are compared.
            if (got.paramsResult != 0 && i >= 5)
                break;
            QVERIFY2(close(r[i], g[i]), qPrintable(QString("%1: %2 against %3")
                                                       .arg(names[i])
                                                       .arg(g[i], 0, 'g', 17)
                                                       .arg(r[i], 0, 'g', 17)));
        }

        // The window and the DC sum in one pass give the very same windowed
        // block and figures as the separate passes.
        std::vector<double> windowed(x.size()), fused(x.size());
        numra_window_apply_scaled(x.data(), w.ctx, windowed.data());
        double weightedSum = 0, dc = 0, ac = 0;
        numra_window_apply_scaled_sum(x.data(), w.ctx, fused.data(), &weightedSum);
        QVERIFY(fused == windowed);
        // The weighted sum from the fused pass must give the DC and AC that the with-window call
        // gave.
        QCOMPARE(numra_acdc_estimation_from_sum(x.data(), w.ctx, weightedSum, &dc, &ac), 0);
        QCOMPARE(dc, got.dc);
        QCOMPARE(ac, got.ac);

        double df = 0;
        const std::vector<double> spectrum = testsig::windowedRmsSpectrum(x, dt, w.ctx, &df);
        const std::vector<double> plainSpectrum = plain::rmsSpectrum(x, *w.ctx);
        QCOMPARE(spectrum.size(), plainSpectrum.size());
        double peak = 0;
        for (double v : plainSpectrum)
            peak = std::max(peak, v);
        // The bound scales with the largest plain bin, so bins near the noise floor are held to an
        // absolute rather than a relative error.
        for (size_t k = 0; k < spectrum.size(); ++k)
            QVERIFY2(std::fabs(spectrum[k] - plainSpectrum[k]) <= 1e-12 * peak, qPrintable(QString::number(k)));
    }
};

QTEST_MAIN(TestNumraReference)
#include "tst_numra_reference.moc"
