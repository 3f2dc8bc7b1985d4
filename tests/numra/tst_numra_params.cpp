/*
 * Tests numra_calc_spectrum_params, which computes SNR, THD, SINAD, SFDR and ENOB from an
 * amplitude spectrum, a bin width df, the fundamental frequency, a harmonic count and a window
 * context. Hand-made spectra pin exact figures worked out from bin powers. The tone and quantiser
 * tests run the full path: testsig::windowedRmsSpectrum, then numra_find_peak_freq_spectrum, then
 * the figures. Error rows check return codes and which outputs are zeroed. calc wraps the call and
 * writes into a Figures struct.
 */
#include <QtTest>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "numra.h"
#include "test_signals.h"

using testsig::WindowHolder;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Bins = std::vector<std::pair<int, double>>;

// Every figure starts at 99 so a test can tell whether the call wrote it; the error rows expect 0.
struct Figures {
    double snr = 99, thd = 99, sinad = 99, sfdr = 99, enob = 99;
};

// Passes the spectrum length as the bin count and every output pointer, so all five figures are
// requested.
int calc(const std::vector<double> &spectrum, double df, double fundamental, int harmCnt,
         t_numra_window_context win, Figures &f)
{
    return numra_calc_spectrum_params(spectrum.data(), int(spectrum.size()), df, fundamental, harmCnt, win,
                                      &f.snr, &f.thd, &f.sinad, &f.sfdr, &f.enob);
}

// A NaN expectation matches only a NaN result; otherwise the absolute difference must be within
// tol.
bool same(double actual, double expected, double tol)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::fabs(actual - expected) <= tol;
}

// db10 converts a power ratio to dB; enob maps SINAD to bits, so 60 dB gives (60 - 1.76) / 6.02 ≈
// 9.67.
double db10(double ratio) { return 10.0 * std::log10(ratio); }
double enob(double sinad) { return (sinad - 1.76) / 6.02; }

} // namespace

Q_DECLARE_METATYPE(Bins)

