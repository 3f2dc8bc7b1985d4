/*
 * Tests m730Config, the settings of an m730-family module, with the simulator underneath.
 * configFor points a configuration at a model's type info and updates it, the way a device does.
 * setNonDefaults and compareFamilyFields set and compare every family field. Each case gets its
 * own INI file in a temporary directory. WarningCapture records the load warnings, and warningFor
 * builds the text expected for one of them. The cases cover defaults, setter limits, save-and-load
 * round trips, how each invalid key is rejected and keeps its current value, limits that depend on
 * the model, the ADC frequency cap seen in the simulator's call trace, and output-frequency
 * rounding.
 */
#include <QtTest>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "log/Log.h"
#include "m730sim.h"
#include "m730Config.h"
#include "m730TypeInfo.h"
#include "modules/N730/N730TypeInfo.h"
#include "modules/P730/P730TypeInfo.h"
#include "modules/R36/R36TypeInfo.h"

using namespace KvMeas;

namespace {

// Collects the warnings the log receives while it lives.
class WarningCapture {
public:
    WarningCapture()
    {
        // Keeps only the text of Warning messages, which is the level load problems are reported
        // at. The connection is direct, so the texts are present once loadConfig returns.
        m_conn = QObject::connect(Log::instance(), &Log::message, [this](QSharedPointer<LogMessage> msg) {
            if (msg->level().number() == LogLevel::Warning)
                m_texts << msg->text();
        });
    }
    ~WarningCapture() { QObject::disconnect(m_conn); }
    const QStringList &texts() const { return m_texts; }

private:
    QMetaObject::Connection m_conn;
    QStringList m_texts;
};

// A configuration for the given model, as a device points it at its type.
std::unique_ptr<m730Config> configFor(const m730TypeInfo *type)
{
    auto cfg = std::make_unique<m730Config>();
    // After these two calls the model's own limits are in force. For example, an R36 configuration
    // already has its 48 MHz reference, as freshR36UsesItsReference checks.
    cfg->updateDevTypeInfo(type);
    cfg->updateConfig();
    return cfg;
}

// A configuration whose family fields all differ from the defaults.
void setNonDefaults(m730Config &cfg, bool r36)
{
    // Every third channel is enabled and modes alternate. Ranges use ch % 4 on R36 and ch % 6
    // otherwise, which keeps them inside what each model accepts on load (syncRangeFollowsModel:
    // R36 refuses 4, N730 refuses 6). Averages use (ch * 5) % 129, which stays within 0..128.
    for (int ch = 0; ch < 32; ++ch) {
        cfg.adcSetChEnabled(ch, ch % 3 == 0);
        cfg.adcSetChMode(ch, ch % 2 ? DevAdcStdSeq32Config::AdcChModeZero : DevAdcStdSeq32Config::AdcChModeComm);
        cfg.adcSetChRangeNum(ch, ch % (r36 ? 4 : 6));
        cfg.adcSetChAvg(ch, (ch * 5) % 129);
    }
    cfg.adcSetFreq(100000);
    cfg.setFreqMode(M730_SYNC_DI_SYN2_FALL);
    cfg.setStartMode(r36 ? R36_SYNC_ADC_EDGE_FALL : M730_SYNC_DI_SYN1_FALL);
    // Channel 17 uses mode 2, because mode 1 is refused on channels 16 and up
    // (differentialStartChannelOnlyBelow16). The range is kept below the model's limit for the
    // same reason as above.
    cfg.setAdcSyncValue(17, 2, r36 ? 3 : 5, -7.25);
    cfg.setRefFreqInternal(M730_REF_FREQ_1500KHZ);
    cfg.setRefFreqExternal(1234567.5);
    cfg.setPullups(0x2D);
    cfg.setOutSyncGenFreq(250000);
    cfg.setDoutAsyncEnabled(true);
    cfg.setDoutAsyncValue(0xFFFF8001u);
    cfg.setBfEnalbed(true);
    // A comma and a non-ASCII letter check that such a value survives an INI write and read.
    cfg.setBfFirmwareFilename(QString::fromUtf8("/opt/firm/bf, ü.ldr"));
    cfg.outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeStream);
    // The DAC block is set only when the configuration reports two DAC channels.
    if (cfg.outSyncDacChannelsCount() == 2) {
        cfg.outSyncDacChEnable(1, true);
        DevOutSyncConfig::DacPreset preset;
        preset.type = DevOutSyncConfig::DacPreset::TypeSpecValue;
        preset.value = -2.5;
        cfg.outSyncDacSetPreset(1, preset);
    }
}

