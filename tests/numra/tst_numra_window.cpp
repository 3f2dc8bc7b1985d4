/*
 * Checks the numra window API: creating a context with an unsupported type, an empty or negative
 * size, or a one-point Hanning window gives no context. For valid windows, the gains and ENBW a
 * context reports must match closed forms built from each cosine-sum window's coefficients. The
 * coefficients of small periodic windows must be exact, and the plain apply must give the same
 * result whether it writes to a separate buffer or in place. The scaled apply must keep a tone's
 * amplitude in the spectrum. Most tests build a context through WindowHolder and read it through
 * accessor calls or directly through the params and coefs fields. Exact forms use tolerances of
 * 1e-12 to 1e-15; rounded figures use looser ones.
 */
#include <QtTest>

#include <cmath>
#include <vector>

#include "numra.h"
#include "test_signals.h"

using testsig::WindowHolder;

// Lets std::vector<double> be a QTest data column, which the rows of enbwLargeN and coefficients
// need.
Q_DECLARE_METATYPE(std::vector<double>)

// ENBW of a periodic cosine-sum window a0 - a1 cos + a2 cos 2a ... for n well
// above twice the number of terms: (a0^2 + sum(ak^2) / 2) / a0^2.
static double cosineSumEnbw(const std::vector<double> &a)
{
    // Sums a0^2 and half of each later ak^2, then divides by a0^2. For Hanning {0.5, 0.5}: 0.25 +
    // 0.125 = 0.375, and 0.375 / 0.25 = 1.5. The vector must be non-empty and a0 must not be zero.
    double s = a[0] * a[0];
    for (size_t k = 1; k < a.size(); ++k)
        s += a[k] * a[k] / 2.0;
    return s / (a[0] * a[0]);
}

