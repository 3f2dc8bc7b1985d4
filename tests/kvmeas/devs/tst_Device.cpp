/*
 * Exercises KvMeas::Device through FakeDevice and a minimal BareDevice subclass, with LogSpy
 * capturing the log messages. The tests cover the display strings and key built from name, serial,
 * interface and location, and the logging of open and close. They cover saving and loading a
 * configuration in INI files under a temporary directory, including the key the configuration
 * remembers and groups stored for another device type. They also cover the rollback after a
 * rejected configuration, devices that have no configuration at all, swapping a device's identity,
 * and device name validators and references.
 */
#include <QtTest>

#include "FakeDevice.h"
#include "LogSpy.h"
#include "devs/DeviceNameValidator.h"
#include "devs/DeviceRef.h"
#include "log/Log.h"

using namespace KvMeasTest;
using KvMeas::Device;
using KvMeas::Error;
using KvMeas::LogLevel;

namespace {

// A second model with fewer channels, to watch the configuration follow a new identity.
class SmallTypeInfo : public FakeDeviceTypeInfo {
public:
    // The type name "FakeDev" is the same as in the main test type; only the modification and the
    // channel counts differ.
    SmallTypeInfo() : FakeDeviceTypeInfo(QStringLiteral("FakeDev"), QStringLiteral("FakeDev-8"))
    {
        channels = 8;
        freqMax = 500000;
        dacChannels = 1;
        digChannels = 8;
    }
};

// A device created without a configuration, recording what it is asked to write.
class BareDevice : public Device {
public:
    explicit BareDevice(const FakeDeviceTypeInfo *type) : Device(nullptr, new FakeDeviceInfo(type, QString())) {}
    // This always reports the device as open.
    bool isOpened() const override { return true; }
    // Holds every configuration pointer passed to protConfigure, in call order.
    QList<const KvMeas::DeviceConfig *> configured;
    // Returned by every protConfigure call. Default-constructed, it means success.
    Error result;

protected:
    Error protOpen() override { return Error(); }
    Error protClose() override { return Error(); }
    Error protConfigure(KvMeas::DeviceConfig *cfg) override
    {
        configured.append(cfg);
        return result;
    }
};

} // namespace

class TestDevice : public QObject {
    Q_OBJECT
private:
    // The INI files of the settings tests are created in this directory, which QTemporaryDir
    // removes by default when it is destroyed.
    QTemporaryDir m_dir;
    FakeDeviceTypeInfo m_type{QStringLiteral("FakeDev"), QStringLiteral("FakeDev-D/2")};

