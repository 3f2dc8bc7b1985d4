/*
 * Checks DevOutSyncConfig through FakeOutConfig: defaults taken from FakeOutTypeInfo, bounds on
 * channel indexes, and the save/load of signal configuration through QSettings INI files. Loaded
 * signals are new objects, so they are compared by the text description that OutSignalFabric
 * produces. Each test writes to its own file in a temporary directory. Several tests write raw INI
 * text to pin down how malformed or missing keys are read.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "FakeOutDevice.h"
#include "ifaces/out/DacSignals/DacSignalPulse.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "ifaces/out/OutSignalFabric.h"

using namespace KvMeas;
typedef DevOutSyncConfig::DacPreset DacPreset;
typedef DevOutSyncConfig::DigPreset DigPreset;

class TestDevOutSyncConfig : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Incremented before each use, so files are named c1.ini, c2.ini and so on. No test reuses
    // another's file, and QTemporaryDir removes them all when the test object is destroyed.
    int m_fileNo = 0;
    QString newFile() { return m_dir.filePath(QStringLiteral("c%1.ini").arg(++m_fileNo)); }

    static QString describe(const QSharedPointer<DacSignal> &sig)
    {
        return OutSignalFabric::instance()->createSignalDescription(sig);
    }

private slots:
    // FakeOutTypeInfo(2, 16) gives two DAC channels and sixteen digital lines. Every DAC starts
    // disabled with no signal, a FirstPoint preset of 0 and RAM generation mode, and the RAM mode
    // starts as cycle.
    void defaultsFollowTypeInfo()
    {
        FakeOutTypeInfo type(2, 16);
        FakeOutConfig cfg(&type);
        QCOMPARE(cfg.outSyncDacChannelsCount(), 2);
        QCOMPARE(cfg.outSyncDigChannelsCount(), 16);
        QCOMPARE(cfg.outSyncRamMode(), DevOutSyncConfig::OutSyncRamModeCycle);
        for (int ch = 0; ch < 2; ++ch) {
            QVERIFY(!cfg.outSyncDacChEnabled(ch));
            QVERIFY(cfg.outSyncDacSignal(ch).isNull());
            QCOMPARE(cfg.outSyncDacPreset(ch).type, DacPreset::TypeFirstPoint);
            QCOMPARE(cfg.outSyncDacPreset(ch).value, 0.0);
            QCOMPARE(cfg.outSyncDacChGenMode(ch), DevOutSyncConfig::OutSyncChGenModeRam);
        }

        // A copy shares the signals; clearing keeps the enable flags.
        cfg.outSyncDacChEnable(1, true);
        cfg.outSyncDacSetSignal(1, QSharedPointer<DacSignal>(new DacSignalSin(1, 0, 50, 0, true)));
        // QCOMPARE on QSharedPointer compares pointers, so the copy holds the very same signal
        // object.
        FakeOutConfig copy(cfg);
        QCOMPARE(copy.outSyncDacSignal(1), cfg.outSyncDacSignal(1));
        cfg.outSyncClearSignals();
        QVERIFY(cfg.outSyncDacSignal(1).isNull());
        QVERIFY(cfg.outSyncDacChEnabled(1));
        // Clearing the original leaves the copy's signal in place.
        QVERIFY(!copy.outSyncDacSignal(1).isNull());
    }

    void channelsOutsideTheDeviceAreIgnored()
    {
        // A variant without DACs: setters must not write past the tables.
        FakeOutTypeInfo type(0, 2);
        FakeOutConfig cfg(&type);
        DacPreset preset;
        preset.value = 3;
        // With no DACs, -1, 0 and 5 are all out of range. The setters still report success, but
        // the getters return disabled, a null signal and preset value 0 instead of the 3 that was
        // set.
        for (int ch : {-1, 0, 5}) {
            cfg.outSyncDacChEnable(ch, true);
            QVERIFY(cfg.outSyncDacSetSignal(ch, QSharedPointer<DacSignal>(new DacSignalSin(1, 0, 50, 0, true)))
                        .isSuccess());
            QVERIFY(cfg.outSyncDacSetPreset(ch, preset).isSuccess());
            QVERIFY(!cfg.outSyncDacChEnabled(ch));
            QVERIFY(cfg.outSyncDacSignal(ch).isNull());
            QCOMPARE(cfg.outSyncDacPreset(ch).value, 0.0);
        }
        cfg.outSyncDigChEnable(2, true);
        QVERIFY(!cfg.outSyncDigChEnabled(2));
        QCOMPARE(cfg.outSyncDacChannelsCount(), 0);
    }

    void saveLoadRoundTrip()
    {
        FakeOutTypeInfo type(2, 4);
        FakeOutConfig cfg(&type);
        cfg.outSyncDacChEnable(0, true);
        cfg.outSyncDacSetSignal(0, QSharedPointer<DacSignal>(new DacSignalSin(1, 0.5, 1234.5, M_PI / 2, false)));
        DacPreset spec;
        spec.type = DacPreset::TypeSpecValue;
        spec.value = -2.75;
        cfg.outSyncDacSetPreset(0, spec);
        cfg.outSyncDacSetSignal(1, QSharedPointer<DacSignal>(new DacSignalPulse(5, 0, 1000, 0.25)));
        DacPreset keep;
        keep.type = DacPreset::TypeDontChange;
        cfg.outSyncDacSetPreset(1, keep);
        cfg.outSyncDigChEnable(3, true);
        cfg.outSyncDigSetSignal(3, QSharedPointer<DigSignal>(new DigSignalPulse(10, 0.5)));
        DigPreset high;
        high.type = DigPreset::TypeSpecValue;
        high.value = 1;
        cfg.outSyncDigSetPreset(3, high);
        cfg.outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeStream);

        const QString file = newFile();
        {
            QSettings set(file, QSettings::IniFormat);
            set.beginGroup("dev");
            QVERIFY(cfg.outSyncSaveSignalConfig(set).isSuccess());
            set.endGroup();
        }
        QSettings set(file, QSettings::IniFormat);
        // Array sizes follow the type info's channel counts, not the number of configured
        // channels. QSettings arrays are 1-based, so "DacChSignals/2" holds channel 1, whose
        // DontChange preset is stored as 2. OutMode 1 is the stream mode set above.
        QCOMPARE(set.value("dev/DacChSignals/size").toInt(), 2);
        QCOMPARE(set.value("dev/DoutChSignals/size").toInt(), 4);
        QCOMPARE(set.value("dev/DacChSignals/2/PresetValue/type").toInt(), 2);
        QCOMPARE(set.value("dev/OutMode").toInt(), 1);

        FakeOutConfig loaded(&type);
        set.beginGroup("dev");
        QVERIFY(loaded.outSyncLoadSignalConfig(set).isSuccess());
        set.endGroup();
        QVERIFY(loaded.outSyncDacChEnabled(0));
        // Channel 1 had a signal but was never enabled, and that flag survives the round trip.
        QVERIFY(!loaded.outSyncDacChEnabled(1));
        QCOMPARE(describe(loaded.outSyncDacSignal(0)), describe(cfg.outSyncDacSignal(0)));
        QCOMPARE(describe(loaded.outSyncDacSignal(1)), describe(cfg.outSyncDacSignal(1)));
        // The sine was created with strictPoints false, and loading keeps that.
        QVERIFY(!loaded.outSyncDacSignal(0)->periodStrictPoints());
        QCOMPARE(loaded.outSyncDacPreset(0).type, DacPreset::TypeSpecValue);
        QCOMPARE(loaded.outSyncDacPreset(0).value, -2.75);
        QCOMPARE(loaded.outSyncDacPreset(1).type, DacPreset::TypeDontChange);
        QVERIFY(loaded.outSyncDigChEnabled(3));
        // The enable flag and preset of a digital line are restored, but its signal is not.
        QVERIFY(loaded.outSyncDigSignal(3).isNull());
        QCOMPARE(loaded.outSyncDigPreset(3).type, DigPreset::TypeSpecValue);
        QCOMPARE(loaded.outSyncDigPreset(3).value, 1u);
        QCOMPARE(loaded.outSyncRamMode(), DevOutSyncConfig::OutSyncRamModeStream);
    }

    // Saving over an earlier save: a removed signal must not come back.
    void removedSignalStaysRemoved()
    {
        FakeOutTypeInfo type(2, 4);
        FakeOutConfig cfg(&type);
        cfg.outSyncDacChEnable(0, true);
        cfg.outSyncDacSetSignal(0, QSharedPointer<DacSignal>(new DacSignalSin(1, 0, 50, 0, true)));
        cfg.outSyncDacChEnable(1, true);
        cfg.outSyncDacSetSignal(1, QSharedPointer<DacSignal>(new DacSignalPulse(5, 0, 1000, 0.25)));
        const QString file = newFile();
        // The first pass saves both signals and then clears channel 1's signal. The second pass
        // saves over the same file, and on load the old channel 1 signal must not reappear.
        for (int save = 0; save < 2; ++save) {
            QSettings set(file, QSettings::IniFormat);
            set.beginGroup("dev");
            QVERIFY(cfg.outSyncSaveSignalConfig(set).isSuccess());
            set.endGroup();
            cfg.outSyncDacSetSignal(1, QSharedPointer<DacSignal>());
        }

        QSettings set(file, QSettings::IniFormat);
        FakeOutConfig loaded(&type);
        set.beginGroup("dev");
        QVERIFY(loaded.outSyncLoadSignalConfig(set).isSuccess());
        set.endGroup();
        QCOMPARE(describe(loaded.outSyncDacSignal(0)), describe(cfg.outSyncDacSignal(0)));
        QVERIFY(loaded.outSyncDacChEnabled(1));
        QVERIFY(loaded.outSyncDacSignal(1).isNull());
    }

    void loadEdgeCases_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("ramMode");
        QTest::addColumn<int>("presetType");
        QTest::addColumn<uint>("digValue");
        QTest::newRow("OutMode absent selects stream") << "[g]\nDacChSignals\\size=0\n" << 1 << 0 << 0u;
        QTest::newRow("OutMode 7 keeps cycle") << "[g]\nOutMode=7\n" << 0 << 0 << 0u;
        QTest::newRow("OutMode text keeps cycle") << "[g]\nOutMode=fast\n" << 0 << 0 << 0u;
        QTest::newRow("preset type 5 stored as read")
                << "[g]\nOutMode=0\nDoutChSignals\\size=1\nDoutChSignals\\1\\PresetValue\\type=5\n" << 0 << 5 << 0u;
        QTest::newRow("digital value -1 stays non-zero")
                << "[g]\nDoutChSignals\\size=1\nDoutChSignals\\1\\PresetValue\\value=-1\n" << 1 << 0 << 0xFFFFFFFFu;
        QTest::newRow("digital value too large is bounded")
                << "[g]\nDoutChSignals\\size=1\nDoutChSignals\\1\\PresetValue\\value=1e30\n" << 1 << 0 << 0xFFFFFFFFu;
        QTest::newRow("digital value not finite reads 0")
                << "[g]\nDoutChSignals\\size=1\nDoutChSignals\\1\\PresetValue\\value=nan\n" << 1 << 0 << 0u;
    }

    void loadEdgeCases()
    {
        QFETCH(QString, ini);
        QFETCH(int, ramMode);
        QFETCH(int, presetType);
        QFETCH(uint, digValue);
        const QString file = newFile();
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
        }
        FakeOutTypeInfo type(2, 4);
        FakeOutConfig cfg(&type);
        QSettings set(file, QSettings::IniFormat);
        set.beginGroup("g");
        // The result of the load is ignored; only the resulting state is checked.
        cfg.outSyncLoadSignalConfig(set);
        QCOMPARE(int(cfg.outSyncRamMode()), ramMode);
        QCOMPARE(int(cfg.outSyncDigPreset(0).type), presetType);
        QCOMPARE(cfg.outSyncDigPreset(0).value, digValue);
    }

    // The file holds a DAC array of size 1 at the root. Loading sets channel 0 from it, and
    // channel 1, which the file does not cover, keeps the enable flag it had before the load.
    void shortArrayChangesOnlyItsChannels()
    {
        const QString file = newFile();
        {
            QSettings set(file, QSettings::IniFormat);
            set.beginWriteArray("DacChSignals", 1);
            set.setArrayIndex(0);
            set.setValue("en", true);
            set.endArray();
        }
        FakeOutTypeInfo type(2, 0);
        FakeOutConfig cfg(&type);
        cfg.outSyncDacChEnable(1, true);
        QSettings set(file, QSettings::IniFormat);
        cfg.outSyncLoadSignalConfig(set);
        QVERIFY(cfg.outSyncDacChEnabled(0));
        QVERIFY(cfg.outSyncDacChEnabled(1));
    }

    // With ramModeConfigurable false, saving writes no OutMode, and an OutMode added to the file
    // later is ignored on load. The stream mode set beforehand therefore stays.
    void ramModeNotConfigurable()
    {
        FakeOutTypeInfo type(1, 0);
        type.ramModeConfigurable = false;
        FakeOutConfig cfg(&type);
        cfg.outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeStream);
        const QString file = newFile();
        QSettings set(file, QSettings::IniFormat);
        cfg.outSyncSaveSignalConfig(set);
        QVERIFY(!set.contains("OutMode"));
        // The type info has no digital lines, and no DoutChSignals size is written.
        QVERIFY(!set.contains("DoutChSignals/size"));
        set.setValue("OutMode", 0);
        cfg.outSyncLoadSignalConfig(set);
        QCOMPARE(cfg.outSyncRamMode(), DevOutSyncConfig::OutSyncRamModeStream);
    }
};

QTEST_GUILESS_MAIN(TestDevOutSyncConfig)
#include "tst_DevOutSyncConfig.moc"
