/*
 * Tests the output signal generators by checking the points they produce. Each test builds a
 * signal and calls setRealParams with the signal frequency and the generation frequency. It then
 * calls signalGenInit and reads points one at a time with signalGenNextPoint, comparing them
 * against hand-worked values. Data-driven rows cover duty-cycle rounding and parameter validity.
 * Other tests check type names, minimum point counts and whether a period must span a whole number
 * of points.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalPulse.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"

using namespace KvMeas;

// Lets a QSharedPointer<OutSignal> be a column type in the paramsValidity data table.
Q_DECLARE_METATYPE(QSharedPointer<KvMeas::OutSignal>)

namespace {

// Reads the next n points in order; the generator keeps its position, so a second call continues
// where the first stopped.
QVector<double> points(DacSignal &sig, int n)
{
    QVector<double> res;
    for (int i = 0; i < n; ++i)
        res.append(sig.signalGenNextPoint());
    return res;
}

void compareValues(const QVector<double> &got, const QVector<double> &expected)
{
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        // An absolute tolerance of 1e-12 absorbs rounding from the sine and ramp arithmetic; QFAIL
        // leaves only this helper, but the test is still marked failed.
        if (std::fabs(got.at(i) - expected.at(i)) > 1e-12)
            QFAIL(qPrintable(QStringLiteral("point %1: %2 instead of %3").arg(i).arg(got.at(i)).arg(expected.at(i))));
    }
}

const double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestOutSignals : public QObject {
    Q_OBJECT
private slots:
    void sineStartsAtPhaseAndRestarts()
    {
        // 250 Hz generated at 1000 Hz gives 4 points per period; with phase pi/2 the points are
        // sin(pi/2), sin(pi), sin(3pi/2), sin(2pi), that is 1, 0, -1, 0.
        DacSignalSin sin(1, 0, 250, M_PI / 2, true);
        sin.setRealParams(250, 1000);
        sin.signalGenInit();
        compareValues(points(sin, 4), {1, 0, -1, 0});
        points(sin, 3);
        // Three points past the first period the generator sits mid-period; a new init must return
        // to the start phase, so the next point is 1 again.
        sin.signalGenInit();
        compareValues(points(sin, 2), {1, 0});
    }

    void pulseDutyCycle_data()
    {
        QTest::addColumn<double>("duty");
        QTest::addColumn<int>("pulsePoints");
        // 100 Hz at 1000 Hz gives 10 points per period; a 0.25 duty gives 2.5 points, which
        // becomes 3 high points, and a duty of 1.7 is capped at the full 10.
        QTest::newRow("quarter: 2.5 rounds up") << 0.25 << 3;
        QTest::newRow("zero: pause only") << 0.0 << 0;
        QTest::newRow("one: pulse only") << 1.0 << 10;
        QTest::newRow("above one is bounded") << 1.7 << 10;
    }

    void pulseDutyCycle()
    {
        QFETCH(double, duty);
        QFETCH(int, pulsePoints);
        // The high level is 5 and the low level is -2, as the expected values show; two periods
        // are checked so the pattern must repeat.
        DacSignalPulse pulse(5, -2, 100, duty);
        pulse.setRealParams(100, 1000);
        pulse.signalGenInit();
        QVector<double> expected;
        for (int period = 0; period < 2; ++period) {
            for (int i = 0; i < 10; ++i)
                expected.append(i < pulsePoints ? 5 : -2);
        }
        compareValues(points(pulse, 20), expected);
    }

    void rampPeriods()
    {
        // 200 Hz at 1000 Hz gives 5 points per period, stepping (1 - -1) / 4 = 0.5 from -1 to 1,
        // after which the sixth point wraps back to -1.
        DacSignalRamp ramp(-1, 1, 200);
        ramp.setRealParams(200, 1000);
        ramp.signalGenInit();
        compareValues(points(ramp, 6), {-1, -0.5, 0, 0.5, 1, -1});

        // 500 Hz gives 2 points per period, so the ramp alternates between its two ends.
        DacSignalRamp two(3, 7, 500);
        two.setRealParams(500, 1000);
        two.signalGenInit();
        compareValues(points(two, 4), {3, 7, 3, 7});
    }

    void rampBelowTwoPointsStaysFinite()
    {
        // One point per period would divide by zero; the period is kept at two.
        DacSignalRamp ramp(0, 1, 1000);
        ramp.setRealParams(1000, 1000);
        ramp.signalGenInit();
        // With the period held at two points, the ramp alternates between its two ends.
        compareValues(points(ramp, 3), {0, 1, 0});
    }

    void digitalPulse()
    {
        // 250 Hz at 1000 Hz gives 4 points per period, and a 0.5 duty makes 2 of them high (1) and
        // 2 low (0).
        DigSignalPulse pulse(250, 0.5);
        pulse.setRealParams(250, 1000);
        pulse.signalGenInit();
        QList<quint32> got;
        for (int i = 0; i < 6; ++i)
            got.append(pulse.signalGenNextPoint());
        QCOMPARE(got, (QList<quint32>{1, 1, 0, 0, 1, 1}));
    }

    void constantAndKinds()
    {
        DacSignalConst c(2.5);
        // A constant has no frequency of its own, needs one point, and counts as period-strict.
        QCOMPARE(c.signalFreq(), OutSignal::unspecifiedFreq());
        QCOMPARE(c.minPoints(), 1u);
        QVERIFY(c.periodStrictPoints());
        c.signalGenInit();
        compareValues(points(c, 2), {2.5, 2.5});

        DacSignalSin sin(1, 0, 10, 0, false);
        QCOMPARE(sin.typeName(), QString("DacSignalSin"));
        QCOMPARE(sin.minPoints(), 2u);
        // The last DacSignalSin argument selects strictness: false here, true in the other tests.
        QVERIFY(!sin.periodStrictPoints());
        QVERIFY(DacSignalPulse(1, 0, 10, 0.5).periodStrictPoints());
        QCOMPARE(DacSignalRamp(0, 1, 10).minPoints(), 2u);
    }

    void paramsValidity_data()
    {
        QTest::addColumn<QSharedPointer<OutSignal>>("signal");
        QTest::addColumn<bool>("valid");
        // Wraps each raw pointer in a QSharedPointer so the data table owns the signal.
        auto row = [](const char *name, OutSignal *sig, bool valid) {
            QTest::newRow(name) << QSharedPointer<OutSignal>(sig) << valid;
        };
        row("sine 50 Hz", new DacSignalSin(1, 0, 50, 0, true), true);
        // A zero, negative or NaN frequency and an infinite amplitude must all be reported as
        // invalid.
        row("sine 0 Hz", new DacSignalSin(1, 0, 0, 0, true), false);
        row("sine -1 Hz", new DacSignalSin(1, 0, -1, 0, true), false);
        row("sine NaN Hz", new DacSignalSin(1, 0, notANumber, 0, true), false);
        row("sine infinite amplitude", new DacSignalSin(infinity, 0, 50, 0, true), false);
        row("constant", new DacSignalConst(1), true);
        row("constant NaN", new DacSignalConst(notANumber), false);
        row("pulse 0 Hz", new DacSignalPulse(1, 0, 0, 0.5), false);
        row("ramp infinite Hz", new DacSignalRamp(0, 1, infinity), false);
        row("digital pulse -3 Hz", new DigSignalPulse(-3, 0.5), false);
        row("digital pulse 10 Hz", new DigSignalPulse(10, 0.5), true);
    }

    void paramsValidity()
    {
        QFETCH(QSharedPointer<OutSignal>, signal);
        QFETCH(bool, valid);
        QCOMPARE(signal->signalParamsValid(), valid);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestOutSignals)
#include "tst_OutSignals.moc"