    QString iniPath(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void displayStrings_data()
    {
        QTest::addColumn<QString>("modName");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("iface");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("devStr");
        QTest::addColumn<QString>("devStrFull");
        QTest::addColumn<QString>("devKey");

        // In devKey each '/' of the name and serial becomes '|', and the interface is named. A
        // location appears only in devStrFull, in parentheses.
        QTest::newRow("slash in name and serial, PCI")
            << "X-D/2" << "12/34" << int(Device::InterfacePCI) << "bus 3"
            << "X-D/2, 12/34" << "X-D/2, 12/34 (bus 3)" << "X-D|2, 12|34, PCI|PCIe";
        // An empty serial and an empty location are left out, with no empty separators or
        // parentheses.
        QTest::newRow("no serial, USB") << "X" << "" << int(Device::InterfaceUSB) << ""
                                        << "X" << "X" << "X, USB";
        QTest::newRow("ethernet with address") << "X" << "777" << int(Device::InterfaceEthernet) << "10.0.0.5"
                                               << "X, 777" << "X, 777 (10.0.0.5)" << "X, 777, Ethernet";
        // The value 7 is not one of the named interfaces, so the key shows "Unknown".
        QTest::newRow("unnamed interface value") << "X" << "1" << 7 << "" << "X, 1" << "X, 1" << "X, 1, Unknown";
    }

    void displayStrings()
    {
        QFETCH(QString, modName);
        QFETCH(QString, serial);
        QFETCH(int, iface);
        QFETCH(QString, location);
        // The type name gives name(), and the modification gives the model part of devStr and
        // devKey.
        FakeDeviceTypeInfo type(QStringLiteral("X"), modName);
        FakeDevice dev(&type, serial);
        dev.setIface(static_cast<Device::DeviceInterface>(iface));
        dev.setLocation(location);
        // QTEST compares with the column of that name in the current data row.
        QTEST(dev.devStr(), "devStr");
        QTEST(dev.devStrFull(), "devStrFull");
        QTEST(dev.devKey(), "devKey");
        QCOMPARE(dev.name(), QString("X"));
        QCOMPARE(dev.modificationName(), modName);
    }

    void openAndCloseAreLogged()
    {
        FakeDevice dev(&m_type, QStringLiteral("5"));
        KvTest::LogSpy log;
        QVERIFY(dev.open().isSuccess());
        QVERIFY(dev.isOpened());
        const Error fail(-5, QStringLiteral("no close"), Error::ERRTYPE_USER);
        // Only the next protClose fails, and close() hands back that exact error.
        dev.failNext(QStringLiteral("protClose"), fail);
        QCOMPARE(dev.close(), fail);

        const auto msgs = log.messages();
        // Each message starts with devStr; this device's is "FakeDev-D/2, 5". A successful open is
        // logged at Detail level, and a failed close at Error level with the error attached.
        QCOMPARE(msgs.size(), 2);
        QCOMPARE(msgs[0]->level().number(), LogLevel::Detail);
        QCOMPARE(msgs[0]->text(), QString("FakeDev-D/2, 5: Device opened successfully"));
        QCOMPARE(msgs[1]->level().number(), LogLevel::Error);
        QCOMPARE(msgs[1]->text(), QString("FakeDev-D/2, 5: Device close error"));
        QCOMPARE(msgs[1]->error(), fail);
    }

    void configurationSavedAndLoadedBackEqual()
    {
        FakeDevice dev(&m_type, QStringLiteral("1"));
        FakeDeviceConfig cfg(&m_type);
        cfg.label = QStringLiteral("bench 4");
        cfg.adcSetChEnabled(0, false);
        cfg.adcSetChEnabled(5, true);
        cfg.adcSetChEnabled(17, true);
        cfg.adcSetChMode(5, KvMeas::DevAdcStdSeq32Config::AdcChModeDiff);
        cfg.adcSetChMode(17, KvMeas::DevAdcStdSeq32Config::AdcChModeZero);
        cfg.adcSetChRangeNum(17, 3);
        cfg.adcSetFreq(1000000);
        cfg.adcSetChFreq(1000);
        cfg.adcSetUseMaxChFreq(false);
        cfg.outSyncDacChEnable(1, true);
        cfg.outSyncDigChEnable(15, true);
        cfg.outSyncSetRamMode(KvMeas::DevOutSyncConfig::OutSyncRamModeStream);
        QVERIFY(dev.configure(&cfg).isSuccess());

        const QString path = iniPath("roundtrip.ini");
        {
            QSettings set(path, QSettings::IniFormat);
            set.beginGroup("Devices");
            // The configuration is written to a subgroup named after devKey inside "Devices".
            QVERIFY(dev.saveConfig(set, dev.devKey()).isSuccess());
            set.endGroup();
        }

        FakeDevice other(&m_type, QStringLiteral("1"));
        {
            QSettings set(path, QSettings::IniFormat);
            // The saved group records the configuration's type name, and loading checks that
            // record.
            QCOMPARE(set.value("Devices/" + dev.devKey() + "/configDevTypeName").toString(), QString("fake"));
            set.beginGroup("Devices");
            QVERIFY(other.loadConfig(set, dev.devKey()).isSuccess());
        }
        const FakeDeviceConfig *a = dev.fakeConfig();
        const FakeDeviceConfig *b = other.fakeConfig();
        QCOMPARE(b->label, a->label);
        for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch) {
            QCOMPARE(b->adcChEnabled(ch), a->adcChEnabled(ch));
            QCOMPARE(b->adcChMode(ch), a->adcChMode(ch));
            QCOMPARE(b->adcChRangeNum(ch), a->adcChRangeNum(ch));
        }
        // The requested frequencies come back exactly. The actual frequencies are derived from the
        // requests and are compared with the original device's values.
        QCOMPARE(b->adcReqFreq(), 1000000.0);
        QCOMPARE(b->adcReqChFreq(), 1000.0);
        QCOMPARE(b->adcUseMaxChFreq(), false);
        QCOMPARE(b->adcFreq(), a->adcFreq());
        QCOMPARE(b->adcChFreq(), a->adcChFreq());
        // Channel 0 was switched off, so only channels 5 and 17 are enabled.
        QCOMPARE(b->adcEnabledChCnt(), 2u);
        QVERIFY(!b->outSyncDacChEnabled(0));
        QVERIFY(b->outSyncDacChEnabled(1));
        QVERIFY(b->outSyncDigChEnabled(15));
        QCOMPARE(b->outSyncRamMode(), KvMeas::DevOutSyncConfig::OutSyncRamModeStream);
        // The loaded configuration reached the device.
        QCOMPARE(other.configured().last()->label, QString("bench 4"));
    }