void compareFamilyFields(const m730Config &a, const m730Config &b)
{
    for (int ch = 0; ch < 32; ++ch) {
        QCOMPARE(a.adcChAvg(ch), b.adcChAvg(ch));
        QCOMPARE(a.adcChEnabled(ch), b.adcChEnabled(ch));
        QCOMPARE(a.adcChMode(ch), b.adcChMode(ch));
        QCOMPARE(a.adcChRangeNum(ch), b.adcChRangeNum(ch));
    }
    QCOMPARE(a.freqMode(), b.freqMode());
    QCOMPARE(a.startMode(), b.startMode());
    QCOMPARE(a.refFreqInternal(), b.refFreqInternal());
    QCOMPARE(a.refFreqExternal(), b.refFreqExternal());
    QCOMPARE(a.adcSyncChannel(), b.adcSyncChannel());
    QCOMPARE(a.adcSyncChannelMode(), b.adcSyncChannelMode());
    QCOMPARE(a.adcSyncChannelRange(), b.adcSyncChannelRange());
    QCOMPARE(a.adcSyncValue(), b.adcSyncValue());
    QCOMPARE(a.pullups(), b.pullups());
    QCOMPARE(a.outSyncGenFreq(), b.outSyncGenFreq());
    QCOMPARE(a.doutAsyncEnabled(), b.doutAsyncEnabled());
    QCOMPARE(a.doutAsyncValue(), b.doutAsyncValue());
    QCOMPARE(a.bfIsEnabled(), b.bfIsEnabled());
    QCOMPARE(a.bfFirmwareFilename(), b.bfFirmwareFilename());
    QCOMPARE(a.outSyncRamMode(), b.outSyncRamMode());
    QCOMPARE(a.outSyncDacChannelsCount(), b.outSyncDacChannelsCount());
    // The DAC loop relies on the channel count already being equal, which the comparison just
    // before it checks.
    for (int ch = 0; ch < a.outSyncDacChannelsCount(); ++ch) {
        QCOMPARE(a.outSyncDacChEnabled(ch), b.outSyncDacChEnabled(ch));
        QCOMPARE(a.outSyncDacPreset(ch).type, b.outSyncDacPreset(ch).type);
        QCOMPARE(a.outSyncDacPreset(ch).value, b.outSyncDacPreset(ch).value);
    }
    // The computed ADC rates come last, so a mismatch in any input above it shows up before its
    // effect on these derived values.
    QCOMPARE(a.adcFreq(), b.adcFreq());
    QCOMPARE(a.adcChFreq(), b.adcChFreq());
}

QString warningFor(const QString &key, const QString &text)
{
    // The expected text of a load warning for a settings key, for example "Load config (device
    // m730, key K): Invalid AdcSyncChannel".
    return QString("Load config (device m730, key %1): %2").arg(key, text);
}

} // namespace

// Lets the data tables hold type-info pointers.
Q_DECLARE_METATYPE(const KvMeas::m730TypeInfo *)

class TestM730Config : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the INI files, so newSettings() hands out cfg1.ini, cfg2.ini and so on, and no case
    // reads another's file.
    int m_fileNo = 0;

    // A fresh INI file for each case.
    std::unique_ptr<QSettings> newSettings()
    {
        // The file lives in m_dir, which is removed together with the test object.
        return std::make_unique<QSettings>(m_dir.filePath(QString("cfg%1.ini").arg(++m_fileNo)), QSettings::IniFormat);
    }

