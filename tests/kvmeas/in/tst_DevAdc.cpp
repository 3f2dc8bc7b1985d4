/*
 * Tests the ADC configuration and control of the measurement library. PlainAdcConfig exercises the
 * DevAdcConfig base rules for channel order, channel frequency and time shift over a fixed ADC
 * frequency. FakeDeviceConfig is used for derived frequencies, defaults, and loading the Adc
 * settings from INI text, where bad values fall back to defaults without log messages. FakeDevice
 * covers the start and stop sequence, its log lines and the channel status rules. Data-driven
 * tests take their rows from the matching _data functions through QFETCH and QTEST.
 */
#include <QtTest>

#include <cmath>
#include "FakeDevice.h"
#include "LogSpy.h"

using namespace KvMeasTest;
using KvMeas::DevAdc;
using KvMeas::DevAdcInfo;
using KvMeas::DevAdcStdSeq32Config;
using KvMeas::Error;
using KvMeas::LogLevel;

namespace {

// The base class's own frequency and time shift rules, over a fixed ADC frequency.
class PlainAdcConfig : public KvMeas::DevAdcConfig {
public:
    // adcUpdateConfig runs in the constructor, so the channel order and count are built from the
    // enabled list before any query.
    PlainAdcConfig(const DevAdcInfo *info, double freq, const QList<int> &enabled)
        : DevAdcConfig(info), m_freq(freq), m_enabled(enabled)
    {
        adcUpdateConfig();
    }
    double adcFreq() const override { return m_freq; }
    // Checks membership only, so the list order does not matter: {31, 0} gives the channel order
    // 0, 31.
    bool adcChEnabled(int ch) const override { return m_enabled.contains(ch); }
    // Every channel uses range 1, whose limits channelNumbering expects to be -2.5 and 2.5.
    int adcChRangeNum(int) const override { return 1; }

private:
    double m_freq;
    QList<int> m_enabled;
};

using IntList = QList<int>;

} // namespace

class TestDevAdc : public QObject {
    Q_OBJECT
private:
    FakeDeviceTypeInfo m_type;
    // Holds the INI files and is removed together with the test object.
    QTemporaryDir m_dir;