    void saveWithEmptyKeyUsesLoadedKeyOrWritesNothing()
    {
        const QString path = iniPath("emptykey.ini");
        KvTest::LogSpy log;
        FakeDevice dev(&m_type);
        {
            QSettings set(path, QSettings::IniFormat);
            set.beginGroup("Devices");
            // Without a key, and with no key from an earlier load, saving succeeds but writes
            // nothing. It logs one warning, which is checked below.
            QVERIFY(dev.saveConfig(set).isSuccess());
            set.endGroup();
            set.sync();
            QVERIFY(set.allKeys().isEmpty());
        }
        QCOMPARE(log.atLevel(LogLevel::Warning).size(), 1);

        QSettings set(path, QSettings::IniFormat);
        set.setValue("Devices/mine/configDevTypeName", "fake");
        set.setValue("Devices/mine/Label", "first");
        set.beginGroup("Devices");
        FakeDeviceConfig cfg(&m_type);
        // Loading remembers "mine" as the configuration's current key.
        QVERIFY(cfg.loadConfig(set, "mine").isSuccess());
        QCOMPARE(cfg.currentKey(), QString("mine"));
        QCOMPARE(cfg.label, QString("first"));
        QCOMPARE(FakeDeviceConfig(cfg).currentKey(), QString()); // a copy starts without key
        cfg.label = QStringLiteral("second");
        // An empty key falls back to the remembered "mine", so this overwrites the label stored
        // there.
        QVERIFY(cfg.saveConfig(set, QString()).isSuccess());
        QCOMPARE(cfg.currentKey(), QString("mine"));
        set.endGroup();
        QCOMPARE(set.value("Devices/mine/Label").toString(), QString("second"));
        // Nothing was written at the top level of the file, only inside the "Devices" group.
        QCOMPARE(set.childKeys(), QStringList());
    }

    void groupOfAnotherTypeIsSkipped_data()
    {
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("found");
        QTest::newRow("other type") << "m730" << "m730";
        // When the type entry is missing, the warning names an empty type.
        QTest::newRow("missing type") << "" << "";
    }