private slots:
    void defaults()
    {
        // A configuration with no type info yet has averaging 1 on all 32 channels and internal
        // timing. refFreq() follows the 2 MHz internal reference, not the 1.5 MHz external one.
        const m730Config cfg;
        QCOMPARE(cfg.configDevTypeName(), QString("m730"));
        QCOMPARE(m730Config::typeConfigName(), QString("m730"));
        for (int ch = 0; ch < 32; ++ch)
            QCOMPARE(cfg.adcChAvg(ch), 1);
        QCOMPARE(cfg.freqMode(), M730_SYNC_INTERNAL);
        QCOMPARE(cfg.startMode(), M730_SYNC_INTERNAL);
        QCOMPARE(cfg.refFreqInternal(), M730_REF_FREQ_2000KHZ);
        QCOMPARE(cfg.refFreqExternal(), 1500000.);
        QCOMPARE(cfg.refFreq(), 2000000.);
        QCOMPARE(cfg.pullups(), 0u);
        QVERIFY(!cfg.doutAsyncEnabled());
        QVERIFY(!cfg.bfIsEnabled());
        QVERIFY(!cfg.adcExternalStart());
        QCOMPARE(cfg.outSyncDacChannelsCount(), 2);
        QCOMPARE(cfg.outSyncDigChannelsCount(), 16);
        // adcConfig() and outSyncConfig() return the same object viewed through its base classes.
        QCOMPARE(cfg.adcConfig(), static_cast<const DevAdcConfig *>(&cfg));
        QCOMPARE(cfg.outSyncConfig(), static_cast<const DevOutSyncConfig *>(&cfg));
    }

    // R36 always uses its 48 MHz internal reference. The setter ignores any other value, and 48
    // MHz is what gets saved. N730 keeps 2 MHz.
    void freshR36UsesItsReference()
    {
        auto cfg = configFor(R36TypeInfo::defaultInfo());
        QCOMPARE(cfg->refFreqInternal(), R36_REF_FREQ_48000KHZ);
        QCOMPARE(cfg->refFreq(), 48000000.);

        // Nothing the dialog or a file offers gives it another one.
        cfg->setRefFreqInternal(M730_REF_FREQ_2000KHZ);
        QCOMPARE(cfg->refFreqInternal(), R36_REF_FREQ_48000KHZ);

        auto set = newSettings();
        cfg->saveConfig(*set, "R");
        QCOMPARE(set->value("R/RefFreq").toInt(), 48000000);

        auto n730 = configFor(N730TypeInfo::defaultInfo());
        QCOMPARE(n730->refFreqInternal(), M730_REF_FREQ_2000KHZ);
    }

    // An external frequency mode makes refFreq() the external value and sets adcExternalStart().
    // An external start mode alone also sets it.
    void refFreqFollowsFreqMode()
    {
        m730Config cfg;
        cfg.setRefFreqExternal(1000000);
        cfg.setFreqMode(M730_SYNC_DI_SYN1_RISE);
        QCOMPARE(cfg.refFreq(), 1000000.);
        QVERIFY(cfg.adcExternalStart());
        cfg.setFreqMode(M730_SYNC_INTERNAL);
        QCOMPARE(cfg.refFreq(), 2000000.);
        QVERIFY(!cfg.adcExternalStart());
        cfg.setStartMode(M730_SYNC_DI_SYN2_RISE);
        QVERIFY(cfg.adcExternalStart());
    }

    void setterLimits_data()
    {
        QTest::addColumn<int>("avg");
        QTest::addColumn<int>("storedAvg");
        QTest::addColumn<double>("extRef");
        QTest::addColumn<double>("storedExtRef");
        // Averaging is clamped to 0..128. The external reference accepts values above 0 and up to
        // 2 MHz, clamping larger ones to 2 MHz. Zero, negative, NaN and infinite values leave the
        // 1.5 MHz default.
        QTest::newRow("in range") << 64 << 64 << 1000000. << 1000000.;
        QTest::newRow("upper bound") << 128 << 128 << 2000000. << 2000000.;
        QTest::newRow("above") << 129 << 128 << 3000000. << 2000000.;
        QTest::newRow("zero") << 0 << 0 << 0. << 1500000.;
        QTest::newRow("negative") << -3 << 0 << -1. << 1500000.;
        QTest::newRow("not finite") << 1000 << 128 << qQNaN() << 1500000.;
        QTest::newRow("infinite") << 1 << 1 << qInf() << 1500000.;
    }

    void setterLimits()
    {
        QFETCH(int, avg);
        QFETCH(int, storedAvg);
        QFETCH(double, extRef);
        QFETCH(double, storedExtRef);
        m730Config cfg;
        cfg.adcSetChAvg(31, avg);
        QCOMPARE(cfg.adcChAvg(31), storedAvg);
        cfg.setRefFreqExternal(extRef);
        QCOMPARE(cfg.refFreqExternal(), storedExtRef);
        // Indexes outside 0..31 are ignored when writing. Reading index 32 gives 1.
        cfg.adcSetChAvg(32, 5); // outside the table: ignored
        cfg.adcSetChAvg(-1, 5);
        QCOMPARE(cfg.adcChAvg(32), 1);
    }

    void saveLoadRoundTrip_data()
    {
        QTest::addColumn<const m730TypeInfo *>("type");
        QTest::addColumn<int>("startMode");
        QTest::newRow("N730") << static_cast<const m730TypeInfo *>(N730TypeInfo::defaultInfo())
                              << int(M730_SYNC_DI_SYN1_FALL);
        QTest::newRow("P730") << static_cast<const m730TypeInfo *>(P730TypeInfo::typeInfoGal())
                              << int(M730_SYNC_DI_SYN2_RISE);
        // One R36 row for each start mode from ABOVE_LEVEL to EDGE_FALL, since those modes exist
        // only on R36.
        for (int mode = R36_SYNC_ADC_ABOVE_LEVEL; mode <= R36_SYNC_ADC_EDGE_FALL; ++mode)
            QTest::newRow(qPrintable(QString("R36 start %1").arg(mode)))
                << static_cast<const m730TypeInfo *>(R36TypeInfo::defaultInfo()) << mode;
    }

    void saveLoadRoundTrip()
    {
        QFETCH(const m730TypeInfo *, type);
        QFETCH(int, startMode);
        // Tells R36 apart by its 48 MHz internal reference.
        const bool r36 = type->RefFreqInternal() == 48000000.;

        auto src = configFor(type);
        setNonDefaults(*src, r36);
        src->setStartMode(static_cast<t_m730_sync_mode>(startMode));
        // updateConfig() runs again after the start mode changes, so the derived rates are current
        // before saving.
        src->updateConfig();

        auto set = newSettings();
        // The data is saved inside the "Devices" group under a key with a space, so the load has
        // to open the same group. sync() writes the file before the second QSettings reads it.
        set->beginGroup("Devices");
        QVERIFY(src->saveConfig(*set, "dev key").isSuccess());
        set->endGroup();
        set->sync();

        WarningCapture warnings;
        auto dst = configFor(type);
        QSettings rd(set->fileName(), QSettings::IniFormat);
        rd.beginGroup("Devices");
        QVERIFY(dst->loadConfig(rd, "dev key").isSuccess());
        QCOMPARE(warnings.texts(), QStringList());
        // A load remembers the key it read. A clone does not copy that key, as the check further
        // down shows.
        QCOMPARE(dst->currentKey(), QString("dev key"));
        QCOMPARE(int(dst->startMode()), startMode);
        // setNonDefaults asked for 1.5 MHz. N730 and P730 keep that value, while R36 stays at 48
        // MHz.
        QCOMPARE(dst->refFreqInternal(), r36 ? R36_REF_FREQ_48000KHZ : M730_REF_FREQ_1500KHZ);
        QCOMPARE(dst->doutAsyncValue(), 0xFFFF8001u);
        compareFamilyFields(*src, *dst);

        // A clone carries the same values.
        std::unique_ptr<DeviceConfig> copy(dst->clone());
        auto *c = dynamic_cast<m730Config *>(copy.get());
        QVERIFY(c);
        QVERIFY(c->currentKey().isEmpty());
        compareFamilyFields(*dst, *c);
    }

    // A 5 MHz request is stored as 2 MHz. That saved value loads without a warning, so the load
    // limit includes 2 MHz.
    void externalReferenceAboveLimitRoundTrip()
    {
        m730Config cfg;
        cfg.setRefFreqExternal(5000000);
        QCOMPARE(cfg.refFreqExternal(), 2000000.);
        auto set = newSettings();
        cfg.saveConfig(*set, "K");
        WarningCapture warnings;
        m730Config dst;
        dst.setRefFreqExternal(1000);
        dst.loadConfig(*set, "K");
        QCOMPARE(dst.refFreqExternal(), 2000000.);
        QCOMPARE(warnings.texts(), QStringList());
    }

    void badValueKeepsCurrent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("warning");
        // Reads the field the key feeds, from a loaded configuration.
        QTest::addColumn<int>("field");

        const QString avg = "Invalid channel 3 average value";
        // QSettings numbers array entries from 1, so the key "Adc/Channels/3/Avg" feeds channel
        // index 2, which is the one field 0 reads.
        QTest::newRow("Avg above") << "Adc/Channels/3/Avg" << QVariant(129) << avg << 0;
        QTest::newRow("Avg negative") << "Adc/Channels/3/Avg" << QVariant(-1) << avg << 0;
        QTest::newRow("Avg text") << "Adc/Channels/3/Avg" << QVariant("many") << avg << 0;
        QTest::newRow("SyncFreqMode") << "SyncFreqMode" << QVariant(8) << "Invalid sync frequency mode" << 1;
        QTest::newRow("SyncFreqMode text") << "SyncFreqMode" << QVariant("ext") << "Invalid sync frequency mode" << 1;
        QTest::newRow("SyncStartMode") << "SyncStartMode" << QVariant(12) << "Invalid sync start mode" << 2;
        QTest::newRow("SyncStartMode neg") << "SyncStartMode" << QVariant(-1) << "Invalid sync start mode" << 2;
        QTest::newRow("AdcSyncChannel") << "AdcSyncChannel" << QVariant(32) << "Invalid AdcSyncChannel" << 3;
        QTest::newRow("AdcSyncChannelMode") << "AdcSyncChannelMode" << QVariant(3) << "Invalid AdcSyncChannelMode" << 4;
        QTest::newRow("AdcSyncChannelRange") << "AdcSyncChannelRange" << QVariant(6) << "Invalid AdcSyncChannelRange"
                                             << 5;
        QTest::newRow("AdcSyncChannelRange neg") << "AdcSyncChannelRange" << QVariant(-1)
                                                 << "Invalid AdcSyncChannelRange" << 5;
        QTest::newRow("AdcSyncValue above") << "AdcSyncValue" << QVariant(10.5) << "Invalid AdcSyncValue" << 6;
        QTest::newRow("AdcSyncValue nan") << "AdcSyncValue" << QVariant("nan") << "Invalid AdcSyncValue" << 6;
        // A missing key warns just as a bad value does.
        QTest::newRow("AdcSyncValue missing") << "AdcSyncValue" << QVariant() << "Invalid AdcSyncValue" << 6;
        const QString ref = "Invalid internal reference frequency value";
        // For N730, a 1 MHz or 48 MHz internal reference is rejected. Only R36 uses 48 MHz, and it
        // ignores the stored value altogether.
        QTest::newRow("RefFreq 1 MHz") << "RefFreq" << QVariant(1000000) << ref << 7;
        QTest::newRow("RefFreq 48 MHz") << "RefFreq" << QVariant(48000000) << ref << 7;
        QTest::newRow("RefFreq text") << "RefFreq" << QVariant("2MHz") << ref << 7;
        const QString ext = "Invalid external reference frequency value";
        // The external reference has the same limits on load as in the setter: above 0 and at most
        // 2 MHz, so 2000000.5 fails.
        QTest::newRow("ExtRefFreq above") << "ExtRefFreq" << QVariant(2000000.5) << ext << 8;
        QTest::newRow("ExtRefFreq zero") << "ExtRefFreq" << QVariant(0) << ext << 8;
        QTest::newRow("ExtRefFreq negative") << "ExtRefFreq" << QVariant(-100) << ext << 8;
        QTest::newRow("ExtRefFreq inf") << "ExtRefFreq" << QVariant("inf") << ext << 8;
        QTest::newRow("ExtRefFreq nan") << "ExtRefFreq" << QVariant("nan") << ext << 8;
        const QString out = "Invalid output frequency value";
        // The output frequency must be above 0 and at most 1 MHz, so 1000001 fails.
        QTest::newRow("OutFreq zero") << "OutFreq" << QVariant(0) << out << 9;
        QTest::newRow("OutFreq above") << "OutFreq" << QVariant(1000001) << out << 9;
        QTest::newRow("OutFreq nan") << "OutFreq" << QVariant("nan") << out << 9;
        QTest::newRow("OutFreq text") << "OutFreq" << QVariant("fast") << out << 9;
    }

    void badValueKeepsCurrent()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, warning);
        QFETCH(int, field);

        const std::function<QVariant(const m730Config &)> fields[] = {
            [](const m730Config &c) { return QVariant(c.adcChAvg(2)); },
            [](const m730Config &c) { return QVariant(int(c.freqMode())); },
            [](const m730Config &c) { return QVariant(int(c.startMode())); },
            [](const m730Config &c) { return QVariant(c.adcSyncChannel()); },
            [](const m730Config &c) { return QVariant(c.adcSyncChannelMode()); },
            [](const m730Config &c) { return QVariant(c.adcSyncChannelRange()); },
            [](const m730Config &c) { return QVariant(c.adcSyncValue()); },
            [](const m730Config &c) { return QVariant(int(c.refFreqInternal())); },
            [](const m730Config &c) { return QVariant(c.refFreqExternal()); },
            // The requested output frequency shows only in what is saved.
            [this](const m730Config &c) {
                auto set = newSettings();
                c.saveConfig(*set, "S");
                return QVariant(set->value("S/OutFreq").toDouble());
            },
        };

        // A stored default configuration with one key spoilt...
        auto set = newSettings();
        m730Config stored;
        // A default configuration is saved, then one key is overwritten or, when the row has no
        // value, removed.
        stored.saveConfig(*set, "K");
        if (value.isValid())
            set->setValue("K/" + key, value);
        else
            set->remove("K/" + key);
        set->sync();

        // ...loaded into one whose values all differ from the defaults.
        auto cur = configFor(N730TypeInfo::defaultInfo());
        // All current values differ from the defaults in the file, so a kept value cannot be
        // mistaken for a loaded default.
        setNonDefaults(*cur, false);
        cur->updateConfig();
        const QVariant before = fields[field](*cur);

        WarningCapture warnings;
        QSettings rd(set->fileName(), QSettings::IniFormat);
        // A bad key never makes the load fail. It gives exactly one warning and keeps that field's
        // current value.
        QVERIFY(cur->loadConfig(rd, "K").isSuccess());
        QCOMPARE(warnings.texts(), QStringList{warningFor("K", warning)});
        QCOMPARE(fields[field](*cur), before);
        // The other keys were read.
        if (field != 2)
            QCOMPARE(cur->startMode(), M730_SYNC_INTERNAL);
        else
            QCOMPARE(cur->freqMode(), M730_SYNC_INTERNAL);
    }

    void differentialStartChannelOnlyBelow16()
    {
        auto set = newSettings();
        m730Config().saveConfig(*set, "K");
        set->setValue("K/AdcSyncChannelMode", 1);
        m730Config cfg;
        // Sets mode 2 before each load, so a rejected mode can be seen as still being 2.
        cfg.setAdcSyncValue(0, 2, 0, 0);
        set->setValue("K/AdcSyncChannel", 15);
        cfg.loadConfig(*set, "K");
        QCOMPARE(cfg.adcSyncChannelMode(), 1);

        cfg.setAdcSyncValue(0, 2, 0, 0);
        set->setValue("K/AdcSyncChannel", 16);
        WarningCapture warnings;
        cfg.loadConfig(*set, "K");
        // With channel 16, the channel is still read, but mode 1 is refused and mode 2 stays, with
        // a single warning.
        QCOMPARE(cfg.adcSyncChannel(), 16);
        QCOMPARE(cfg.adcSyncChannelMode(), 2);
        QCOMPARE(warnings.texts(), QStringList{warningFor("K", "Invalid AdcSyncChannelMode")});
    }

    void syncRangeFollowsModel_data()
    {
        QTest::addColumn<const m730TypeInfo *>("type");
        QTest::addColumn<int>("range");
        QTest::addColumn<bool>("accepted");
        const auto *n = static_cast<const m730TypeInfo *>(N730TypeInfo::defaultInfo());
        const auto *p = static_cast<const m730TypeInfo *>(P730TypeInfo::defaultInfo());
        const auto *r = static_cast<const m730TypeInfo *>(R36TypeInfo::defaultInfo());
        QTest::newRow("N730 5") << n << 5 << true;
        QTest::newRow("N730 6") << n << 6 << false;
        QTest::newRow("P730 4") << p << 4 << true;
        QTest::newRow("R36 3") << r << 3 << true;
        QTest::newRow("R36 4") << r << 4 << false;
    }

    void syncRangeFollowsModel()
    {
        QFETCH(const m730TypeInfo *, type);
        QFETCH(int, range);
        QFETCH(bool, accepted);
        auto set = newSettings();
        m730Config().saveConfig(*set, "K");
        set->setValue("K/AdcSyncChannelRange", range);
        auto cfg = configFor(type);
        // Range 1 is set beforehand, so a refused range reads back as 1.
        cfg->setAdcSyncValue(1, 0, 1, 0);
        WarningCapture warnings;
        cfg->loadConfig(*set, "K");
        QCOMPARE(cfg->adcSyncChannelRange(), accepted ? range : 1);
        QCOMPARE(warnings.texts().size(), accepted ? 0 : 1);
    }

    void internalReferenceByModel_data()
    {
        QTest::addColumn<const m730TypeInfo *>("type");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("loaded");
        // N730 and P730 load the stored 1.5 MHz. R36 ignores the stored value, even -5, keeps 48
        // MHz and gives no warning.
        QTest::newRow("N730") << static_cast<const m730TypeInfo *>(N730TypeInfo::defaultInfo()) << 1500000 << 1500000;
        QTest::newRow("P730") << static_cast<const m730TypeInfo *>(P730TypeInfo::defaultInfo()) << 1500000 << 1500000;
        QTest::newRow("R36") << static_cast<const m730TypeInfo *>(R36TypeInfo::defaultInfo()) << 1500000 << 48000000;
        QTest::newRow("R36 garbage") << static_cast<const m730TypeInfo *>(R36TypeInfo::typeInfoUsb()) << -5
                                     << 48000000;
    }

    void internalReferenceByModel()
    {
        QFETCH(const m730TypeInfo *, type);
        QFETCH(int, stored);
        QFETCH(int, loaded);
        auto set = newSettings();
        m730Config().saveConfig(*set, "K");
        set->setValue("K/RefFreq", stored);
        auto cfg = configFor(type);
        WarningCapture warnings;
        cfg->loadConfig(*set, "K");
        QCOMPARE(int(cfg->refFreqInternal()), loaded);
        QCOMPARE(warnings.texts(), QStringList());
    }

    void averageArraySize_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("no array") << 0;
        QTest::newRow("5 entries") << 5;
        QTest::newRow("40 entries") << 40;
    }

    void averageArraySize()
    {
        QFETCH(int, entries);
        auto set = newSettings();
        m730Config().saveConfig(*set, "K");
        // Replaces the saved Adc group with an array of the given length, or with none at all.
        set->remove("K/Adc");
        set->beginGroup("K/Adc");
        if (entries) {
            set->beginWriteArray("Channels", entries);
            for (int i = 0; i < entries; ++i) {
                set->setArrayIndex(i);
                // Entries past 31 hold 999, which would be out of range if read. The empty warning
                // list shows they are ignored.
                set->setValue("Avg", i < 32 ? 2 : 999);
            }
            set->endArray();
        }
        set->endGroup();

        m730Config cfg;
        for (int ch = 0; ch < 32; ++ch)
            cfg.adcSetChAvg(ch, 7);
        WarningCapture warnings;
        cfg.loadConfig(*set, "K");
        QCOMPARE(warnings.texts(), QStringList());
        for (int ch = 0; ch < 32; ++ch)
            QCOMPARE(cfg.adcChAvg(ch), ch < entries ? 2 : 1);
    }

    void adcFrequencyCap_data()
    {
        QTest::addColumn<const m730TypeInfo *>("type");
        QTest::addColumn<int>("freqMode");
        QTest::addColumn<QList<int>>("avgs");
        QTest::addColumn<double>("capped");
        const auto *n = static_cast<const m730TypeInfo *>(N730TypeInfo::defaultInfo());
        const auto *r = static_cast<const m730TypeInfo *>(R36TypeInfo::defaultInfo());
        // The cap is the reference divided by the largest averaging among enabled channels, with 0
        // counting as 1. With 2 MHz and averages 1, 4, 2, 0 it is 500000. With an external 1 MHz
        // reference and largest 4 it is 250000. R36 with 48 MHz and 128 gives 375000.
        QTest::newRow("largest of 1 4 2 0") << n << 0 << QList<int>{1, 4, 2, 0} << 500000.;
        QTest::newRow("averaging 0 counts as 1") << n << 0 << QList<int>{0, 0, 0, 0} << 2000000.;
        QTest::newRow("external reference") << n << int(M730_SYNC_DI_SYN1_RISE) << QList<int>{4, 1} << 250000.;
        QTest::newRow("R36 48 MHz") << r << 0 << QList<int>{128, 2} << 375000.;
        // 48 MHz / 8 is 6 MHz, above the requested model maximum, so the 1000000 request is passed
        // on unchanged.
        QTest::newRow("R36 below the cap") << r << 0 << QList<int>{8} << 1000000.;
    }

    // What reaches the module API's calculator, and what comes back.
    void adcFrequencyCap()
    {
        QFETCH(const m730TypeInfo *, type);
        QFETCH(int, freqMode);
        QFETCH(QList<int>, avgs);
        QFETCH(double, capped);

        auto cfg = configFor(type);
        for (int ch = 0; ch < 32; ++ch) {
            // Disabled channels get averaging 128. Since the cap stays as expected, their
            // averaging does not count.
            cfg->adcSetChEnabled(ch, ch < avgs.size());
            cfg->adcSetChAvg(ch, ch < avgs.size() ? avgs[ch] : 128);
        }
        cfg->setFreqMode(freqMode);
        // The 1 MHz external reference is set in every row but only matters in the row with an
        // external frequency mode.
        cfg->setRefFreqExternal(1000000);
        cfg->adcSetFreq(type->adcFreqMax());

        // Tracing is on only while updateConfig runs, and the trace is cleared first, so the
        // entries come from this update alone.
        m730sim_trace_enable(1);
        m730sim_trace_clear();
        QVERIFY(cfg->updateConfig().isSuccess());
        m730sim_trace_enable(0);

        QString args;
        for (int i = 0; i < m730sim_trace_count(); ++i) {
            m730sim_trace_entry e;
            m730sim_trace_get(i, &e);
            // If there are several calls, the last M730_CalcAdcFreq call's arguments are the ones
            // checked.
            if (QString(e.func) == "M730_CalcAdcFreq")
                args = e.args;
        }
        // The simulator's trace has to show the channel count and the capped rate, written with up
        // to nine significant digits.
        QVERIFY2(args.contains(QString("cnt=%1 adc=%2 ").arg(avgs.size()).arg(capped, 0, 'g', 9)), qPrintable(args));
        QCOMPARE(cfg->adcFreq(), capped);
        // Each channel's rate cannot exceed the capped total divided by the number of enabled
        // channels.
        QVERIFY(cfg->adcChFreq() <= capped / avgs.size());
    }

    void outputFrequencyIsReachable_data()
    {
        QTest::addColumn<const m730TypeInfo *>("type");
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("reached");
        const auto *n = static_cast<const m730TypeInfo *>(N730TypeInfo::defaultInfo());
        const auto *r = static_cast<const m730TypeInfo *>(R36TypeInfo::defaultInfo());
        // The rate actually reached is 2 MHz / 8 = 250000 for a 300000 request on N730, while R36
        // reaches 300000 exactly.
        QTest::newRow("N730 2 MHz / 8") << n << 300000. << 250000.;
        QTest::newRow("N730 maximum") << n << 1000000. << 1000000.;
        QTest::newRow("R36 48 MHz / 80") << r << 300000. << 300000.;
    }

    void outputFrequencyIsReachable()
    {
        QFETCH(const m730TypeInfo *, type);
        QFETCH(double, requested);
        QFETCH(double, reached);
        auto cfg = configFor(type);
        cfg->setOutSyncGenFreq(requested);
        cfg->updateConfig();
        QCOMPARE(cfg->outSyncGenFreq(), reached);

        // The request, not the result, is what is saved.
        auto set = newSettings();
        cfg->saveConfig(*set, "K");
        QCOMPARE(set->value("K/OutFreq").toDouble(), requested);
    }

    // A hand-edited group full of junk loads without harm: every checked key
    // keeps its value with one warning, and the result is still usable.
    void junkGroupKeepsConfiguration()
    {
        // Every listed key holds a two-item list instead of a single value. The Channels array
        // claims size -7, and channel 1 holds "1e9".
        auto set = newSettings();
        set->beginGroup("K");
        // Set to the same name configDevTypeName() gives for m730Config.
        set->setValue("configDevTypeName", "m730");
        for (const char *key : {"SyncFreqMode", "SyncStartMode", "AdcSyncChannel", "AdcSyncChannelMode",
                                "AdcSyncChannelRange", "AdcSyncValue", "RefFreq", "ExtRefFreq", "Pullups", "OutFreq",
                                "AsyncDout/Value", "Adc/FreqAdc", "OutMode"})
            set->setValue(key, QStringList{"1", "x"});
        set->setValue("Adc/Channels/size", -7);
        set->setValue("Adc/Channels/1/Avg", "1e9");
        set->endGroup();

        auto cur = configFor(N730TypeInfo::defaultInfo());
        setNonDefaults(*cur, false);
        cur->updateConfig();
        // A copy taken before loading, used to check that rejected keys kept their values.
        std::unique_ptr<m730Config> before(static_cast<m730Config *>(cur->clone()));

        WarningCapture warnings;
        QVERIFY(cur->loadConfig(*set, "K").isSuccess());
        QCOMPARE(warnings.texts().size(), 9);
        QCOMPARE(cur->freqMode(), before->freqMode());
        QCOMPARE(cur->refFreqExternal(), before->refFreqExternal());
        QCOMPARE(cur->adcSyncValue(), before->adcSyncValue());
        QCOMPARE(cur->pullups(), before->pullups());
        QCOMPARE(cur->doutAsyncValue(), before->doutAsyncValue());
        // No array: every channel falls back to averaging 1.
        for (int ch = 0; ch < 32; ++ch)
            QCOMPARE(cur->adcChAvg(ch), 1);
        // Even after the junk, the derived rates and the reference stay positive and finite.
        QVERIFY(cur->adcFreq() > 0);
        QVERIFY(cur->outSyncGenFreq() > 0);
        QVERIFY(qIsFinite(cur->refFreq()) && cur->refFreq() > 0);
    }

    void looseWordsReadAsWritten()
    {
        auto set = newSettings();
        m730Config().saveConfig(*set, "K");
        // -1 and "4294967295" both load as 0xFFFFFFFF. Pullups and the async output word are read
        // as 32-bit unsigned values without a range check.
        set->setValue("K/Pullups", -1);
        set->setValue("K/AsyncDout/Value", "4294967295");
        m730Config cfg;
        cfg.loadConfig(*set, "K");
        QCOMPARE(cfg.pullups(), 0xFFFFFFFFu);
        QCOMPARE(cfg.doutAsyncValue(), 0xFFFFFFFFu);

        set->setValue("K/Pullups", "garbage");
        // 4294967296 is one past the 32-bit range and "garbage" is not a number. Both are skipped,
        // and the values set before loading, 4 and 9, stay.
        set->setValue("K/AsyncDout/Value", "4294967296");
        cfg.setPullups(4);
        cfg.setDoutAsyncValue(9);
        cfg.loadConfig(*set, "K");
        QCOMPARE(cfg.pullups(), 4u);
        QCOMPARE(cfg.doutAsyncValue(), 9u);
    }
};

// Uses a QCoreApplication, since the configuration needs no widgets.
QTEST_GUILESS_MAIN(TestM730Config)
#include "tst_m730Config.moc"