    // Loads the "Adc" group from INI text written as a user might have edited it.
    void loadFromIni(FakeDeviceConfig &cfg, const QString &adcLines)
    {
        // The file name comes from a hash of the text, so each row writes its own file, and
        // Truncate overwrites a file left by an earlier write of the same text.
        const QString path = m_dir.filePath(QString::number(qHash(adcLines)) + ".ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The dev group is the one loadConfig reads, and UnknownKey must be ignored because
        // settingsLoaded expects no log messages. In INI format QSettings reads the backslashes in
        // the appended lines as key separators, so Adc\Channels\1\Enabled is a key in the Channels
        // array of group Adc.
        f.write("[dev]\nconfigDevTypeName=fake\nUnknownKey=1\n");
        f.write(adcLines.toUtf8());
        f.close();
        QSettings set(path, QSettings::IniFormat);
        QVERIFY(cfg.loadConfig(set, "dev").isSuccess());
    }

private slots:
    void channelNumbering_data()
    {
        QTest::addColumn<IntList>("enabled");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("adcFreq");
        QTest::addColumn<double>("chFreq");
        QTest::addColumn<int>("ch");       // a channel to look at
        QTest::addColumn<int>("idx");      // its position, -1 when disabled
        QTest::addColumn<double>("shift"); // its time shift in s

        // Sequential: three channels share 300 kHz, so each gets 100 kHz. Channel 20 is third in
        // order, index 2, and is sampled 2 / 300000 s after the first.
        QTest::newRow("3, 7, 20 sequential")
            << IntList{3, 7, 20} << int(DevAdcInfo::AdcTypeSequential) << 300000.0 << 100000.0 << 20 << 2
            << 2 / 300000.0;
        QTest::newRow("disabled channel") << IntList{3, 7, 20} << int(DevAdcInfo::AdcTypeSequential) << 300000.0
                                          << 100000.0 << 5 << -1 << 0.0;
        // The sorted order is 0, 31, so channel 31 has index 1 and a shift of 1 / 1000 s = 0.001
        // s.
        QTest::newRow("first and last") << IntList{31, 0} << int(DevAdcInfo::AdcTypeSequential) << 1000.0 << 500.0
                                        << 31 << 1 << 0.001;
        // With no channel enabled, the channel frequency equals the ADC frequency of 1000, with no
        // division by zero.
        QTest::newRow("none enabled") << IntList{} << int(DevAdcInfo::AdcTypeSequential) << 1000.0 << 1000.0 << 0
                                      << -1 << 0.0;
        // Parallel: each channel runs at the full ADC frequency and has no time shift.
        QTest::newRow("parallel") << IntList{3, 7, 20} << int(DevAdcInfo::AdcTypeParallel) << 300000.0 << 300000.0
                                  << 20 << 2 << 0.0;
        // Channel 40 is not among the channels listed, so it reads as disabled with a shift of 0.
        QTest::newRow("out of range channel") << IntList{0, 1} << int(DevAdcInfo::AdcTypeSequential) << 1000.0
                                              << 500.0 << 40 << -1 << 0.0;
    }

    void channelNumbering()
    {
        QFETCH(IntList, enabled);
        QFETCH(int, type);
        QFETCH(double, adcFreq);
        QFETCH(int, ch);
        QFETCH(int, idx);
        QFETCH(double, shift);
        FakeDeviceTypeInfo info;
        info.type = static_cast<DevAdcInfo::AdcType>(type);
        PlainAdcConfig cfg(&info, adcFreq, enabled);

        IntList sorted = enabled;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(cfg.adcEnabledChCnt(), unsigned(sorted.size()));
        // adcChNum and adcChIdx must be inverse over the sorted enabled channels, and positions
        // outside the count give -1.
        for (int i = 0; i < sorted.size(); ++i) {
            QCOMPARE(cfg.adcChNum(i), sorted[i]);
            QCOMPARE(cfg.adcChIdx(sorted[i]), i);
        }
        QCOMPARE(cfg.adcChNum(sorted.size()), -1);
        QCOMPARE(cfg.adcChNum(-1), -1);
        QCOMPARE(cfg.adcChIdx(ch), idx);
        // QTEST reads the chFreq column straight from the row, so no QFETCH is needed for it.
        QTEST(cfg.adcChFreq(), "chFreq");
        QVERIFY(std::abs(cfg.adcChTimeShift(ch) - shift) < 1e-12);
        QCOMPARE(cfg.adcChRangeMaxVal(ch), 2.5);
        QCOMPARE(cfg.adcChRangeMinVal(ch), -2.5);
    }

    void derivedFrequencies_data()
    {
        QTest::addColumn<double>("freqAdc");
        QTest::addColumn<double>("freqCh");
        QTest::addColumn<bool>("useMax");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("adcFreq");
        QTest::addColumn<double>("chFreq");

        const double nan = std::nan("");
        // Four channels, 0, 3, 6 and 9, share 400 kHz, so the highest channel frequency is 100
        // kHz.
        QTest::newRow("highest channel frequency") << 400000.0 << 1000.0 << true << 4 << 400000.0 << 100000.0;
        QTest::newRow("requested channel frequency") << 400000.0 << 1000.0 << false << 4 << 400000.0 << 1000.0;
        // 300 Hz needs 100000 / 300 = 333.3 periods, which is rounded up to 334, so the channel
        // frequency becomes 100000 / 334, about 299.4 Hz.
        QTest::newRow("rounded to whole periods") << 400000.0 << 300.0 << false << 4 << 400000.0 << 100000.0 / 334;
        // 200 kHz is above the 100 kHz one channel can get, so it is cut to 100 kHz.
        QTest::newRow("channel frequency too high") << 400000.0 << 200000.0 << false << 4 << 400000.0 << 100000.0;
        // An ADC frequency of 0, one above the limit or NaN becomes 2 MHz, the same as the
        // default; a NaN channel frequency gives the highest one, which is 1 MHz for two channels.
        QTest::newRow("adc frequency zero") << 0.0 << 0.0 << true << 2 << 2000000.0 << 1000000.0;
        QTest::newRow("adc frequency above max") << 5e6 << 0.0 << true << 1 << 2000000.0 << 2000000.0;
        QTest::newRow("adc frequency NaN") << nan << nan << false << 2 << 2000000.0 << 1000000.0;
    }

    void derivedFrequencies()
    {
        QFETCH(double, freqAdc);
        QFETCH(double, freqCh);
        QFETCH(bool, useMax);
        QFETCH(int, channels);
        FakeDeviceConfig cfg(&m_type);
        for (int ch = 0; ch < channels; ++ch)
            cfg.adcSetChEnabled(ch * 3, true);
        cfg.adcSetFreq(freqAdc);
        cfg.adcSetChFreq(freqCh);
        cfg.adcSetUseMaxChFreq(useMax);
        // The derived adcFreq and adcChFreq are read only after updateConfig.
        cfg.updateConfig();
        QTEST(cfg.adcFreq(), "adcFreq");
        QTEST(cfg.adcChFreq(), "chFreq");
    }

    void defaultsOfNewConfiguration()
    {
        FakeDeviceConfig cfg(&m_type);
        cfg.updateConfig();
        // A new configuration has only channel 0 enabled, at 2 MHz, so its channel frequency is 2
        // MHz as well.
        QCOMPARE(cfg.adcEnabledChCnt(), 1u);
        QCOMPARE(cfg.adcChNum(0), 0);
        QCOMPARE(cfg.adcFreq(), 2000000.0);
        QCOMPARE(cfg.adcChFreq(), 2000000.0);
        QVERIFY(cfg.adcUseMaxChFreq());
        // Channel numbers outside 0..31 read as disabled defaults and are not written.
        cfg.adcSetChEnabled(32, true);
        cfg.adcSetChEnabled(-1, true);
        cfg.adcSetChRangeNum(40, 2);
        QVERIFY(!cfg.adcChEnabled(32));
        QCOMPARE(cfg.adcChRangeNum(40), 0);
        QCOMPARE(cfg.adcChMode(-3), DevAdcStdSeq32Config::AdcChModeComm);
    }

    void settingsLoaded_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<IntList>("enabled");
        QTest::addColumn<IntList>("modes");  // modes of channels 0..3, then 16
        QTest::addColumn<IntList>("ranges"); // ranges of channels 0..3
        QTest::addColumn<double>("freqAdc");
        QTest::addColumn<double>("freqCh");
        QTest::addColumn<bool>("useMax");

        // Missing keys reset values to their defaults: channel 0 alone enabled, modes and ranges
        // 0, an ADC frequency of 2 MHz, a channel frequency of 0 and the highest channel frequency
        // in use.
        QTest::newRow("no Adc group") << "" << IntList{0} << IntList{0, 0, 0, 0, 0} << IntList{0, 0, 0, 0}
                                      << 2000000.0 << 0.0 << true;
        // Array entries count from 1 and entry i is channel i - 1. Entry 1 disables channel 0 and
        // sets its range to 3, and entry 4 enables channel 3 without a range key, so its range is
        // 0.
        QTest::newRow("valid values")
            << "Adc\\Channels\\size=4\n"
               "Adc\\Channels\\1\\Enabled=false\nAdc\\Channels\\1\\Mode=2\nAdc\\Channels\\1\\Range=3\n"
               "Adc\\Channels\\2\\Enabled=true\nAdc\\Channels\\2\\Mode=1\nAdc\\Channels\\2\\Range=1\n"
               "Adc\\Channels\\3\\Enabled=true\nAdc\\Channels\\3\\Mode=0\nAdc\\Channels\\3\\Range=2\n"
               "Adc\\Channels\\4\\Enabled=true\n"
               "Adc\\FreqAdc=1000000\nAdc\\FreqCh=250.5\nAdc\\UseMaxFreqCh=false\n"
            << IntList{1, 2, 3} << IntList{2, 1, 0, 1, 0} << IntList{3, 1, 2, 0} << 1000000.0 << 250.5 << false;
        // Mode 7, Mode abc, Range 4 and Range -1 fall back to 0 while the Enabled keys still
        // count; FreqAdc nan gives 2 MHz and FreqCh -3 gives 0.
        QTest::newRow("invalid values")
            << "Adc\\Channels\\size=2\n"
               "Adc\\Channels\\1\\Enabled=true\nAdc\\Channels\\1\\Mode=7\nAdc\\Channels\\1\\Range=4\n"
               "Adc\\Channels\\2\\Enabled=true\nAdc\\Channels\\2\\Mode=abc\nAdc\\Channels\\2\\Range=-1\n"
               "Adc\\FreqAdc=nan\nAdc\\FreqCh=-3\n"
            << IntList{0, 1} << IntList{0, 0, 0, 0, 0} << IntList{0, 0, 0, 0} << 2000000.0 << 0.0 << true;
        // A channel frequency above the ADC frequency of 1000 is dropped to 0.
        QTest::newRow("channel frequency above adc frequency")
            << "Adc\\FreqAdc=1000\nAdc\\FreqCh=1000.5\n" << IntList{0} << IntList{0, 0, 0, 0, 0}
            << IntList{0, 0, 0, 0} << 1000.0 << 0.0 << true;
        QTest::newRow("NaN channel frequency") << "Adc\\FreqCh=nan\n" << IntList{0} << IntList{0, 0, 0, 0, 0}
                                               << IntList{0, 0, 0, 0} << 2000000.0 << 0.0 << true;
        QTest::newRow("differential above channel 15")
            << "Adc\\Channels\\size=17\nAdc\\Channels\\17\\Enabled=true\nAdc\\Channels\\17\\Mode=1\n"
            << IntList{16} << IntList{1, 1, 1, 1, 0} << IntList{0, 0, 0, 0} << 2000000.0 << 0.0 << true;

        // All 40 entries are enabled, but only channels 0 to 31 exist; the rest are ignored
        // without log messages.
        QString many = "Adc\\Channels\\size=40\n";
        for (int i = 1; i <= 40; ++i)
            many += QString("Adc\\Channels\\%1\\Enabled=true\nAdc\\Channels\\%1\\Mode=0\n").arg(i);
        IntList all;
        for (int ch = 0; ch < 32; ++ch)
            all << ch;
        QTest::newRow("40 entries") << many << all << IntList{0, 0, 0, 0, 0} << IntList{0, 0, 0, 0} << 2000000.0
                                    << 0.0 << true;
    }

