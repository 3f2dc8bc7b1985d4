/*
 * Checks the arithmetic that turns channel rates and millisecond settings into sample counts, and
 * how block and interval times are accepted, raised and stored. AdcReceiver::chunkPoints and
 * AdcBlockReceiver's blockPoints and intervalPoints are static functions checked against tables.
 * The receiver and the plug-in are checked for their defaults of a 25 ms block every 1000 ms. The
 * setter and settings cases expect the interval never to be shorter than the block, and a time
 * that is not a positive number to leave the previous value. loadSettings also writes the kept
 * values back to an INI file to show that they round-trip.
 */
#include <QtTest>
#include <QSettings>
#include <limits>

#include "LogSpy.h"
#include "SettingsSandbox.h"
#include "in/AdcReceiver.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/AdcBlockReceiver.h"

using namespace KvMeasStudio;

// Chunk, block and interval lengths, and the block time settings.
class TestBlockCutting : public QObject {
    Q_OBJECT
private slots:
    void chunkPoints_data()
    {
        QTest::addColumn<double>("chFreq");
        QTest::addColumn<unsigned>("points");
        // Chunks hold a tenth of a second of one channel: 1000 Hz gives 100 points; 25 Hz gives
        // 2.5, taken as 3; 24.9 Hz gives 2.49, taken as 2.
        QTest::newRow("1 kHz") << 1000.0 << 100u;
        // 10 Hz gives a single point, raised to the minimum of 2; a zero frequency also gets 2.
        QTest::newRow("10 Hz raised to 2") << 10.0 << 2u;
        QTest::newRow("25 Hz") << 25.0 << 3u;
        QTest::newRow("24.9 Hz truncates") << 24.9 << 2u;
        QTest::newRow("no frequency") << 0.0 << 2u;
        // 1e12 Hz would give 1e11 points, so the count is capped at 1 << 24, that is 16777216.
        QTest::newRow("absurd frequency is bounded") << 1e12 << (1u << 24);
    }
    void chunkPoints()
    {
        QFETCH(double, chFreq);
        QFETCH(unsigned, points);
        QCOMPARE(AdcReceiver::chunkPoints(chFreq), points);
    }

    void blockAndIntervalPoints_data()
    {
        QTest::addColumn<double>("blockMs");
        QTest::addColumn<double>("intervalMs");
        QTest::addColumn<double>("dt");
        QTest::addColumn<quint64>("blockPts");
        QTest::addColumn<quint64>("intervalPts");
        // Points are milliseconds over dt in seconds: 25 ms at dt 0.001 gives 25. At dt 0.1, 25 ms
        // is a quarter of a sample and is raised to 2, while 1000 ms gives 10.
        QTest::newRow("defaults at 1 kHz") << 25.0 << 1000.0 << 0.001 << quint64(25) << quint64(1000);
        QTest::newRow("defaults at 10 Hz") << 25.0 << 1000.0 << 0.1 << quint64(2) << quint64(10);
        QTest::newRow("back to back") << 50.0 << 50.0 << 0.001 << quint64(50) << quint64(50);
        // The block is capped at 1 << 24 samples but the interval is not: 1e12 ms at 1e-6 s gives
        // 1e15 points, which is why both return quint64.
        QTest::newRow("block capped") << 1e9 << 1e12 << 1e-6 << (quint64(1) << 24) << quint64(1000000000000000ull);
        // 10^10 interval points do not fit in 32 bits, so the full 64-bit value has to come back.
        QTest::newRow("interval beyond 32 bits") << 25.0 << 1e10 << 0.001 << quint64(25) << quint64(10000000000ull);
    }
    void blockAndIntervalPoints()
    {
        QFETCH(double, blockMs);
        QFETCH(double, intervalMs);
        QFETCH(double, dt);
        QFETCH(quint64, blockPts);
        QFETCH(quint64, intervalPts);
        QCOMPARE(AdcBlockReceiver::blockPoints(blockMs, dt), blockPts);
        QCOMPARE(AdcBlockReceiver::intervalPoints(intervalMs, dt), intervalPts);
    }

    void setBlockTimeKeepsIntervalNotShorter()
    {
        AdcBlockReceiver receiver;
        // A new receiver starts at the default 25 ms block and 1000 ms interval.
        QCOMPARE(receiver.blockTime(), 25.0);
        QCOMPARE(receiver.blockInterval(), 1000.0);
        // An interval of 100 ms below the 200 ms block is raised to the block time rather than
        // refused.
        receiver.setBlockTime(200, 100);
        QCOMPARE(receiver.blockTime(), 200.0);
        QCOMPARE(receiver.blockInterval(), 200.0);
    }