    void groupOfAnotherTypeIsSkipped()
    {
        QFETCH(QString, storedType);
        QFETCH(QString, found);
        const QString path = iniPath("othertype_" + storedType + ".ini");
        {
            QSettings set(path, QSettings::IniFormat);
            if (!storedType.isEmpty())
                set.setValue("dev/configDevTypeName", storedType);
            set.setValue("dev/Label", "foreign");
            set.setValue("dev/Adc/FreqAdc", 1000);
        }
        FakeDevice dev(&m_type);
        const double freqBefore = dev.fakeConfig()->adcFreq();
        KvTest::LogSpy log;
        QSettings set(path, QSettings::IniFormat);
        // Loading a group of a foreign type still reports success. It logs one warning and leaves
        // the label and frequency unchanged.
        QVERIFY(dev.loadConfig(set, "dev").isSuccess());

        const auto warnings = log.atLevel(LogLevel::Warning);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0]->text(),
                 QString("Found configuration for invalid device type: expected fake, found %1").arg(found));
        QCOMPARE(dev.fakeConfig()->label, QString());
        QCOMPARE(dev.fakeConfig()->adcFreq(), freqBefore);
    }

    void missingGroupReappliesCurrentConfiguration()
    {
        FakeDevice dev(&m_type);
        QSettings set(iniPath("empty.ini"), QSettings::IniFormat);
        KvTest::LogSpy log;
        // With no such group, loading succeeds and sends the current configuration to the device
        // once more.
        QVERIFY(dev.loadConfig(set, "nothing here").isSuccess());
        QCOMPARE(dev.calls(), QStringList{"protConfigure"});
        // A device never saved before is no configuration of another type.
        QVERIFY(log.atLevel(LogLevel::Warning).isEmpty());
        // The configuration does not take on the key of a group that was not found.
        QVERIFY(dev.currentConfig()->currentKey().isEmpty());
    }

    void rejectedConfigurationKeepsCurrent()
    {
        FakeDevice dev(&m_type);
        FakeDeviceConfig first(&m_type);
        first.label = QStringLiteral("accepted");
        QVERIFY(dev.configure(&first).isSuccess());
        const KvMeas::DeviceConfig *current = dev.currentConfig();

        auto *candidate = new FakeDeviceConfig(&m_type);
        candidate->label = QStringLiteral("rejected");
        const Error fail(-3, QStringLiteral("refused"), Error::ERRTYPE_DEVNATIVE_M730);
        dev.failNext(QStringLiteral("protConfigure"), fail);
        dev.clearCalls();
        KvTest::LogSpy log;
        // The device is sent the candidate. When that is refused, it is sent the current
        // configuration again, so the device goes back to it.
        QCOMPARE(dev.configure(candidate), fail);
        // The caller keeps ownership of what it passed.
        candidate->label = QStringLiteral("changed after");
        delete candidate;

        QCOMPARE(dev.currentConfig(), current);
        QCOMPARE(dev.fakeConfig()->label, QString("accepted"));
        const auto sent = dev.configured();
        // Three configurations were sent: the first accepted one, the rejected candidate, and the
        // restore. The calls were cleared after the first, so two protConfigure calls remain.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[1]->label, QString("rejected"));
        QCOMPARE(sent[2]->label, QString("accepted"));
        QCOMPARE(dev.calls(), (QStringList{"protConfigure", "protConfigure"}));

        const auto errors = log.atLevel(LogLevel::Error);
        QCOMPARE(errors.size(), 1);
        // The device has no serial, so devStr is just the modification name.
        QCOMPARE(errors[0]->text(), QString("FakeDev-D/2: Device configuration error"));
        QCOMPARE(errors[0]->error(), fail);

        // Re-applying the current configuration sends it once more.
        QVERIFY(dev.configure().isSuccess());
        QCOMPARE(dev.configured().last()->label, QString("accepted"));
        QCOMPARE(dev.currentConfig(), current);
    }

    void deviceWithoutConfiguration()
    {
        BareDevice dev(&m_type);
        FakeDeviceConfig cfg(&m_type);
        dev.result = Error(-1, QStringLiteral("refused"), Error::ERRTYPE_USER);
        // The device configures a copy, never the caller's object.
        QCOMPARE(dev.configure(&cfg), dev.result);
        // Nothing to go back to: the device is not sent a null configuration.
        QCOMPARE(dev.configured.size(), 1);
        QVERIFY(dev.configured[0] != &cfg);
        QVERIFY(!dev.currentConfig());

        dev.result = Error();
        // On success the device keeps its own copy as the current configuration.
        QVERIFY(dev.configure(&cfg).isSuccess());
        QVERIFY(dev.currentConfig());
        QVERIFY(dev.currentConfig() != &cfg);

        BareDevice empty(&m_type);
        QSettings set(iniPath("bare.ini"), QSettings::IniFormat);
        // With no configuration, saving and loading both succeed. Nothing is written and the
        // device is not sent anything.
        QVERIFY(empty.saveConfig(set, "k").isSuccess());
        QVERIFY(empty.loadConfig(set, "k").isSuccess());
        QVERIFY(set.allKeys().isEmpty());
        QVERIFY(empty.configured.isEmpty());
    }

    void newIdentityUpdatesConfiguration()
    {
        static SmallTypeInfo small;
        FakeDevice dev(&m_type, QStringLiteral("9"));
        FakeDeviceConfig cfg(&m_type);
        cfg.adcSetChEnabled(3, true);
        cfg.adcSetChEnabled(12, true);
        QVERIFY(dev.configure(&cfg).isSuccess());
        QCOMPARE(dev.fakeConfig()->adcEnabledChCnt(), 3u);

        // The configuration follows the new type. The channel counts become 8 ADC, 1 DAC and 8
        // digital.
        dev.replaceInfo(new FakeDeviceInfo(&small, QStringLiteral("9")));
        QCOMPARE(dev.modificationName(), QString("FakeDev-8"));
        QCOMPARE(dev.fakeConfig()->adcInfo(), static_cast<const KvMeas::DevAdcInfo *>(&small));
        // Channel 12 is beyond the new model's channels.
        QCOMPARE(dev.fakeConfig()->adcEnabledChCnt(), 2u);
        QCOMPARE(dev.fakeConfig()->outSyncDacChannelsCount(), 1);
        QCOMPARE(dev.fakeConfig()->outSyncDigChannelsCount(), 8);
    }

    void validatorsAndReferences()
    {
        FakeDeviceTypeInfo otherType(QStringLiteral("Other"));
        FakeDevice a(&m_type, QStringLiteral("1"));
        FakeDevice b(&otherType, QStringLiteral("1"));

        const KvMeas::DeviceNameValidator any;
        // A validator built without names accepts any device but rejects null.
        QVERIFY(any.deviceValid(&a));
        QVERIFY(!any.deviceValid(nullptr));
        const KvMeas::DeviceNameValidator only(QStringList{"FakeDev"});
        QVERIFY(only.deviceValid(&a));
        QVERIFY(!only.deviceValid(&b));
        const KvMeas::DeviceNameValidator caseSensitive(QStringList{"fakedev"});
        // The name match is case-sensitive.
        QVERIFY(!caseSensitive.deviceValid(&a));

        FakeDeviceInfo anySerial(&m_type, QString());
        FakeDeviceInfo serial2(&m_type, QStringLiteral("2"));
        const KvMeas::DeviceRef refAny(&anySerial);
        const KvMeas::DeviceRef ref2(&serial2);
        // A reference with an empty serial matches a device of the same type with any serial. A
        // different type name fails, as does a different serial.
        QVERIFY(refAny.checkDevice(&a));
        QVERIFY(!refAny.checkDevice(&b));
        QVERIFY(!ref2.checkDevice(&a));
        // An empty serial also matches any serial when two references are compared.
        QVERIFY(refAny.sameDevice(&ref2));

        auto parent = QSharedPointer<const KvMeas::DeviceRef>::create(&serial2);
        const KvMeas::DeviceRef child(&anySerial, parent);
        // The parent reference takes part in the comparison, so a child differs from an identical
        // reference that has no parent.
        QVERIFY(!child.sameDevice(&refAny));
        const KvMeas::DeviceRef copy(child);
        // A copy keeps the parent, so it matches the original.
        QVERIFY(copy.sameDevice(&child));
    }
};

QTEST_GUILESS_MAIN(TestDevice)
#include "tst_Device.moc"