class TestNumraWindow : public QObject
{
    Q_OBJECT

private slots:
    void noWindow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        // Type codes outside the supported set, each at size 64, which valid types accept, so only
        // the type can cause the refusal.
        for (int t : {3, 4, 5, 6, 9, -1, 1000})
            QTest::addRow("type %d", t) << t << 64;
        QTest::newRow("no points") << int(NUMRA_WINTYPE_RECTANGLE) << 0;
        QTest::newRow("negative size") << int(NUMRA_WINTYPE_BH_4TERM) << -5;
        // Its single coefficient is 0: no gain can be compensated.
        QTest::newRow("1-point Hanning") << int(NUMRA_WINTYPE_HANNING) << 1;
    }
    void noWindow()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        t_numra_window_context ctx = numra_window_context_create(type, nullptr, size);
        QVERIFY(ctx == nullptr);
        // Destroying the null context is part of the check, so destroy must accept null.
        numra_window_context_destroy(ctx);
    }

    void blackmanHarris1000()
    {
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 1000);
        QVERIFY(w.ctx);
        QCOMPARE(numra_window_context_win_size(w.ctx), 1000);
        // The coherent gain is reported as the square of the first coefficient, 0.35875^2, and
        // params keeps its root.
        QVERIFY(std::fabs(w.ctx->params.coherent_gain_sqrt - 0.35875) < 1e-12);
        QVERIFY(std::fabs(numra_window_context_coherent_gain(w.ctx) - 0.35875 * 0.35875) < 1e-12);
        // At n = 1000 the ENBW must be within 5e-6 of 2.00435.
        QVERIFY(std::fabs(numra_window_context_enbw(w.ctx) - 2.00435) < 5e-6);
        QCOMPARE(w.ctx->params.freq_span, 9);
    }

    void enbwLargeN_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<std::vector<double>>("terms");
        QTest::addColumn<double>("rounded");
        QTest::addColumn<double>("roundedTol");
        QTest::newRow("rectangle") << int(NUMRA_WINTYPE_RECTANGLE) << std::vector<double>{1.0} << 1.0 << 1e-12;
        QTest::newRow("Hanning") << int(NUMRA_WINTYPE_HANNING) << std::vector<double>{0.5, 0.5} << 1.5 << 1e-12;
        QTest::newRow("Hamming") << int(NUMRA_WINTYPE_HAMMING) << std::vector<double>{0.54, 0.46}
                                 << 1.3628 << 5e-5;
        QTest::newRow("BH 4-term") << int(NUMRA_WINTYPE_BH_4TERM)
                                   << std::vector<double>{0.35875, 0.48829, 0.14128, 0.01168} << 2.0044
                                   << 5e-5;
        QTest::newRow("BH 7-term") << int(NUMRA_WINTYPE_BH_7TERM)
                                   << std::vector<double>{0.27105140069342415, 0.43329793923448606,
                                                          0.21812299954311062, 0.0659254463880309,
                                                          0.010811742098372268, 0.0007765848252250934,
                                                          0.000013887217350903198}
                                   << 2.6319 << 5e-5;
    }
    void enbwLargeN()
    {
        QFETCH(int, type);
        QFETCH(std::vector<double>, terms);
        QFETCH(double, rounded);
        QFETCH(double, roundedTol);
        // One even and one odd size, both far above twice the term count, where the closed form
        // holds to 1e-12.
        for (int n : {4096, 10001}) {
            WindowHolder w(type, n);
            QVERIFY(w.ctx);
            const double enbw = numra_window_context_enbw(w.ctx);
            QVERIFY2(std::fabs(enbw - cosineSumEnbw(terms)) < 1e-12, qPrintable(QString::number(enbw, 'g', 17)));
            // Also checks against the rounded figure. For Hamming: (0.2916 + 0.2116 / 2) / 0.2916
            // = 1.36283, which is within 5e-5 of 1.3628.
            QVERIFY(std::fabs(enbw - rounded) < roundedTol);
            QVERIFY(std::fabs(w.ctx->params.coherent_gain_sqrt - terms[0]) < 1e-12);
            // Inherent gain must equal the ENBW times the coherent gain a0^2.
            QVERIFY(std::fabs(numra_window_context_inherent_gain(w.ctx) - enbw * terms[0] * terms[0]) < 1e-12);
        }
    }

    // Periodic windows: point n/2 is the peak, point 0 the bottom.
    void coefficients_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<std::vector<double>>("expected");
        QTest::newRow("rectangle") << int(NUMRA_WINTYPE_RECTANGLE) << std::vector<double>{1, 1, 1, 1};
        // At n = 4, Hanning 0.5 - 0.5 cos(k*pi/2) gives 0, 0.5, 1, 0.5. Hamming uses 0.54 and 0.46
        // instead, so its bottom is 0.54 - 0.46 = 0.08.
        QTest::newRow("Hanning") << int(NUMRA_WINTYPE_HANNING) << std::vector<double>{0, 0.5, 1, 0.5};
        QTest::newRow("Hamming") << int(NUMRA_WINTYPE_HAMMING) << std::vector<double>{0.08, 0.54, 1, 0.54};
        // Point k sits at angle k*pi/2. Point 0 gives a0 - a1 + a2 - a3 = 0.00006. At point 1 the
        // odd cosines vanish and cos pi = -1, leaving a0 - a2. Point 2 sums all four terms to 1.0.
        QTest::newRow("BH 4-term") << int(NUMRA_WINTYPE_BH_4TERM)
                                   << std::vector<double>{0.00006, 0.35875 - 0.14128, 1.0, 0.35875 - 0.14128};
    }
    void coefficients()
    {
        QFETCH(int, type);
        QFETCH(std::vector<double>, expected);
        WindowHolder w(type, int(expected.size()));
        QVERIFY(w.ctx);
        for (size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(std::fabs(w.ctx->coefs[i] - expected[i]) < 1e-15, qPrintable(QString::number(i)));

        const std::vector<double> src{2.0, -1.0, 0.5, 4.0};
        std::vector<double> res(4), inPlace = src;
        QCOMPARE(numra_window_apply(src.data(), w.ctx, res.data()), 0);
        // The output may alias the input: applying in place must give the same products as writing
        // to the separate buffer.
        numra_window_apply(inPlace.data(), w.ctx, inPlace.data());
        for (size_t i = 0; i < 4; ++i) {
            // Each output is exactly the coefficient times the input, so the comparison is exact.
            QCOMPARE(res[i], w.ctx->coefs[i] * src[i]);
            QCOMPARE(inPlace[i], res[i]);
        }
    }

    void scaledWindowKeepsAmplitude_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("bin");
        QTest::newRow("BH 4-term, even") << int(NUMRA_WINTYPE_BH_4TERM) << 1000 << 50;
        // An odd size, so the amplitude check does not depend on n being even.
        QTest::newRow("BH 4-term, odd") << int(NUMRA_WINTYPE_BH_4TERM) << 999 << 123;
        QTest::newRow("BH 7-term") << int(NUMRA_WINTYPE_BH_7TERM) << 2048 << 300;
        QTest::newRow("Hanning") << int(NUMRA_WINTYPE_HANNING) << 1000 << 10;
    }
    void scaledWindowKeepsAmplitude()
    {
        QFETCH(int, type);
        QFETCH(int, n);
        QFETCH(int, bin);
        const double a = 1.75;
        WindowHolder w(type, n);
        // A tone of amplitude 1.75 at bin `bin`.
        std::vector<double> x = testsig::tone(n, bin, a, 0.3);
        // Scaled apply, done in place; the check below requires the windowed peak to read back the
        // tone's amplitude to within 1e-12.
        QCOMPARE(numra_window_apply_scaled(x.data(), w.ctx, x.data()), 0);
        // One amplitude per bin from 0 to n/2: 501 values for n = 1000, and 500 for n = 999.
        std::vector<double> amp(n / 2 + 1);
        QCOMPARE(numra_amp_pha_spectrum_peak(x.data(), n, 1e-3, 0, amp.data(), nullptr, nullptr), 0);
        QVERIFY2(std::fabs(amp[bin] - a) < 1e-12, qPrintable(QString::number(amp[bin], 'g', 17)));
    }
};

QTEST_APPLESS_MAIN(TestNumraWindow)
#include "tst_numra_window.moc"