    // The settings dialog's values go through the plug-in's setter: a time
    // that is not a positive number is refused with a warning, per value.
    void setterRefusesInvalidTimes_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("blockMs");
        QTest::addColumn<double>("intervalMs");
        QTest::addColumn<double>("expBlock");
        QTest::addColumn<double>("expInterval");
        QTest::addColumn<int>("warnings");
        QTest::newRow("both taken") << 40.0 << 500.0 << 40.0 << 500.0 << 0;
        // 4.9e-324, the smallest positive double, counts as positive and is taken for both values.
        QTest::newRow("tiny but positive") << 4.9e-324 << 4.9e-324 << 4.9e-324 << 4.9e-324 << 0;
        // Each rejected value keeps its default (25 ms block or 1000 ms interval) and logs one
        // warning, while the other value is still taken.
        QTest::newRow("NaN block") << nan << 500.0 << 25.0 << 500.0 << 1;
        QTest::newRow("NaN interval") << 40.0 << nan << 40.0 << 1000.0 << 1;
        QTest::newRow("zero block") << 0.0 << 500.0 << 25.0 << 500.0 << 1;
        QTest::newRow("negative both") << -5.0 << -1.0 << 25.0 << 1000.0 << 2;
        QTest::newRow("infinite interval") << 40.0 << inf << 40.0 << 1000.0 << 1;
        // Only the interval of 10 is valid, yet it ends at 25: it is raised to the kept 25 ms
        // block, and only the rejected block logs a warning.
        QTest::newRow("minus infinity block, short interval") << -inf << 10.0 << 25.0 << 25.0 << 1;
    }
    void setterRefusesInvalidTimes()
    {
        QFETCH(double, blockMs);
        QFETCH(double, intervalMs);
        QFETCH(double, expBlock);
        QFETCH(double, expInterval);
        QFETCH(int, warnings);
        KvTest::LogSpy log;
        AdcBlockReceivePlugin plugin;
        plugin.setBlockTime(blockMs, intervalMs);
        QCOMPARE(plugin.blockTime(), expBlock);
        QCOMPARE(plugin.blockInterval(), expInterval);
        // Warnings are counted by matching the text "is not valid", giving one per rejected value.
        QCOMPARE(log.matching(KvMeas::LogLevel::Warning, "is not valid").size(), warnings);
    }

    void loadSettings_data()
    {
        QTest::addColumn<QVariant>("blockTime");
        QTest::addColumn<QVariant>("intervalTime");
        QTest::addColumn<double>("expBlock");
        QTest::addColumn<double>("expInterval");
        // With no stored keys the defaults stay.
        QTest::newRow("absent") << QVariant() << QVariant() << 25.0 << 1000.0;
        // A stored interval shorter than the stored block is raised to it, as with the setter.
        QTest::newRow("interval raised") << QVariant(100.0) << QVariant(50.0) << 100.0 << 100.0;
        QTest::newRow("zero block ignored") << QVariant(0.0) << QVariant(500.0) << 25.0 << 500.0;
        // "abc" is not a number and "-3" is not positive, so both keep their defaults.
        QTest::newRow("text ignored") << QVariant("abc") << QVariant("-3") << 25.0 << 1000.0;
        // Numeric text and an integer variant are both converted to a double.
        QTest::newRow("both taken") << QVariant("40.5") << QVariant(2000) << 40.5 << 2000.0;
    }
    void loadSettings()
    {
        QFETCH(QVariant, blockTime);
        QFETCH(QVariant, intervalTime);
        QFETCH(double, expBlock);
        QFETCH(double, expInterval);
        KvTest::SettingsSandbox sandbox;
        QSettings set;
        // The keys are written under the plug-in's own group, which procLoadSettings reads.
        set.beginGroup("AdcBlockReceivePlugin");
        if (blockTime.isValid())
            set.setValue("blockTime", blockTime);
        if (intervalTime.isValid())
            set.setValue("intervalTime", intervalTime);
        set.endGroup();

        AdcBlockReceivePlugin plugin;
        plugin.procLoadSettings(set);
        QCOMPARE(plugin.blockTime(), expBlock);
        QCOMPARE(plugin.blockInterval(), expInterval);

        // Saving into a fresh INI file and reading it back shows that the kept values, not the
        // refused ones, are what is stored.
        QSettings out(sandbox.filePath("saved.ini"), QSettings::IniFormat);
        plugin.procSaveSettings(out);
        QCOMPARE(out.value("AdcBlockReceivePlugin/blockTime").toDouble(), expBlock);
        QCOMPARE(out.value("AdcBlockReceivePlugin/intervalTime").toDouble(), expInterval);
    }
};

QTEST_MAIN(TestBlockCutting)
#include "tst_BlockCutting.moc"