class TestNumraParams : public QObject
{
    Q_OBJECT

private slots:
    // Hand-made spectra of 256 bins (df 1), expected figures worked out from
    // the bin powers: the fundamental's 9 bins, harmonics 2 to harm_cnt - 1
    // in 9 bins each, everything else from bin 4 up is noise.
    void handMadeSpectra_data()
    {
        QTest::addColumn<Bins>("bins");
        QTest::addColumn<int>("fundamental");
        QTest::addColumn<int>("harmCnt");
        QTest::addColumn<double>("snr");
        QTest::addColumn<double>("thd");
        QTest::addColumn<double>("sinad");
        QTest::addColumn<double>("sfdr");
        // Power is the sum of squared amplitudes: 0.25 + 1 + 0.25 = 1.5.
        const Bins fund{{99, 0.5}, {100, 1.0}, {101, 0.5}}; // power 1.5
        auto with = [](Bins b, const Bins &more) {
            b.insert(b.end(), more.begin(), more.end());
            return b;
        };
        // Bin 200 is the 2nd harmonic with power 1e-4, and bin 150 is noise with power 1e-6. Bins
        // 0, 1 and 3 lie below bin 4 and are ignored. That gives SINAD = 1.5 / (1e-4 + 1e-6). SFDR
        // compares peak amplitudes, 1.0 over 0.01, so 20·log10(100) = 40.
        QTest::newRow("harmonic and noise, DC region ignored")
            << with(fund, {{200, 0.01}, {150, 0.001}, {0, 5.0}, {1, 5.0}, {3, 5.0}}) << 100 << 6
            << db10(1.5 / 1e-6) << db10(1e-4 / 1.5) << db10(1.5 / 1.01e-4) << 40.0;
        // The 9-bin spans are 96 to 104 and 196 to 204. Bins 96 and 104 add 2 × 4e-6 to the
        // fundamental, and bins 196 and 204 make the harmonic 2e-4. Bins 195, 205 and 4 are noise,
        // totalling 3e-6.
        QTest::newRow("window edges")
            << with(fund, {{196, 0.01}, {204, 0.01}, {195, 0.001}, {205, 0.001}, {96, 0.002}, {104, 0.002}, {4, 0.001}})
            << 100 << 6 << db10((1.5 + 8e-6) / 3e-6) << db10(2e-4 / (1.5 + 8e-6)) << db10((1.5 + 8e-6) / 2.03e-4)
            << 40.0;
        // With harm_cnt 6, the harmonics of bin 40 are bins 80 to 200, so bin 200 (power 1e-6) is
        // distortion and bin 240 (the 6th, power 1e-4) is noise; its amplitude of 0.01 is also the
        // spur behind the 40 dB SFDR.
        QTest::newRow("6th harmonic is noise")
            << Bins{{40, 1.0}, {200, 0.001}, {240, 0.01}} << 40 << 6 << db10(1.0 / 1e-4) << db10(1e-6)
            << db10(1.0 / 1.01e-4) << 40.0;
        // With harm_cnt 2 no harmonic is counted, so THD is NaN and bin 200 is noise.
        QTest::newRow("harm_cnt 2: no harmonics") << with(fund, {{200, 0.01}}) << 100 << 2 << db10(1.5 / 1e-4) << kNaN
                                                  << db10(1.5 / 1e-4) << 40.0;
        QTest::newRow("no noise") << with(fund, {{300 - 100, 0.01}}) << 100 << 6 << kNaN << db10(1e-4 / 1.5)
                                  << db10(1.5 / 1e-4) << 40.0;
        // With nothing but the fundamental, every ratio has an empty side and every figure is NaN,
        // SFDR included.
        QTest::newRow("fundamental only") << fund << 100 << 6 << kNaN << kNaN << kNaN << kNaN;
        // The 2nd harmonic of bin 200 would be bin 400, past the 256 bins, so THD is NaN and bin
        // 150 (power 1e-4) is the only noise.
        QTest::newRow("2nd harmonic beyond the spectrum") << Bins{{200, 1.0}, {150, 0.01}} << 200 << 6 << db10(1e4)
                                                          << kNaN << db10(1e4) << 40.0;
        // Bin 13 falls in the fundamental's 5 to 13 span and adds 0.01, giving 1.01. Bins 14 and
        // 22 bound the 2nd harmonic's 14 to 22 span, giving 2e-4. Bin 4 is the lowest noise bin.
        QTest::newRow("fundamental at bin 9") << Bins{{9, 1.0}, {13, 0.1}, {14, 0.01}, {22, 0.01}, {4, 0.001}} << 9
                                              << 6 << db10(1.01 / 1e-6) << db10(2e-4 / 1.01) << db10(1.01 / 2.01e-4)
                                              << 40.0;
        // A fundamental of 100.49 rounds to bin 100, so this row must give the same figures as the
        // first row.
        QTest::newRow("rounded fundamental bin") << with(fund, {{200, 0.01}, {150, 0.001}}) << -1 << 6
                                                 << db10(1.5 / 1e-6) << db10(1e-4 / 1.5) << db10(1.5 / 1.01e-4)
                                                 << 40.0;
    }
    void handMadeSpectra()
    {
        QFETCH(Bins, bins);
        QFETCH(int, fundamental);
        QFETCH(int, harmCnt);
        QFETCH(double, snr);
        QFETCH(double, thd);
        QFETCH(double, sinad);
        QFETCH(double, sfdr);
        std::vector<double> spectrum(256, 0.0);
        for (const auto &b : bins)
            spectrum[b.first] = b.second;
        // -1: a peak frequency off the bin centre still picks bin 100.
        const double peakFreq = fundamental < 0 ? 100.49 : fundamental;
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 512);
        Figures f;
        QCOMPARE(calc(spectrum, 1.0, peakFreq, harmCnt, w.ctx, f), 0);
        const double tol = 1e-9;
        QVERIFY2(same(f.snr, snr, tol), qPrintable(QString("SNR %1").arg(f.snr, 0, 'g', 17)));
        QVERIFY2(same(f.thd, thd, tol), qPrintable(QString("THD %1").arg(f.thd, 0, 'g', 17)));
        QVERIFY2(same(f.sinad, sinad, tol), qPrintable(QString("SINAD %1").arg(f.sinad, 0, 'g', 17)));
        QVERIFY2(same(f.sfdr, sfdr, tol), qPrintable(QString("SFDR %1").arg(f.sfdr, 0, 'g', 17)));
        QVERIFY2(same(f.enob, enob(sinad), tol), qPrintable(QString("ENOB %1").arg(f.enob, 0, 'g', 17)));