    void settingsLoaded()
    {
        QFETCH(QString, ini);
        QFETCH(IntList, enabled);
        QFETCH(IntList, modes);
        QFETCH(IntList, ranges);
        FakeDeviceConfig cfg(&m_type);
        // Start from a configuration unlike the defaults, so that every key is seen to be read.
        for (int ch = 0; ch < 32; ++ch) {
            cfg.adcSetChEnabled(ch, true);
            cfg.adcSetChMode(ch, DevAdcStdSeq32Config::AdcChModeZero);
            cfg.adcSetChRangeNum(ch, 2);
        }
        // Frequencies unlike the defaults, so rows that expect 2 MHz and 0 show that the values
        // were reset.
        cfg.adcSetFreq(5);
        cfg.adcSetChFreq(1);
        KvTest::LogSpy log;
        loadFromIni(cfg, ini);
        // Neither the unknown key nor any invalid value is logged.
        QVERIFY(log.messages().isEmpty());

        IntList gotEnabled;
        for (int ch = 0; ch < 32; ++ch) {
            if (cfg.adcChEnabled(ch))
                gotEnabled << ch;
        }
        QCOMPARE(gotEnabled, enabled);
        QCOMPARE((IntList{cfg.adcChMode(0), cfg.adcChMode(1), cfg.adcChMode(2), cfg.adcChMode(3), cfg.adcChMode(16)}),
                 modes);
        QCOMPARE((IntList{cfg.adcChRangeNum(0), cfg.adcChRangeNum(1), cfg.adcChRangeNum(2), cfg.adcChRangeNum(3)}),
                 ranges);
        // adcReqFreq and adcReqChFreq are the values as loaded, not the derived ones.
        QTEST(cfg.adcReqFreq(), "freqAdc");
        QTEST(cfg.adcReqChFreq(), "freqCh");
        QTEST(cfg.adcUseMaxChFreq(), "useMax");
        // The enabled count matches without a call to updateConfig, so loading also rebuilds the
        // channel list.
        QCOMPARE(cfg.adcEnabledChCnt(), unsigned(enabled.size()));
    }

