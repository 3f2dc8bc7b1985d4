/*
 * Writes a configuration file the way the application does, with a filled configuration for each
 * of three models. It then mutates that text 300 times from a fixed seed. Each version goes
 * through the file check, the per-model loadConfig readers and the device tree's loadSettings.
 * checkLoaded holds the range rules that every loaded configuration must meet. readAll also bounds
 * the key depth of what the tree copied into the application's default store. The base text is
 * made once in initTestCase, and every mutation starts again from it.
 */
#include <QtTest>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTreeWidget>
#include <cmath>
#include <memory>

#include "AppIdentity.h"
#include "LogSpy.h"
#include "SettingsFileCheck.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"
#include "ifaces/out/DacSignals/DacSignalPulse.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "m730Config.h"
#include "modules/N730/N730TypeInfo.h"
#include "modules/P730/P730TypeInfo.h"
#include "modules/R36/R36TypeInfo.h"

using namespace KvMeas;
using KvMeasStudio::DeviceTree;
using KvMeasStudio::SettingsFileCheck;

namespace {

// The group that holds one child group per device; the writer and all readers open it before they
// touch any device key.
const char *const devicesGroup = "KvMeasEnviroment/DeviceTree/Devices";

// Pairs a model's type info with the group name a device of that model is saved under; readAll
// picks the type for a group by matching the type's device type name at the start of the group
// name.
struct Model {
    const m730TypeInfo *type;
    QString key;
};

const QList<Model> &models()
{
    // A function-local static, so the type infos are fetched once on first use and the list's
    // elements keep the addresses that readAll stores in its Model pointers.
    static const QList<Model> list = {{N730TypeInfo::typeInfoDspEthDac(), QStringLiteral("N730, 1001, USB")},
                                      {R36TypeInfo::typeInfoDspEthDac(), QStringLiteral("R36, 2002, Ethernet")},
                                      {P730TypeInfo::defaultInfo(), QStringLiteral("P730, 3003, PCI")}};
    return list;
}

std::unique_ptr<m730Config> configFor(const m730TypeInfo *type)
{
    // The type info is set before updateConfig, so updateConfig runs against that model; the
    // writer and every reader start from such a fresh configuration.
    auto cfg = std::make_unique<m730Config>();
    cfg->updateDevTypeInfo(type);
    cfg->updateConfig();
    return cfg;
}

// What a user's configuration holds: channels, modes, averaging, both DAC
// channels with signals, a digital line, the family settings.
void fill(m730Config &cfg)
{
    // Channels 0, 3, ..., 30, eleven in all; channel 30 ends with range 30 % 4 = 2 and averaging
    // 31, the values the unmutated round trip compares.
    for (int ch = 0; ch < 32; ch += 3) {
        cfg.adcSetChEnabled(ch, true);
        cfg.adcSetChRangeNum(ch, ch % 4);
        cfg.adcSetChAvg(ch, ch + 1);
    }
    cfg.adcSetFreq(200000);
    cfg.setStartMode(M730_SYNC_DI_SYN1_FALL);
    cfg.setAdcSyncValue(3, 0, 1, 1.5);
    cfg.setRefFreqExternal(1000000);
    cfg.setPullups(0x0F);
    cfg.setOutSyncGenFreq(500000);
    cfg.setDoutAsyncEnabled(true);
    cfg.setDoutAsyncValue(0x8001);
    cfg.setBfFirmwareFilename(QStringLiteral("/opt/bf.ldr"));
    // The DAC signals and the preset are set only where the model has two DAC channels, and the
    // digital line only where it has one, so fill works for each of the three models.
    if (cfg.outSyncDacChannelsCount() >= 2) {
        cfg.outSyncDacChEnable(0, true);
        cfg.outSyncDacSetSignal(0, QSharedPointer<DacSignal>(new DacSignalSin(2.5, 0.5, 1000, 30, false)));
        cfg.outSyncDacChEnable(1, true);
        cfg.outSyncDacSetSignal(1, QSharedPointer<DacSignal>(new DacSignalPulse(1, -1, 250, 0.25)));
        DevOutSyncConfig::DacPreset preset;
        preset.type = DevOutSyncConfig::DacPreset::TypeSpecValue;
        preset.value = -2.5;
        cfg.outSyncDacSetPreset(1, preset);
    }
    if (cfg.outSyncDigChannelsCount() > 0)
        cfg.outSyncDigChEnable(0, true);
}

// The device groups as the device tree writes them into a configuration file.
QByteArray writtenByTheApplication(const QString &file)
{
    {
        // The inner scope destroys the QSettings, which writes it to disk, before the file is read
        // back as raw bytes.
        QSettings set(file, QSettings::IniFormat);
        set.beginGroup(QLatin1String(devicesGroup));
        for (const Model &m : models()) {
            auto cfg = configFor(m.type);
            fill(*cfg);
            set.setValue(m.key + QStringLiteral("/selected"), true);
            // Saved twice, under the device key and under the type name, so the devices group
            // holds two child groups per model and the readers see both.
            cfg->saveConfig(set, m.key);
            cfg->saveConfig(set, m.type->deviceTypeName());
        }
        set.endGroup();
        set.setValue(QStringLiteral("KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled"), true);
    }
    // These raw bytes become the base text that every mutation starts from.
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

// Replacement values: 32- and 64-bit integer limits and values one past them, very large and very
// small doubles, non-finite and non-numeric text, the empty value, Qt's @-prefixed forms and
// quoted or comma-separated lists.
const QList<QByteArray> extremes = {
    "-1", "0", "2147483647", "-2147483648", "4294967296", "9223372036854775807", "-9223372036854775809",
    "1e308", "-1e308", "1e-320", "nan", "inf", "-inf", "", "abc", "true", "@Invalid()", "@ByteArray(\\xff)",
    "@Size(-1 -1)", "@Point(1 2)", "@Rect(1 2 3 4)", "\"a, b\"", "a, b, c", "\\x0", "100000"};

// One mutation of the text: bytes flipped, lines cut or duplicated, values
// and array sizes replaced by extremes, keys nested without a name.
QByteArray mutate(QByteArray text, QRandomGenerator &gen)
{
    // One to three steps; each re-splits the current text, so a later step works on the result of
    // the earlier ones.
    const int steps = 1 + int(gen.bounded(3));
    for (int s = 0; s < steps; ++s) {
        QList<QByteArray> lines = text.split('\n');
        const int at = int(gen.bounded(lines.size()));
        switch (gen.bounded(6)) {
        case 0:
            // Flips one to eight single bits at random byte positions anywhere in the text,
            // newlines included, so lines may merge or split; the isEmpty test keeps bounded from
            // being called with zero.
            for (int n = 1 + int(gen.bounded(8)); n > 0 && !text.isEmpty(); --n)
                {
                const int i = int(gen.bounded(text.size()));
                text[i] = char(text.at(i) ^ (1 << gen.bounded(8)));
            }
            // Skips the join, because lines still holds the text from before the flips and joining
            // it would undo them.
            continue;
        case 1:
            // Either drops the line or cuts it to a random length from zero to its whole length,
            // so a key may lose its value or its '='.
            if (gen.bounded(2))
                lines.removeAt(at);
            else
                lines[at].truncate(int(gen.bounded(lines[at].size() + 1)));
            break;
        case 2:
            // The copy can land anywhere up to one past the last line, which gives a duplicate key
            // or section elsewhere in the file.
            lines.insert(int(gen.bounded(lines.size() + 1)), lines.at(at));
            break;
        case 3: {
            const int eq = lines.at(at).indexOf('=');
            // Only lines with an '=' change, and the whole value after the first '=' is replaced;
            // section headers and blank lines pass through unchanged.
            if (eq >= 0)
                lines[at] = lines.at(at).left(eq + 1) + extremes.at(int(gen.bounded(extremes.size())));
            break;
        }
        case 4: {
            // An array size: the readers must not trust it.
            for (int i = 0; i < lines.size(); ++i) {
                // Searches from at onward and wraps around, so which size line is hit depends on
                // at; a text without any size line is left unchanged.
                QByteArray &line = lines[(at + i) % lines.size()];
                const int eq = line.indexOf("\\size=");
                if (eq >= 0) {
                    // eq + 6 keeps the six matched characters, so only the number after them is
                    // replaced.
                    line = line.left(eq + 6) + extremes.at(int(gen.bounded(extremes.size())));
                    break;
                }
            }
            break;
        }
        default: {
            const int eq = lines.at(at).indexOf('=');
            // eq > 0 requires a non-empty key, so a line that starts with '=' is left alone; the
            // insertion lands just before the '='.
            if (eq > 0)
                lines[at].insert(eq, gen.bounded(2) ? QByteArray("//") : QByteArray("\\\\x\\\\"));
            break;
        }
        }
        // Rejoined with the separator that split used, so a step that changed nothing gives back
        // the same text.
        text = lines.join('\n');
    }
    return text;
}

} // namespace

// Configuration files the application wrote, mutated a few hundred times
// with a fixed seed, through the readers of the device groups: the family
// keys, the ADC and output keys and the device tree's copy. Whatever the
// file holds, every value loaded lies in its range.
class TestConfigReadersMutation : public QObject {
    Q_OBJECT
private:
    // Owns the files of the run; it is created in initTestCase and deleted in cleanupTestCase.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    // The unmutated text from writtenByTheApplication, shared by both tests.
    QByteArray m_base;

