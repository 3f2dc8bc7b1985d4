/*
 * Tests the cycle output mode on a FakeOutDevice generating 1e6 points per second. For each signal
 * set it checks the cycle length the mode chooses and the real frequency each signal then reports.
 * It also checks the errors for a zero frequency and for a cycle larger than maxCycle, and the
 * exact interleaved block loaded through the device's load, send, flush and finish calls. Finally
 * it checks the rational approximation the cycle length rests on, including its behaviour on NaN,
 * infinite and extreme inputs.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "FakeOutDevice.h"
#include "StdErrors.h"
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalPulse.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/OutRamSignalGenerator.h"
#include "ifaces/out/SyncModes/DevOutSyncModeImplCycle.h"

using namespace KvMeas;

// Registered as a metatype so the list can be a QTest data column read with QFETCH.
typedef QList<QSharedPointer<DacSignal>> DacList;
Q_DECLARE_METATYPE(DacList)

namespace {

QSharedPointer<OutRamSignalGenerator> generator(const DacList &sigs)
{
    // Signal i goes to DAC channel i, and the two empty lists give no digital output.
    QList<int> channels;
    for (int i = 0; i < sigs.size(); ++i)
        channels.append(i);
    return QSharedPointer<OutRamSignalGenerator>(new OutRamSignalGenerator(sigs, channels, {}, {}));
}

QSharedPointer<DacSignal> sine(double f, bool strict)
{
    // Only the frequency and the strict flag vary between the test signals.
    return QSharedPointer<DacSignal>(new DacSignalSin(1, 0, f, 0, strict));
}

QSharedPointer<DacSignal> ramp(double f)
{
    return QSharedPointer<DacSignal>(new DacSignalRamp(0, 1, f));
}

} // namespace

class TestCycleMode : public QObject {
    Q_OBJECT
private slots:
    void cycleLengths_data()
    {
        QTest::addColumn<DacList>("signals_");
        QTest::addColumn<qulonglong>("maxSize");
        QTest::addColumn<qulonglong>("length");
        QTest::addColumn<QList<double>>("realFreqs");
        // At F = 1e6 a 1 kHz sine needs F/f = 1000 points, and a 1 kHz and 3 kHz pair shares that
        // 1000-point cycle within the 3145728 limit.
        const double F = 1e6;
        QTest::newRow("sine 1 kHz") << DacList{sine(1e3, false)} << 0ull << 1000ull << QList<double>{1e3};
        QTest::newRow("sines 1 and 3 kHz") << DacList{sine(1e3, false), sine(3e3, false)} << 3145728ull << 1000ull
                                           << QList<double>{1e3, 3e3};
        QTest::newRow("ramp 300 kHz: 3 periods and a point") << DacList{ramp(300e3)} << 0ull << 10ull
                                                             << QList<double>{F / 3};
        // F/f = 2.2 = 11/5 gives an 11-point cycle. A period below 2 points is raised to 2, so the
        // real frequency becomes F/2.
        QTest::newRow("ramp F/2.2: raised to 2 points") << DacList{ramp(F / 2.2)} << 0ull << 11ull
                                                        << QList<double>{F / 2};
        // F/1234.5 is not a whole number. The 2,000,000-point cycle holds 2000 periods of 1 kHz
        // and 2469 of the second sine, whose real frequency 2469 * F / 2e6 equals the requested
        // 1234.5 Hz.
        QTest::newRow("non-strict sine fitted to the cycle")
                << DacList{sine(1e3, false), sine(1234.5, false)} << 0ull << 2000000ull
                << QList<double>{1e3, 2469 * F / 2000000};
        // A constant fits in one point and reports a real frequency of -1.
        QTest::newRow("constant alone") << DacList{QSharedPointer<DacSignal>(new DacSignalConst(1))} << 5ull << 1ull
                                        << QList<double>{-1};
        // 900 kHz is above F/2, so the pulse is held to a 2-point period at F/2.
        QTest::newRow("pulse above its limit") << DacList{QSharedPointer<DacSignal>(new DacSignalPulse(1, 0, 900e3, 0.5))}
                                               << 0ull << 2ull << QList<double>{F / 2};
    }

    void cycleLengths()
    {
        QFETCH(DacList, signals_);
        QFETCH(qulonglong, maxSize);
        QFETCH(qulonglong, length);
        QFETCH(QList<double>, realFreqs);
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::CycleOnly);
        dev.cfg()->genFreq = 1e6;
        dev.maxCycle = maxSize;
        DevOutSyncModeImplCycle mode(&dev, &dev);
        QVERIFY(mode.outSyncModeImplSigSet(generator(signals_)).isSuccess());
        // Frequencies are read back from the signal objects themselves, which the mode updates
        // when it sets the cycle.
        QCOMPARE(qulonglong(mode.cycleSize()), length);
        for (int i = 0; i < signals_.size(); ++i) {
            QCOMPARE(signals_.at(i)->signalRealFreq(), realFreqs.at(i));
            QCOMPARE(signals_.at(i)->signalGenFreq(), 1e6);
        }
    }

    void tooManyPoints()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::CycleOnly);
        dev.cfg()->genFreq = 1e6;
        DevOutSyncModeImplCycle mode(&dev, &dev);
        QVERIFY(mode.outSyncModeImplSigSet(generator({sine(1e5, false)})).isSuccess());
        QCOMPARE(mode.cycleSize(), size_t(10));

        dev.cfg()->genFreq = 0;
        QCOMPARE(mode.outSyncModeImplSigSet(generator({sine(1e3, false)})), StdErrors::OutGenFreqInvalid());
        dev.cfg()->genFreq = 1e6;

        // One point short of the 1000 a 1 kHz sine needs, so the set fails and the earlier
        // 10-point cycle stays in place.
        dev.maxCycle = 999;
        const Error err = mode.outSyncModeImplSigSet(generator({sine(1e3, false)}));
        QCOMPARE(err, StdErrors::OutSignalPointCount());
        QCOMPARE(err.msg(), QString("Output signal requires too many points"));
        QCOMPARE(mode.cycleSize(), size_t(10));

        // Through the device: prepare fails and nothing is loaded.
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        dev.cfg()->outSyncDacChEnable(0, true);
        dev.outSyncDacSetGenSignal(0, sine(1e3, true));
        QCOMPARE(dev.outSyncGenPrepare(), StdErrors::OutSignalPointCount());
        // An empty log shows the failure comes before cycleLoadStart, so nothing was loaded.
        QVERIFY(dev.calls().isEmpty());
    }

    void cycleLoad()
    {
        FakeOutTypeInfo type;
        type.presetSupport = false;
        FakeOutDevice dev(&type, FakeOutDevice::CycleOnly);
        dev.cfg()->genFreq = 1e6;
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        dev.cfg()->outSyncDacChEnable(0, true);
        dev.outSyncDacSetGenSignal(0, ramp(300e3));
        dev.cfg()->outSyncDacChEnable(1, true);
        dev.outSyncDacSetGenSignal(1, QSharedPointer<DacSignal>(new DacSignalConst(2)));
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        // One send of 20 values (10 points times 2 channels), then a flush with a zero timeout.
        QCOMPARE(dev.calls(),
                 (QStringList{"cycleLoadStart 2 10", "send 20 0 0 0", "flush 0", "cycleLoadFinish"}));
        // Channels interleave point by point: even entries are the ramp stepping 0, 0.5, 1, and
        // odd entries are the constant 2.
        const QVector<double> expected{0, 2, 0.5, 2, 1, 2, 0, 2, 0.5, 2, 1, 2, 0, 2, 0.5, 2, 1, 2, 0, 2};
        QCOMPARE(dev.blocks().at(0).dac, expected);

        // A reload holds the same cycle.
        QCOMPARE(dev.modes.at(0)->outSyncModeImplSigUpdate(), Error::Success());
        QCOMPARE(dev.blocks().at(1).dac, expected);

        // With flush failing, prepare returns that error and the last log entry is not
        // cycleLoadFinish, so finish was never reached.
        const Error err(-1, "flush failed", Error::ERRTYPE_USER);
        dev.setErrorFor("flush", err);
        QCOMPARE(dev.outSyncGenPrepare(), err);
        QVERIFY(!dev.calls().endsWith("cycleLoadFinish"));
    }

    void ratApprox_data()
    {
        QTest::addColumn<double>("val");
        QTest::addColumn<qlonglong>("maxD");
        QTest::addColumn<int>("result");
        QTest::addColumn<qlonglong>("num");
        QTest::addColumn<qlonglong>("den");
        QTest::newRow("0.5") << 0.5 << 1000ll << 1 << 1ll << 2ll;
        QTest::newRow("2.5") << 2.5 << 1000ll << 1 << 5ll << 2ll;
        QTest::newRow("1/3") << 1.0 / 3 << 1000ll << 1 << 1ll << 3ll;
        QTest::newRow("0.3") << 0.3 << 1000ll << 1 << 3ll << 10ll;
        QTest::newRow("5/11") << 5.0 / 11 << 1000ll << 1 << 5ll << 11ll;
        QTest::newRow("integer") << 3.0 << 1ll << 1 << 3ll << 1ll;
        QTest::newRow("negative") << -0.75 << 1000ll << 1 << -3ll << 4ll;
        // 0.001 needs a denominator of 1000. With only 999 allowed, the call returns 0 and keeps
        // the last fraction it found, 0/1.
        QTest::newRow("denominator bound keeps the last fraction") << 0.001 << 999ll << 0 << 0ll << 1ll;
        // 22/7 is the best fraction within the bound but not close enough, so the call returns 0
        // while still writing the fraction.
        QTest::newRow("pi within 100") << M_PI << 100ll << 0 << 22ll << 7ll;
        // Non-finite inputs return 0 with the fraction 0/1.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 1000ll << 0 << 0ll << 1ll;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 1000ll << 0 << 0ll << 1ll;
        QTest::newRow("zero") << 0.0 << 1000ll << 1 << 0ll << 1ll;
    }

    void ratApprox()
    {
        QFETCH(double, val);
        QFETCH(qlonglong, maxD);
        QFETCH(int, result);
        QFETCH(qlonglong, num);
        QFETCH(qlonglong, den);
        // Both outputs start at 77, so every row checks that n and d are written even when the
        // call returns 0.
        qint64 n = 77;
        qint64 d = 77;
        QCOMPARE(DevOutSyncModeImplCycle::rat_approx(val, &n, &d, maxD, 1e-6), result);
        QCOMPARE(qlonglong(n), num);
        QCOMPARE(qlonglong(d), den);
    }

    void ratApproxStaysBoundedOnHardValues()
    {
        // Extreme magnitudes, an irrational value and values near the 32-bit bound. Only the
        // denominator's range is checked, not the return value.
        const double vals[] = {1e300, -1e300, 1e-300, std::sqrt(2.0), 4294967295.5, 1.0 / 4294967291.0};
        for (double val : vals) {
            qint64 n = 0;
            qint64 d = 0;
            DevOutSyncModeImplCycle::rat_approx(val, &n, &d, 4294967295ll, 1e-6);
            QVERIFY(d >= 1 && d <= 4294967295ll);
        }
    }
};

// No GUI is needed, so a core application runs the tests.
QTEST_GUILESS_MAIN(TestCycleMode)
#include "tst_CycleMode.moc"
