/*
 * Checks numra_find_peak_freq_spectrum, which finds the strongest nine-bin window of a spectrum,
 * or places one at a given frequency, and reports its power-weighted centre frequency and its
 * summed squared bins divided by the window's ENBW. Each case builds a spectrum with the testsig
 * helpers or by hand, plus a Blackman-Harris 4-term WindowHolder whose context goes into the peak
 * call. The one-shot numra_find_peak_freq is compared with the spectrum form. Failing calls must
 * return an error code and leave both outputs untouched.
 */
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

#include "numra.h"
#include "test_signals.h"

using testsig::WindowHolder;

class TestNumraPeak : public QObject
{
    Q_OBJECT

private slots:
    // The spectrum plug-in's path: the power-weighted frequency lands within
    // 0.005 bins of the tone, and the power is the tone's mean square.
    void searchTone_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<double>("amp");
        QTest::newRow("on bin") << 1000 << 100.0 << 1.0;
        QTest::newRow("quarter bin off") << 1000 << 100.25 << 0.3;
        QTest::newRow("half bin off") << 1000 << 100.5 << 2.0;
        QTest::newRow("odd N, off bin") << 999 << 237.37 << 1.0;
        QTest::newRow("near the low end") << 4096 << 12.8 << 1.0;
        QTest::newRow("near the top") << 4096 << 2040.1 << 1.0;
        // With 25 samples the spectrum has 13 bins, so only one window fits: it is centred on bin
        // 8, spans bins 4 to 12, and the tone sits on its centre.
        QTest::newRow("25 samples: bin 8 only window") << 25 << 8.0 << 1.0;
    }
    void searchTone()
    {
        QFETCH(int, n);
        QFETCH(double, cycles);
        QFETCH(double, amp);
        const double dt = 1e-4;
        // Sized to the block because windowedRmsSpectrum applies it to the samples; the peak
        // search also accepts a window of another length, as the 64-point cases below show.
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, n);
        double df = 0.0;
        // df comes back as the bin width, so freq / df below reads the result in bins and compares
        // it with cycles.
        const std::vector<double> spectrum = testsig::windowedRmsSpectrum(testsig::tone(n, cycles, amp, 1.0), dt, w.ctx, &df);
        QVERIFY(!spectrum.empty());
        double freq = 0.0, pwr = 0.0;
        // A negative given frequency, -1.0, selects the search over every window.
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), int(spectrum.size()), df, -1.0, w.ctx, &freq, &pwr), 0);
        QVERIFY2(std::fabs(freq / df - cycles) < 0.005, qPrintable(QString::number(freq / df, 'g', 12)));
        // Relative to amp squared over two, so a tone of amplitude 2 must give a power of 2 within
        // 1e-4.
        QVERIFY2(std::fabs(pwr / (amp * amp / 2.0) - 1.0) < 1e-4, qPrintable(QString::number(pwr, 'g', 12)));

        // The one-shot form works on the peak spectrum: power is amp squared.
        double oneFreq = 0.0, onePwr = 0.0;
        // The one-shot form takes raw samples and dt instead of a spectrum and a window context;
        // its frequency must match the spectrum form's within 1e-9 relative.
        QCOMPARE(numra_find_peak_freq(testsig::tone(n, cycles, amp, 1.0).data(), n, dt, -1.0, &oneFreq, &onePwr), 0);
        QVERIFY(std::fabs(oneFreq - freq) < 1e-9 * freq);
        QVERIFY(std::fabs(onePwr / (amp * amp) - 1.0) < 1e-4);
    }

    // Two tones: the search takes the stronger, a given frequency the other.
    void givenFrequency()
    {
        const int n = 2000;
        const double dt = 1e-3;
        // A weak tone, amplitude 0.1 at 50 cycles, and a strong one, amplitude 1.0 at 700, so the
        // search and the given frequency must land on different windows.
        std::vector<double> x = testsig::tone(n, 50, 0.1);
        testsig::addTone(x, 700.0, 1.0);
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, n);
        double df = 0.0;
        const std::vector<double> spectrum = testsig::windowedRmsSpectrum(x, dt, w.ctx, &df);
        const int bins = int(spectrum.size());
        double freq = 0.0, pwr = 0.0;
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), bins, df, -1.0, w.ctx, &freq, &pwr), 0);
        QVERIFY(std::fabs(freq / df - 700.0) < 1e-9);
        // 50.4 bins rounds to the window centred on bin 50.
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), bins, df, 50.4 * df, w.ctx, &freq, &pwr), 0);
        QVERIFY(std::fabs(freq / df - 50.0) < 1e-9);
        // The RMS power of the weak tone is 0.1 squared over two, 0.005.
        QVERIFY2(std::fabs(pwr / 0.005 - 1.0) < 1e-6, qPrintable(QString::number(pwr, 'g', 17)));
        double only = 0.0;
        // With freq null only the power is written; exactly 50 bins picks the same window as 50.4,
        // so the power must be identical.
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), bins, df, 50 * df, w.ctx, nullptr, &only), 0);
        QCOMPARE(only, pwr);
    }

    // On a flat spectrum the weighted frequency is the window's centre and
    // the power 9 / enbw.
    void windowPlacement_data()
    {
        QTest::addColumn<int>("bins");
        QTest::addColumn<double>("searchBin");
        QTest::addColumn<int>("centre");
        // Every window on a flat spectrum sums to 9, so the search must keep the first, centred on
        // bin 8, the lowest centre it tries.
        QTest::newRow("search: first of equal maxima") << 100 << -1.0 << 8;
        // 13 bins is the fewest that hold a window: centre 8 plus 4 bins reaches bin 12.
        QTest::newRow("search: smallest spectrum") << 13 << -1.0 << 8;
        // A given frequency puts the centre no lower than bin 9 and no higher than bins minus 5,
        // which is 95 for 100 bins; inside that range it rounds to the nearest bin, so 41.5
        // becomes 42.
        QTest::newRow("given: below bin 9") << 100 << 3.0 << 9;
        QTest::newRow("given: rounds to nearest") << 100 << 41.5 << 42;
        QTest::newRow("given: at the last window") << 100 << 95.0 << 95;
        QTest::newRow("given: beyond the end") << 100 << 1e30 << 95;
        // 14 bins is the fewest a given frequency accepts, since centre 9 needs bin 13; noPeak
        // expects 13 to be rejected.
        QTest::newRow("given: smallest spectrum") << 14 << 3.0 << 9;
    }
    void windowPlacement()
    {
        QFETCH(int, bins);
        QFETCH(double, searchBin);
        QFETCH(int, centre);
        const double df = 2.5;
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 64);
        const std::vector<double> flat(bins, 1.0);
        double freq = 0.0, pwr = 0.0;
        // df of 2.5 shows that both the given frequency and the result are in frequency units, not
        // bins.
        QCOMPARE(numra_find_peak_freq_spectrum(flat.data(), bins, df, searchBin * df, w.ctx, &freq, &pwr), 0);
        QVERIFY2(std::fabs(freq - centre * df) < 1e-12, qPrintable(QString::number(freq / df, 'g', 17)));
        // Nine bins of value 1 square and sum to 9, which is then divided by the context's ENBW.
        QVERIFY(std::fabs(pwr - 9.0 / numra_window_context_enbw(w.ctx)) < 1e-12);
    }

    // The search sums only the windows around strong bins: it must find the
    // window that summing every window finds, the first of equal ones, on
    // spectra whose strong bins are few, many, tied, NaN or infinite.
    void searchFindsTheWindowEverySumFinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("tone over noise") << "tone";
        QTest::newRow("two equal tones") << "twins";
        QTest::newRow("bare noise") << "noise";
        QTest::newRow("tone next to a NaN bin") << "nan";
        QTest::newRow("an infinite bin") << "inf";
        QTest::newRow("strong bins below the first window") << "low";
    }
    void searchFindsTheWindowEverySumFinds()
    {
        QFETCH(QString, kind);
        const int bins = 4001;
        // Half width of the nine-bin window that the brute force below sums.
        const int h = 4;
        std::vector<double> a(bins);
        // A fixed linear congruential generator gives repeatable noise between 1e-7 and 1e-4,
        // never zero, so every window has positive power.
        unsigned seed = 12345;
        for (double &v : a) {
            seed = seed * 1103515245u + 12345u;
            v = 1e-4 * ((seed >> 8) % 1000 + 1) / 1000.0;
        }
        if (kind != "noise" && kind != "low") {
            // Two identical tone profiles centred on bins 1200 and 3100, with values 1, 0.5 and
            // 0.2 for k of 0, ±1 and ±2, so their windows tie.
            for (int k = -2; k <= 2; ++k)
                a[size_t(1200 + k)] = a[size_t(3100 + k)] = 1.0 / (1 + k * k);
        }
        // Lowering the centre of the second tone makes the window at 1200 the stronger.
        if (kind == "tone")
            a[3100] = 0.999;
        // Every sum that includes bin 1201 becomes NaN, and NaN never compares greater, so the
        // brute force takes the window at 3100.
        if (kind == "nan")
            a[1201] = std::numeric_limits<double>::quiet_NaN();
        // Every window covering bin 2500 sums to infinity, so the brute force takes the first,
        // centred on 2496, and fw / best becomes inf / inf.
        if (kind == "inf")
            a[2500] = std::numeric_limits<double>::infinity();
        // Bins 1 and 3 lie below bin 4, the lowest bin any window reaches, so their strong values
        // must not steer the search.
        if (kind == "low")
            a[1] = a[3] = 5.0;
        int centre = -1;
        double best = 0;
        // Every centre from 8 to bins minus 5 is summed afresh; the strict comparison keeps the
        // first of equal sums and never takes a NaN sum.
        for (int c = 2 * h; c < bins - h; ++c) {
            double pc = 0;
            for (int j = c - h; j <= c + h; ++j)
                pc += a[size_t(j)] * a[size_t(j)];
            if (pc > best) {
                best = pc;
                centre = c;
            }
        }
        QVERIFY(centre >= 0);
        double fw = 0;
        for (int j = centre - h; j <= centre + h; ++j)
            fw += j * a[size_t(j)] * a[size_t(j)] * 1.0;

        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 64);
        double freq = 0, pwr = 0;
        QCOMPARE(numra_find_peak_freq_spectrum(a.data(), bins, 1.0, -1.0, w.ctx, &freq, &pwr), 0);
        QCOMPARE(pwr, best / numra_window_context_enbw(w.ctx));
        // Only the infinite-bin case makes this ratio NaN and skips the frequency check.
        if (std::isfinite(fw / best))
            QCOMPARE(freq, fw / best);
    }

    void noPeak_data()
    {
        QTest::addColumn<int>("bins");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("search");
        QTest::addColumn<int>("result");
        // No window of an all-zero spectrum has positive power, so there is no peak.
        QTest::newRow("all zero") << 513 << 0.0 << -1.0 << int(NUMRA_ERR_INTERNAL_CALC);
        // Twelve bins cannot hold a window centred on bin 8.
        QTest::newRow("12 bins: no window fits") << 12 << 1.0 << -1.0 << int(NUMRA_ERR_INTERNAL_CALC);
        // With a given frequency, too few bins is an argument error rather than a failed search.
        QTest::newRow("given frequency, 13 bins") << 13 << 1.0 << 10.0 << int(NUMRA_ERR_INVALID_PARAMS);
        QTest::newRow("given frequency, no bins") << 0 << 1.0 << 10.0 << int(NUMRA_ERR_INVALID_PARAMS);
    }
    void noPeak()
    {
        QFETCH(int, bins);
        QFETCH(double, value);
        QFETCH(double, search);
        QFETCH(int, result);
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 64);
        // Exactly the spectrum's bins, so a stray read shows under a checker.
        std::vector<double> spectrum(bins, value);
        // Sentinel values that every failing call must leave in place.
        double freq = 123.0, pwr = 456.0;
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), bins, 1.0, search, w.ctx, &freq, &pwr), result);
        QCOMPARE(freq, 123.0);
        QCOMPARE(pwr, 456.0);
    }

    void invalidArguments()
    {
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 64);
        std::vector<double> spectrum(33, 1.0);
        double f = 0.0, p = 0.0;
        const int bad = NUMRA_ERR_INVALID_PARAMS;
        // Each call breaks one argument of an otherwise valid call: a null spectrum, a null window
        // context, both outputs null, or a bin width that is zero, negative or NaN.
        QCOMPARE(numra_find_peak_freq_spectrum(nullptr, 33, 1.0, -1.0, w.ctx, &f, &p), bad);
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), 33, 1.0, -1.0, nullptr, &f, &p), bad);
        QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), 33, 1.0, -1.0, w.ctx, nullptr, nullptr), bad);
        for (double df : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
            QCOMPARE(numra_find_peak_freq_spectrum(spectrum.data(), 33, df, -1.0, w.ctx, &f, &p), bad);
        // The one-shot form rejects null samples, zero samples and a zero sample interval.
        QCOMPARE(numra_find_peak_freq(nullptr, 64, 1e-3, -1.0, &f, &p), bad);
        QCOMPARE(numra_find_peak_freq(spectrum.data(), 0, 1e-3, -1.0, &f, &p), bad);
        QCOMPARE(numra_find_peak_freq(spectrum.data(), 33, 0.0, -1.0, &f, &p), bad);
    }
};

// Runs the slots without creating a Qt application object.
QTEST_APPLESS_MAIN(TestNumraPeak)
#include "tst_numra_peak.moc"