    // Checks the bounds that every loaded configuration must meet, whatever the file held. A
    // failing QVERIFY2 returns only from this helper, so callers test currentTestFailed afterward.
    // The range count of channel 0 bounds every channel's range number and also the sync channel's
    // range.
    void checkLoaded(const m730Config &cfg, const m730TypeInfo *type, const char *context)
    {
        const int ranges = type->adc()->adcRangesCnt(0);
        for (int ch = 0; ch < 32; ++ch) {
            QVERIFY2(cfg.adcChAvg(ch) >= 0 && cfg.adcChAvg(ch) <= 128, context);
            QVERIFY2(cfg.adcChRangeNum(ch) >= 0 && cfg.adcChRangeNum(ch) < ranges, context);
            const auto mode = cfg.adcChMode(ch);
            // Differential mode is accepted only on channels 0 to 15; common and zero modes are
            // accepted on all 32.
            QVERIFY2(mode == DevAdcStdSeq32Config::AdcChModeComm || mode == DevAdcStdSeq32Config::AdcChModeZero
                         || (mode == DevAdcStdSeq32Config::AdcChModeDiff && ch < 16),
                     context);
        }
        QVERIFY2(std::isfinite(cfg.adcFreq()) && cfg.adcFreq() > 0 && cfg.adcFreq() <= type->adc()->adcFreqMax(),
                 context);
        QVERIFY2(std::isfinite(cfg.adcChFreq()) && cfg.adcChFreq() >= 0, context);
        QVERIFY2(int(cfg.freqMode()) >= 0 && int(cfg.freqMode()) <= 7, context);
        QVERIFY2(int(cfg.startMode()) >= 0 && int(cfg.startMode()) <= 11, context);
        QVERIFY2(cfg.adcSyncChannel() >= 0 && cfg.adcSyncChannel() < 32, context);
        QVERIFY2(cfg.adcSyncChannelRange() >= 0 && cfg.adcSyncChannelRange() < ranges, context);
        QVERIFY2(std::isfinite(cfg.adcSyncValue()) && std::fabs(cfg.adcSyncValue()) <= 10, context);
        // refFreq must be finite and positive, while the external reference frequency must not
        // exceed 2 000 000.
        QVERIFY2(std::isfinite(cfg.refFreq()) && cfg.refFreq() > 0 && cfg.refFreqExternal() <= 2000000, context);
        QVERIFY2(std::isfinite(cfg.outSyncGenFreq()) && cfg.outSyncGenFreq() > 0 && cfg.outSyncGenFreq() <= 1000000,
                 context);
        QVERIFY2(cfg.outSyncRamMode() == DevOutSyncConfig::OutSyncRamModeCycle
                     || cfg.outSyncRamMode() == DevOutSyncConfig::OutSyncRamModeStream,
                 context);
        // The channel count comes from the loaded configuration itself, so a model without DAC
        // channels skips this loop.
        for (int ch = 0; ch < cfg.outSyncDacChannelsCount(); ++ch) {
            QVERIFY2(std::isfinite(cfg.outSyncDacPreset(ch).value), context);
            if (const QSharedPointer<DacSignal> sig = cfg.outSyncDacSignal(ch))
                QVERIFY2(std::isfinite(sig->signalFreq()), context);
        }
    }

