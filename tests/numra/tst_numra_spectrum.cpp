/*
 * Checks numra's one-shot peak and RMS amplitude and phase spectra on tones that sit on a bin, on
 * power conservation and on phase. It also checks that a reusable real-to-complex FFT context
 * gives the one-shot results for each new block. The context is created for a fixed input size,
 * filled through its own input buffer, evaluated and destroyed. Argument checks cover null
 * pointers, empty input and non-positive sizes.
 */
#include <QtTest>

#include <cmath>
#include <vector>

#include "numra.h"
#include "test_signals.h"

namespace {

// The top 24 bits of each state map to [0, 1) and are shifted by -0.3, so values lie in [-0.3,
// 0.7) and the block has a nonzero mean that reaches the DC bin.
std::vector<double> pseudoNoise(int n, unsigned seed)
{
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = double(seed >> 8) / double(1u << 24) - 0.3;
    }
    return v;
}

} // namespace

class TestNumraSpectrum : public QObject
{
    Q_OBJECT

private slots:
    // A cosine of amplitude a on bin k: the peak spectrum shows a there, the
    // RMS spectrum its RMS, a / sqrt 2, but a for a constant and for the
    // Nyquist bin, whose samples are +a and -a; nothing shows elsewhere.
    void toneOnBin_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("bin");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("expectedPeak");
        QTest::addColumn<double>("expectedRms");
        const double a = 2.5;
        QTest::newRow("even N, inner bin") << 1000 << 50 << a << a << a / std::sqrt(2.0);
        QTest::newRow("odd N, inner bin") << 999 << 50 << a << a << a / std::sqrt(2.0);
        // 1001 samples give bins 0 to 500 and no Nyquist bin, so bin 500 is an ordinary sinusoid.
        QTest::newRow("odd N, last bin") << 1001 << 500 << a << a << a / std::sqrt(2.0);
        QTest::newRow("odd N 25, last bin") << 25 << 12 << a << a << a / std::sqrt(2.0);
        QTest::newRow("even N, second to last bin") << 1000 << 499 << a << a << a / std::sqrt(2.0);
        QTest::newRow("even N, Nyquist bin") << 1000 << 500 << a << a << a;
        // A negative constant shows as its magnitude.
        QTest::newRow("even N, constant") << 1000 << 0 << -1.25 << 1.25 << 1.25;
        QTest::newRow("odd N, constant") << 999 << 0 << 3.0 << 3.0 << 3.0;
        QTest::newRow("one sample") << 1 << 0 << 0.5 << 0.5 << 0.5;
        // Transformed through the chirp-z convolution.
        QTest::newRow("prime N, inner bin") << 20011 << 1234 << a << a << a / std::sqrt(2.0);
        QTest::newRow("prime N, constant") << 20011 << 0 << 0.75 << 0.75 << 0.75;
    }
    void toneOnBin()
    {
        QFETCH(int, n);
        QFETCH(int, bin);
        QFETCH(double, amp);
        QFETCH(double, expectedPeak);
        QFETCH(double, expectedRms);
        const std::vector<double> x = testsig::tone(n, bin, amp);
        const int bins = n / 2 + 1;
        // Filled with -1 so any bin the call leaves unwritten fails.
        std::vector<double> peak(bins, -1.0), rms(bins, -1.0);
        double df = 0.0;
        // Phase and df outputs may be null; df is 1 / (n * dt), for example 10 for 1000 samples at
        // 1e-4.
        QCOMPARE(numra_amp_pha_spectrum_peak(x.data(), n, 1e-4, 0, peak.data(), nullptr, &df), 0);
        QCOMPARE(numra_amp_pha_spectrum_rms(x.data(), n, 1e-4, 0, rms.data(), nullptr, nullptr), 0);
        QVERIFY(std::fabs(df - 1.0 / (n * 1e-4)) < 1e-9);
        for (int k = 0; k < bins; ++k) {
            const double ep = k == bin ? expectedPeak : 0.0;
            const double er = k == bin ? expectedRms : 0.0;
            QVERIFY2(std::fabs(peak[k] - ep) < 1e-12, qPrintable(QString("peak bin %1: %2").arg(k).arg(peak[k], 0, 'g', 17)));
            QVERIFY2(std::fabs(rms[k] - er) < 1e-12, qPrintable(QString("rms bin %1: %2").arg(k).arg(rms[k], 0, 'g', 17)));
        }
    }

    // The squares of the RMS bins add up to the mean square of the block.
    void rmsSpectrumKeepsPower_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("even") << 1000;
        QTest::newRow("odd") << 999;
        QTest::newRow("small odd") << 25;
        // Two samples give only the DC and Nyquist bins, neither of which is doubled.
        QTest::newRow("two") << 2;
        QTest::newRow("prime") << 20011;
    }
    void rmsSpectrumKeepsPower()
    {
        QFETCH(int, n);
        const std::vector<double> x = pseudoNoise(n, 12345u);
        double meanSquare = 0.0;
        for (double v : x)
            meanSquare += v * v;
        meanSquare /= n;
        std::vector<double> rms(n / 2 + 1);
        QCOMPARE(numra_amp_pha_spectrum_rms(x.data(), n, 1.0, 0, rms.data(), nullptr, nullptr), 0);
        double sum = 0.0;
        for (double v : rms)
            sum += v * v;
        // Relative to the mean square, so the sum of squared RMS bins must agree to 1e-12.
        QVERIFY2(std::fabs(sum - meanSquare) < 1e-12 * meanSquare, qPrintable(QString::number(sum / meanSquare, 'g', 17)));
    }

    void phase_data()
    {
        QTest::addColumn<double>("phase");
        // Every phase lies inside (-pi, pi], so the returned angle is compared without wrapping.
        for (double p : {0.0, 0.7, -2.1, 3.0})
            QTest::addRow("%g rad", p) << p;
    }
    void phase()
    {
        QFETCH(double, phase);
        const int n = 512, bin = 17;
        const std::vector<double> x = testsig::tone(n, bin, 1.0, phase);
        std::vector<double> pha(n / 2 + 1);
        // The amplitude output may be null when only the phase is wanted.
        QCOMPARE(numra_amp_pha_spectrum_peak(x.data(), n, 1.0, 0, nullptr, pha.data(), nullptr), 0);
        QVERIFY(std::fabs(pha[bin] - phase) < 1e-12);
    }

    // A kept context gives the one-shot results for every new block.
    void contextReuse()
    {
        t_numra_fft_r2c_context ctx = numra_fft_r2c_context_create(999, 0);
        QVERIFY(ctx);
        QCOMPARE(numra_fft_r2c_context_in_size(ctx), 999);
        // 500 is 999 / 2 + 1, the number of output bins.
        QCOMPARE(numra_fft_r2c_context_fft_size(ctx), 500);
        std::vector<double> amp(500), pha(500), oneAmp(500), onePha(500);
        for (unsigned seed : {1u, 2u, 3u}) {
            const std::vector<double> x = pseudoNoise(999, seed);
            // The block is written into the context's own input buffer, which the calculation then
            // reads.
            std::copy(x.begin(), x.end(), numra_fft_r2c_context_in_buf(ctx));
            QCOMPARE(numra_fft_r2c_calc_amp_pha_spectrum_rms(ctx, amp.data(), pha.data()), 0);
            QCOMPARE(numra_amp_pha_spectrum_rms(x.data(), 999, 1.0, 0, oneAmp.data(), onePha.data(), nullptr), 0);
            // QCOMPARE on the vectors demands element-wise equality, so reusing the context must
            // not change a single bit.
            QCOMPARE(amp, oneAmp);
            QCOMPARE(pha, onePha);
        }
        numra_fft_r2c_context_destroy(ctx);
        // Destroying a null context must be accepted.
        numra_fft_r2c_context_destroy(nullptr);

        t_numra_fft_r2c_context k = numra_fft_r2c_context_create(1000, 0);
        // 1 / (1000 * 0.001) is exactly 1.0.
        QCOMPARE(numra_fft_r2c_context_df(k, 0.001), 1.0);
        numra_fft_r2c_context_destroy(k);
    }

    void invalidArguments()
    {
        double amp[4];
        const double x[4] = {1, 2, 3, 4};
        // Zero and negative input sizes must give no context.
        QVERIFY(numra_fft_r2c_context_create(0, 0) == nullptr);
        QVERIFY(numra_fft_r2c_context_create(-8, 0) == nullptr);
        QCOMPARE(numra_amp_pha_spectrum_peak(nullptr, 4, 1.0, 0, amp, nullptr, nullptr), int(NUMRA_ERR_INVALID_PARAMS));
        QCOMPARE(numra_amp_pha_spectrum_rms(x, 0, 1.0, 0, amp, nullptr, nullptr), int(NUMRA_ERR_INVALID_PARAMS));
        // A null context is an argument error.
        QCOMPARE(numra_fft_r2c_calc_amp_pha_spectrum_peak(nullptr, amp, nullptr), int(NUMRA_ERR_INVALID_PARAMS));
    }
};

QTEST_APPLESS_MAIN(TestNumraSpectrum)
#include "tst_numra_spectrum.moc"