        // ENOB does not depend on SINAD being asked for.
        double onlyEnob = 0.0;
        // Only ENOB is requested, with the other four outputs null.
        QCOMPARE(numra_calc_spectrum_params(spectrum.data(), 256, 1.0, peakFreq, harmCnt, w.ctx, nullptr, nullptr,
                                            nullptr, nullptr, &onlyEnob),
                 0);
        QVERIFY(same(onlyEnob, enob(sinad), tol));
    }

    // Whole path from samples: scaled 4-term window, RMS spectrum, peak
    // search, figures with harm_cnt 6, as the spectrum plug-in runs it.
    // Tones sit on bins, so the figures are exact.
    void tones_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("bin");
        QTest::addColumn<Bins>("extra"); // harmonic number, level in dBc
        QTest::addColumn<double>("snr");
        QTest::addColumn<double>("thd");
        QTest::addColumn<double>("sinad");
        QTest::addColumn<double>("sfdr");
        // Used as a sentinel: a figure expected at ±200 only has to be finite and lie beyond it.
        const double clean = 200.0; // at least this many dB: rounding noise only
        QTest::newRow("2nd harmonic at -60 dBc") << 4096 << 100 << Bins{{2, -60.0}} << clean << -60.0 << 60.0 << 60.0;
        QTest::newRow("2nd harmonic, odd N") << 4095 << 333 << Bins{{2, -60.0}} << clean << -60.0 << 60.0 << 60.0;
        QTest::newRow("5th harmonic is distortion") << 4096 << 100 << Bins{{5, -50.0}} << clean << -50.0 << 50.0 << 50.0;
        QTest::newRow("6th harmonic is noise") << 4096 << 100 << Bins{{6, -50.0}} << 50.0 << -clean << 50.0 << 50.0;
        QTest::newRow("2nd and 3rd harmonics") << 4096 << 100 << Bins{{2, -60.0}, {3, -60.0}} << clean
                                               << -60.0 + db10(2.0) << 60.0 - db10(2.0) << 60.0;
        QTest::newRow("fundamental at bin 9") << 1000 << 9 << Bins{{2, -60.0}} << clean << -60.0 << 60.0 << 60.0;
        // Its 2nd harmonic folds to bin 424 and counts as noise.
        QTest::newRow("tone above a quarter of fs") << 1024 << 300 << Bins{{2, -60.0}} << 60.0 << kNaN << 60.0 << 60.0;
    }
    void tones()
    {
        QFETCH(int, n);
        QFETCH(int, bin);
        QFETCH(Bins, extra);
        QFETCH(double, snr);
        QFETCH(double, thd);
        QFETCH(double, sinad);
        QFETCH(double, sfdr);
        // A harmonic level in dBc becomes an amplitude 10^(dBc/20), so -60 gives 1e-3; each
        // harmonic gets its own phase, 1.1 times its order.
        std::vector<double> x = testsig::tone(n, bin, 1.0, 0.2);
        for (const auto &h : extra)
            testsig::addTone(x, bin * h.first, std::pow(10.0, h.second / 20.0), 1.1 * h.first);
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, n);
        double df = 0.0;
        const std::vector<double> spectrum = testsig::windowedRmsSpectrum(x, 1.0 / 48000.0, w.ctx, &df);
        double peakFreq = 0.0, peakPwr = 0.0;
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), int(spectrum.size()), df, -1.0, w.ctx, &peakFreq, &peakPwr), 0);
        // With the tone on a bin, the peak search must land on that bin exactly.
        QVERIFY(std::fabs(peakFreq / df - bin) < 1e-9);
        Figures f;
        QCOMPARE(calc(spectrum, df, peakFreq, 6, w.ctx, f), 0);
        const double tol = 1e-6;
        auto check = [&](const char *name, double actual, double expected) {
            // For ±200 the sign decides the direction: SNR and SINAD must exceed 200, and THD must
            // fall below -200.
            if (std::fabs(expected) == 200.0) // only rounding noise: far beyond the limit
                return std::isfinite(actual) && (expected > 0 ? actual > expected : actual < expected);
            const bool ok = same(actual, expected, tol);
            if (!ok)
                qWarning("%s %.17g, expected %.17g", name, actual, expected);
            return ok;
        };
        QVERIFY(check("SNR", f.snr, snr));
        QVERIFY(check("THD", f.thd, thd));
        QVERIFY(check("SINAD", f.sinad, sinad));
        QVERIFY(check("SFDR", f.sfdr, sfdr));
        QVERIFY(check("ENOB", f.enob, enob(sinad)));
    }

    // An ideal N-bit quantiser on a full-scale sine: SNR 6.02 N + 1.76 dB.
    // A cycle count coprime with the block length spreads the error as noise.
    void quantisedSine_data()
    {
        QTest::addColumn<int>("bits");
        for (int b : {8, 12, 16})
            QTest::addRow("%d bits", b) << b;
    }
    void quantisedSine()
    {
        QFETCH(int, bits);
        const int n = 8192, cycles = 523;
        // The full-scale sine is quantised to 2^(bits-1) steps per unit; for 8 bits the ideal SNR
        // is 6.02·8 + 1.76 = 49.92 dB.
        const std::vector<double> x = testsig::quantised(testsig::tone(n, cycles, 1.0, 0.3), bits);
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, n);
        double df = 0.0;
        const std::vector<double> spectrum = testsig::windowedRmsSpectrum(x, 1e-6, w.ctx, &df);
        double peakFreq = 0.0, peakPwr = 0.0;
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), int(spectrum.size()), df, -1.0, w.ctx, &peakFreq, &peakPwr), 0);
        Figures f;
        QCOMPARE(calc(spectrum, df, peakFreq, 6, w.ctx, f), 0);
        const double ideal = 6.02 * bits + 1.76;
        QVERIFY2(std::fabs(f.snr - ideal) < 0.5, qPrintable(QString("SNR %1, ideal %2").arg(f.snr).arg(ideal)));
        QVERIFY2(std::fabs(f.enob - bits) < 0.1, qPrintable(QString("ENOB %1").arg(f.enob)));
        QVERIFY(f.sinad <= f.snr);
        // Distortion must stay below the ideal noise level, since the coprime cycle count spreads
        // the quantisation error into noise.
        QVERIFY(f.thd < -ideal);
    }

    void errors_data()
    {
        QTest::addColumn<int>("bins");
        QTest::addColumn<double>("df");
        QTest::addColumn<double>("fundamental"); // in bins
        QTest::addColumn<int>("harmCnt");
        QTest::addColumn<Bins>("content");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("zeroed"); // every output left at 0
        // Places power at bins 3, 6 and 8 as well as the fundamental's bin 100.
        const Bins tone{{3, 1.0}, {6, 1.0}, {8, 1.0}, {100, 1.0}};
        const int invalid = NUMRA_ERR_INVALID_PARAMS, calcError = NUMRA_ERR_INTERNAL_CALC;
        // Fundamentals at bins 3, 6 and 8.49 are refused, while bin 9 is accepted in
        // handMadeSpectra.
        QTest::newRow("fundamental at bin 3") << 256 << 1.0 << 3.0 << 6 << tone << invalid << true;
        QTest::newRow("fundamental at bin 6") << 256 << 1.0 << 6.0 << 6 << tone << invalid << true;
        QTest::newRow("fundamental rounds to bin 8") << 256 << 1.0 << 8.49 << 6 << tone << invalid << true;
        QTest::newRow("negative fundamental") << 256 << 1.0 << -100.0 << 6 << tone << invalid << true;
        QTest::newRow("NaN fundamental") << 256 << 1.0 << kNaN << 6 << tone << invalid << true;
        // With only 13 bins even a bin-9 fundamental is refused.
        QTest::newRow("13 bins") << 13 << 1.0 << 9.0 << 6 << Bins{{9, 1.0}} << invalid << true;
        QTest::newRow("df 0") << 256 << 0.0 << 100.0 << 6 << tone << invalid << true;
        QTest::newRow("df negative") << 256 << -1.0 << 100.0 << 6 << tone << invalid << true;
        QTest::newRow("harm_cnt 1") << 256 << 1.0 << 100.0 << 1 << tone << invalid << true;
        // These rows pass the argument checks but fail in the calculation: no power at the
        // fundamental, a fundamental past the spectrum, or a spur larger than the fundamental.
        QTest::newRow("no fundamental power") << 256 << 1.0 << 100.0 << 6 << Bins{{50, 1.0}} << calcError << true;
        QTest::newRow("fundamental beyond the spectrum") << 256 << 1.0 << 1e300 << 6 << tone << calcError << true;
        // When a spur outweighs the fundamental, one of SNR or THD may still be written, so only a
        // partial zeroing is checked below.
        QTest::newRow("noise above fundamental") << 256 << 1.0 << 100.0 << 6 << Bins{{100, 0.1}, {150, 1.0}} << calcError << false;
        QTest::newRow("harmonic above fundamental") << 256 << 1.0 << 100.0 << 6 << Bins{{100, 0.1}, {200, 1.0}}
                                                    << calcError << false;
    }
    void errors()
    {
        QFETCH(int, bins);
        QFETCH(double, df);
        QFETCH(double, fundamental);
        QFETCH(int, harmCnt);
        QFETCH(Bins, content);
        QFETCH(int, result);
        QFETCH(bool, zeroed);
        std::vector<double> spectrum(bins, 0.0);
        for (const auto &b : content)
            if (b.first < bins)
                spectrum[b.first] = b.second;
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 512);
        Figures f;
        // The fundamental is given in bins and scaled by df, except when df is 0 or negative,
        // where the bin value is passed as it is.
        QCOMPARE(calc(spectrum, df, fundamental * (df > 0 ? df : 1.0), harmCnt, w.ctx, f), result);
        if (zeroed) {
            for (double v : {f.snr, f.thd, f.sinad, f.sfdr, f.enob})
                QCOMPARE(v, 0.0);
        } else {
            // The figure that makes no sense is not shown.
            QVERIFY(f.snr == 0.0 || f.thd == 0.0);
            // SINAD and ENOB stay 0 whenever the calculation fails.
            QCOMPARE(f.sinad, 0.0);
            QCOMPARE(f.enob, 0.0);
        }
    }

    void nullArguments()
    {
        std::vector<double> spectrum(256, 1.0);
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 512);
        Figures f;
        // A null spectrum is refused with INVALID_PARAMS and leaves SNR at 0; a null window is
        // refused the same way.
        QCOMPARE(numra_calc_spectrum_params(nullptr, 256, 1.0, 100.0, 6, w.ctx, &f.snr, &f.thd, &f.sinad, &f.sfdr, &f.enob),
                 int(NUMRA_ERR_INVALID_PARAMS));
        QCOMPARE(f.snr, 0.0);
        QCOMPARE(numra_calc_spectrum_params(spectrum.data(), 256, 1.0, 100.0, 6, nullptr, &f.snr, &f.thd, &f.sinad, &f.sfdr,
                                            &f.enob),
                 int(NUMRA_ERR_INVALID_PARAMS));
        // Null output pointers are allowed and the call succeeds without writing anything.
        QCOMPARE(numra_calc_spectrum_params(spectrum.data(), 256, 1.0, 100.0, 6, w.ctx, nullptr, nullptr, nullptr, nullptr,
                                            nullptr),
                 0);
    }
};

QTEST_APPLESS_MAIN(TestNumraParams)
#include "tst_numra_params.moc"