    // Runs every reader over the file, unless the file check refuses it.
    void readAll(const QString &file, const QByteArray &label, DeviceTree &tree, bool *accepted)
    {
        *accepted = SettingsFileCheck(file).accepted();
        // A refused file is counted by the caller but not read at all.
        if (!*accepted)
            return;
        QSettings set(file, QSettings::IniFormat);
        set.beginGroup(QLatin1String(devicesGroup));
        const QStringList groups = set.childGroups();
        for (const QString &group : groups) {
            // Each group into the configuration of the model it names, as a
            // device of that model would load it; the others into the N730's.
            const Model *model = &models().first();
            for (const Model &m : models()) {
                if (group.startsWith(m.type->deviceTypeName()))
                    model = &m;
            }
            auto cfg = configFor(model->type);
            cfg->loadConfig(set, group);
            const QByteArray context = label + ", group \"" + group.toUtf8() + '"';
            checkLoaded(*cfg, model->type, context.constData());
            // Stops at the first failing group, so a broken file reports once rather than once per
            // group.
            if (QTest::currentTestFailed())
                return;
        }
        set.endGroup();

        set.beginGroup(QStringLiteral("KvMeasEnviroment"));
        // The tree reads the same file under KvMeasEnviroment; what it then holds in the
        // application's default store is checked below.
        tree.loadSettings(set);
        set.endGroup();
        QSettings store;
        const QStringList keys = store.allKeys();
        for (const QString &key : keys)
            QVERIFY2(key.count(QLatin1Char('/')) <= DeviceTree::maxCopyDepth + 2, qPrintable(key));
    }

private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        m_sandbox = new KvTest::SettingsSandbox;
        // Written once; unmutatedFileLoadsWithoutWarnings reads this file directly, and
        // mutatedFiles mutates its text.
        m_base = writtenByTheApplication(m_sandbox->filePath("base.kvmeascfg"));
    }