    // Checks the order of the hook calls and the log lines, which begin with the type name and the
    // serial given to the device.
    void startAndStop()
    {
        FakeDevice dev(&m_type, QStringLiteral("7"));
        FakeDeviceConfig cfg(&m_type);
        cfg.adcSetChEnabled(2, true);
        QVERIFY(dev.configure(&cfg).isSuccess());
        KvTest::LogSpy log;
        dev.clearCalls();

        QVERIFY(dev.adcStart().isSuccess());
        QVERIFY(dev.adcIsRunning());
        QCOMPARE(dev.calls(), (QStringList{"adcEnable", "protAdcStart"}));
        // Enabled channels read NoData until frames arrive, disabled ones read Disabled, and
        // channels outside 0 to 31 read Error.
        QCOMPARE(dev.adcGetChStatus(0, false), DevAdc::ChStatusNoData);
        QCOMPARE(dev.adcGetChStatus(2, false), DevAdc::ChStatusNoData);
        QCOMPARE(dev.adcGetChStatus(1, false), DevAdc::ChStatusDisabled);
        QCOMPARE(dev.adcGetChStatus(32, false), DevAdc::ChStatusError);
        QCOMPARE(dev.adcGetChStatus(-1, false), DevAdc::ChStatusError);
        QCOMPARE(log.texts(), QStringList{"FakeDev, 7: Data acquisition started successfully"});

        // Stop runs both steps and reports the first failure; the ADC counts as running.
        const Error fail(-4, QStringLiteral("disable failed"), Error::ERRTYPE_DEVNATIVE_M730);
        // failNext makes only the next adcDisable fail, so the second adcStop below succeeds.
        dev.failNext(QStringLiteral("adcDisable"), fail);
        dev.clearCalls();
        QCOMPARE(dev.adcStop(), fail);
        QCOMPARE(dev.calls(), (QStringList{"adcDisable", "protAdcStop"}));
        QVERIFY(dev.adcIsRunning());
        QCOMPARE(log.atLevel(LogLevel::Error).size(), 1);
        QCOMPARE(log.atLevel(LogLevel::Error)[0]->text(), QString("FakeDev, 7: Data acquisition stop error"));

        QVERIFY(dev.adcStop().isSuccess());
        QVERIFY(!dev.adcIsRunning());
        QCOMPARE(log.texts().last(), QString("FakeDev, 7: Data acquisition stoped successfully"));

        // A failed enable skips the start hook.
        dev.failNext(QStringLiteral("adcEnable"), fail);
        dev.clearCalls();
        QCOMPARE(dev.adcStart(), fail);
        QCOMPARE(dev.calls(), QStringList{"adcEnable"});
        QVERIFY(!dev.adcIsRunning());
        QCOMPARE(log.texts().last(), QString("FakeDev, 7: Data acquisition start error"));
    }

