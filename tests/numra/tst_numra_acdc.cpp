#include <QtTest>

#include <cmath>
#include <vector>

#include "numra.h"
#include "test_signals.h"

using testsig::WindowHolder;

class TestNumraAcdc : public QObject
{
    Q_OBJECT

private slots:
    // From 4 whole cycles up, the 4-term window's weights cancel a sine in
    // the mean and a sine's square in the RMS, so DC is the offset and AC is
    // amp / sqrt 2 exactly; a constant has no AC.
    void blackmanHarris_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("cycles");
        QTest::addColumn<double>("amp");
        QTest::addColumn<double>("offset");
        QTest::newRow("constant, even N") << 1000 << 0 << 0.0 << 2.5;
        QTest::newRow("constant, odd N") << 999 << 0 << 0.0 << 2.5;
        QTest::newRow("sine") << 1000 << 37 << 1.5 << 0.0;
        QTest::newRow("sine with offset") << 1000 << 37 << 1.5 << 0.75;
        QTest::newRow("sine with offset, odd N") << 625 << 4 << 0.2 << -3.0;
        QTest::newRow("sine with large offset") << 4096 << 301 << 0.001 << 10.0;
    }
    void blackmanHarris()
    {
        QFETCH(int, n);
        QFETCH(int, cycles);
        QFETCH(double, amp);
        QFETCH(double, offset);
        const std::vector<double> x = testsig::tone(n, cycles, amp, 0.4, offset);
        double dc = -1.0, ac = -1.0;
        QCOMPARE(numra_acdc_estimation(x.data(), n, &dc, &ac), 0);
        const double tol = 1e-12 * std::max(1.0, std::fabs(offset));
        QVERIFY2(std::fabs(dc - offset) < tol, qPrintable(QString::number(dc, 'g', 17)));
        QVERIFY2(std::fabs(ac - amp / std::sqrt(2.0)) < tol, qPrintable(QString::number(ac, 'g', 17)));

        // The offset does not reach AC.
        const std::vector<double> bare = testsig::tone(n, cycles, amp, 0.4);
        double bareAc = -1.0;
        QCOMPARE(numra_acdc_estimation(bare.data(), n, nullptr, &bareAc), 0);
        QVERIFY(std::fabs(bareAc - ac) < tol);
    }

    // With a rectangle window DC is the plain mean and AC the plain RMS
    // around it, whatever the signal.
    void rectangleIsMeanAndRms()
    {
        const std::vector<double> x{0.3, -1.2, 4.0, 2.2, 0.0, -0.7, 1.1};
        const int n = int(x.size());
        double mean = 0.0;
        for (double v : x)
            mean += v;
        mean /= n;
        double var = 0.0;
        for (double v : x)
            var += (v - mean) * (v - mean);
        const double rms = std::sqrt(var / n);

        WindowHolder w(NUMRA_WINTYPE_RECTANGLE, n);
        std::vector<double> tmp(n);
        double dc = 0.0, ac = 0.0;
        QCOMPARE(numra_acdc_estimation_with_window(x.data(), w.ctx, tmp.data(), &dc, &ac), 0);
        QVERIFY(std::fabs(dc - mean) < 1e-15);
        QVERIFY(std::fabs(ac - rms) < 1e-15);
    }

    void invalidArguments()
    {
        WindowHolder w(NUMRA_WINTYPE_BH_4TERM, 8);
        std::vector<double> x(8, 1.0), tmp(8);
        double dc = 7.0, ac = 7.0;
        QCOMPARE(numra_acdc_estimation_with_window(nullptr, w.ctx, tmp.data(), &dc, &ac), int(NUMRA_ERR_INVALID_PARAMS));
        QCOMPARE(numra_acdc_estimation_with_window(x.data(), nullptr, tmp.data(), &dc, &ac), int(NUMRA_ERR_INVALID_PARAMS));
        QCOMPARE(numra_acdc_estimation_with_window(x.data(), w.ctx, nullptr, &dc, &ac), int(NUMRA_ERR_INVALID_PARAMS));
        // AC needs the samples after the mean was taken from the buffer.
        QCOMPARE(numra_acdc_estimation_with_window(x.data(), w.ctx, x.data(), &dc, &ac), int(NUMRA_ERR_INVALID_PARAMS));
        QCOMPARE(numra_acdc_estimation(nullptr, 8, &dc, &ac), int(NUMRA_ERR_INVALID_PARAMS));
        QCOMPARE(numra_acdc_estimation(x.data(), 0, &dc, &ac), int(NUMRA_ERR_INVALID_PARAMS));
        QCOMPARE(dc, 7.0);
        QCOMPARE(ac, 7.0);
    }
};

QTEST_APPLESS_MAIN(TestNumraAcdc)
#include "tst_numra_acdc.moc"