    void cleanupTestCase() { delete m_sandbox; }

    void unmutatedFileLoadsWithoutWarnings()
    {
        // Collects log output while the test runs; any warning fails the test and prints every
        // logged text.
        KvTest::LogSpy log;
        QTreeWidget widget;
        DeviceTree tree(&widget, nullptr, QList<KvDevPlugin *>());
        bool accepted = false;
        readAll(m_sandbox->filePath("base.kvmeascfg"), "unmutated", tree, &accepted);
        QVERIFY(accepted);
        QVERIFY2(log.atLevel(LogLevel::Warning).isEmpty(), qPrintable(log.texts().join('\n')));
        // The tree copied its devices into the application's default store.
        QVERIFY(QSettings().childGroups().contains("Devices"));

        // Each model reads back its own group as written.
        QSettings set(m_sandbox->filePath("base.kvmeascfg"), QSettings::IniFormat);
        set.beginGroup(QLatin1String(devicesGroup));
        for (const Model &m : models()) {
            auto written = configFor(m.type);
            fill(*written);
            written->updateConfig();
            auto read = configFor(m.type);
            read->loadConfig(set, m.key);
            // Compares against a fresh configuration filled the same way rather than against the
            // literals; channel 30 was filled with averaging 31 and range 2.
            QCOMPARE(read->adcChAvg(30), written->adcChAvg(30));
            QCOMPARE(read->adcChRangeNum(30), written->adcChRangeNum(30));
            QCOMPARE(read->adcSyncValue(), 1.5);
            QCOMPARE(read->outSyncGenFreq(), written->outSyncGenFreq());
            // Compares only whether signal 1 exists, since fill sets it only on models with two
            // DAC channels.
            QCOMPARE(bool(read->outSyncDacSignal(1)), bool(written->outSyncDacSignal(1)));
        }
    }

    void mutatedFiles()
    {
        QTreeWidget widget;
        // One tree loads all 300 files in turn, so whatever one mutation leaves in it meets the
        // next.
        DeviceTree tree(&widget, nullptr, QList<KvDevPlugin *>());
        // A fixed seed gives the same 300 mutations in every run, so a failing mutation number can
        // be reproduced.
        QRandomGenerator gen(730017);
        const QString file = m_sandbox->filePath("mutated.kvmeascfg");
        int read = 0;
        const int mutations = 300;
        for (int i = 0; i < mutations; ++i) {
            // Each mutation starts from the unmutated text, not from the previous mutation.
            const QByteArray text = mutate(m_base, gen);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(text);
            out.close();
            bool accepted = false;
            readAll(file, "mutation " + QByteArray::number(i), tree, &accepted);
            if (accepted)
                ++read;
            if (QTest::currentTestFailed())
                return;
        }
        // Flipped bits rarely make a file the check refuses.
        QVERIFY2(read > mutations * 9 / 10, qPrintable(QString::number(read)));
    }
};

QTEST_MAIN(TestConfigReadersMutation)
#include "tst_ConfigReadersMutation.moc"