    void channelStatusRules()
    {
        FakeDevice dev(&m_type);
        QVERIFY(dev.adcStart().isSuccess()); // channel 0 enabled only
        // On a disabled channel Ok is not stored, but Overload is.
        dev.adcSetChStatus(1, DevAdc::ChStatusOk);
        QCOMPARE(dev.adcGetChStatus(1, false), DevAdc::ChStatusDisabled);
        dev.adcSetChStatus(1, DevAdc::ChStatusOverload);
        QCOMPARE(dev.adcGetChStatus(1, false), DevAdc::ChStatusOverload);

        dev.adcSetChStatus(0, DevAdc::ChStatusOk);
        dev.adcSetChStatus(0, DevAdc::ChStatusShort);
        dev.adcSetChStatus(0, DevAdc::ChStatusOk); // does not hide the short circuit
        // Read with true, the status is Short; read with false, it is NoData, even though Ok was
        // set.
        QCOMPARE(dev.adcGetChStatus(0, true), DevAdc::ChStatusShort);
        QCOMPARE(dev.adcGetChStatus(0, false), DevAdc::ChStatusNoData);
        dev.adcSetChStatus(99, DevAdc::ChStatusOverload); // ignored

        // After a second start, channel 2, which was never set, reads Disabled with either
        // argument.
        QVERIFY(dev.adcStart().isSuccess());
        QCOMPARE(dev.adcGetChStatus(2, true), DevAdc::ChStatusDisabled);
        QCOMPARE(dev.adcGetChStatus(2, false), DevAdc::ChStatusDisabled);
    }

    void asyncDigitalInputs()
    {
        FakeDevice dev(&m_type);
        // The value set with setDigInputs comes back unchanged through the async digital input
        // interface.
        dev.setDigInputs(0xA5A5);
        unsigned val = 0;
        QVERIFY(dev.devInAsyncDig()->inAsyncDig(&val).isSuccess());
        QCOMPARE(val, 0xA5A5u);
    }
};

QTEST_GUILESS_MAIN(TestDevAdc)
#include "tst_DevAdc.moc"
