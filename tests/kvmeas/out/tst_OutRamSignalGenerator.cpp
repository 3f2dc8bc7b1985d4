/*
 * Checks OutRamSignalGenerator, which turns DAC signals and digital-line signals into interleaved
 * sample blocks. The constructor takes the DAC signals, their channels, the digital signals and
 * their lines. genSignalsInit restarts the signals, and each genNextData call continues from where
 * the last one stopped.
 */
#include <QtTest>

#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "ifaces/out/OutRamSignalGenerator.h"
#include "StdErrors.h"

using namespace KvMeas;

namespace {

// The frequency 1000/pointsPerPeriod, combined with the second argument 1000, makes one period
// span pointsPerPeriod points. For example, ramp(0, 4, 5) yields 0, 1, 2, 3, 4 and then repeats.
QSharedPointer<DacSignal> ramp(double from, double to, int pointsPerPeriod)
{
    QSharedPointer<DacSignal> sig(new DacSignalRamp(from, to, 1000.0 / pointsPerPeriod));
    sig->setRealParams(1000.0 / pointsPerPeriod, 1000);
    return sig;
}

// Uses the same timing with duty 0.5, so digPulse(4) is high for two points and then low for two.
QSharedPointer<DigSignal> digPulse(int pointsPerPeriod)
{
    QSharedPointer<DigSignal> sig(new DigSignalPulse(1000.0 / pointsPerPeriod, 0.5));
    sig->setRealParams(1000.0 / pointsPerPeriod, 1000);
    return sig;
}

} // namespace

class TestOutRamSignalGenerator : public QObject {
    Q_OBJECT
private slots:
    void interleavesDacSignalsPointByPoint()
    {
        OutRamSignalGenerator gen({QSharedPointer<DacSignal>(new DacSignalConst(1)), ramp(0, 3, 4)}, {0, 1}, {}, {});
        QCOMPARE(gen.dacSignalsCount(), 2);
        QCOMPARE(gen.dacSignalChannel(1), 1);
        QCOMPARE(gen.allSignals().size(), 2);
        gen.genSignalsInit();
        QVector<double> dac{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        QVector<unsigned> dig{7, 7};
        // Three points times two DAC signals give six values, replacing the ten pre-filled nines.
        // They are ordered per point as constant then ramp: 1,0 1,1 1,2. The digital output is
        // emptied because there are no digital signals.
        QVERIFY(gen.genNextData(3, dac, dig).isSuccess());
        QCOMPARE(dac, (QVector<double>{1, 0, 1, 1, 1, 2}));
        QVERIFY(dig.isEmpty());
    }

    void digitalLinesAreBits()
    {
        // Line 3 high for two points, then low; line 0 alternates.
        OutRamSignalGenerator gen({}, {}, {digPulse(4), digPulse(2)}, {3, 0});
        gen.genSignalsInit();
        QVector<double> dac{1, 2};
        QVector<unsigned> dig;
        QVERIFY(gen.genNextData(4, dac, dig).isSuccess());
        QVERIFY(dac.isEmpty());
        QCOMPARE(dig, (QVector<unsigned>{9, 8, 1, 0}));
        QCOMPARE(gen.allSignals().size(), 2);
        QCOMPARE(gen.digSignalChannel(0), 3);
    }

    void consecutiveBlocksHaveNoSeam()
    {
        OutRamSignalGenerator gen({ramp(0, 4, 5)}, {1}, {digPulse(3)}, {2});
        gen.genSignalsInit();
        QVector<double> whole, part1, part2;
        QVector<unsigned> wholeDig, dig1, dig2;
        gen.genNextData(7, whole, wholeDig);
        // Re-initialising restarts both signals, so generating 3 and then 4 points must match the
        // 7 generated in one call.
        gen.genSignalsInit();
        gen.genNextData(3, part1, dig1);
        gen.genNextData(4, part2, dig2);
        QCOMPARE(part1 + part2, whole);
        QCOMPARE(dig1 + dig2, wholeDig);
        QCOMPARE(whole, (QVector<double>{0, 1, 2, 3, 4, 0, 1}));
    }

    void blockTooLargeIsAnError()
    {
        OutRamSignalGenerator dacGen({ramp(0, 1, 4)}, {0}, {}, {});
        QVector<double> dac{1};
        QVector<unsigned> dig;
        // Neither generator was initialised. These point counts are refused with OutOfMemory.
        QCOMPARE(dacGen.genNextData(size_t(1) << 32, dac, dig), StdErrors::OutOfMemory());

        OutRamSignalGenerator digGen({}, {}, {digPulse(2)}, {0});
        QCOMPARE(digGen.genNextData(size_t(1) << 31, dac, dig), StdErrors::OutOfMemory());
    }
};

QTEST_GUILESS_MAIN(TestOutRamSignalGenerator)
#include "tst_OutRamSignalGenerator.moc"
