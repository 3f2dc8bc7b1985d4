/*
 * Tests the dialog that edits one DAC channel's signal and output preset inside a device config.
 * Each test builds a config, either a real m730Config or a fake one, and type info giving the DAC
 * range and preset support, opens the dialog for a channel, and drives the signal type combo box,
 * the spin-box rows of the "paramsLout" form and the preset controls. It then accepts or rejects
 * the dialog and reads the config back. Rows are compared as "label=shown text" strings under the
 * C locale. The cases cover defaults taken from the DAC range, per-channel ranges, display of
 * stored signals, turning rows into signals, the lowest frequency, switching kinds, presets and
 * cancelling.
 */
#include <QtTest>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <cmath>

#include "FakeDeviceConfig.h"
#include "FakeDeviceTypeInfo.h"
#include "NamedChild.h"
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalPulse.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "m730Config.h"
#include "modules/R36/R36TypeInfo.h"
#include "out/DacSignalParams/DacSignalDialog.h"

using KvMeas::DacSignal;
using KvMeas::DevOutInfo;
using KvMeas::DevOutSyncConfig;
using KvMeasTest::FakeDeviceConfig;
using KvMeasTest::FakeDeviceTypeInfo;
using DacPreset = DevOutSyncConfig::DacPreset;
using SignalPtr = QSharedPointer<DacSignal>;

// Lets shared signal pointers be a column type in the _data functions.
Q_DECLARE_METATYPE(SignalPtr)

namespace {

// Used to build phases in radians and to turn expected degrees into radians.
const double pi = 3.141592653589793;

// Like the N730: 1 MHz generation, DAC -5..5 V.
const FakeDeviceTypeInfo *n730Like()
{
    return FakeDeviceTypeInfo::named(QStringLiteral("N730"));
}

// Reports no preset support; the dialog then hides the preset group and leaves the stored preset
// as it was.
class NoPresetTypeInfo : public FakeDeviceTypeInfo {
public:
    bool outSyncPresetSupport() const override { return false; }
};

// The second DAC channel is unipolar, 1..9 V, so 0 lies outside it.
class PerChannelRangeTypeInfo : public FakeDeviceTypeInfo {
public:
    // Channel 1 spans 1..9 V; every other channel keeps the base type's range.
    double outDacMaxVal(int ch) const override { return ch == 1 ? 9 : FakeDeviceTypeInfo::outDacMaxVal(ch); }
    double outDacMinVal(int ch) const override { return ch == 1 ? 1 : FakeDeviceTypeInfo::outDacMinVal(ch); }
};

// Form that holds the kind row and the parameter rows.
QFormLayout *params(DacSignalDialog &dlg)
{
    return KvTest::namedChild<QFormLayout>(&dlg, "paramsLout");
}

// The editor's rows as "label=shown text", the form's own row left out.
QStringList rows(DacSignalDialog &dlg)
{
    QFormLayout *lout = params(dlg);
    QStringList out;
    // Row 0 is skipped. A label that is not a QLabel shows as "?", and a field that is not a spin
    // box shows as an empty value, so a wrong row shows up in the comparison.
    for (int r = 1; r < lout->rowCount(); ++r) {
        auto *label = qobject_cast<QLabel *>(lout->itemAt(r, QFormLayout::LabelRole)->widget());
        auto *box = qobject_cast<QDoubleSpinBox *>(lout->itemAt(r, QFormLayout::FieldRole)->widget());
        out << (label ? label->text() : QStringLiteral("?")) + QLatin1Char('=') + (box ? box->text() : QString());
    }
    return out;
}

// Matches the label text exactly. A missing row aborts the whole run through qFatal, not just the
// current test.
QDoubleSpinBox *row(DacSignalDialog &dlg, const QString &label)
{
    QFormLayout *lout = params(dlg);
    for (int r = 1; r < lout->rowCount(); ++r) {
        auto *l = qobject_cast<QLabel *>(lout->itemAt(r, QFormLayout::LabelRole)->widget());
        if (l && l->text() == label)
            return qobject_cast<QDoubleSpinBox *>(lout->itemAt(r, QFormLayout::FieldRole)->widget());
    }
    qFatal("no row %s", qPrintable(label));
    return nullptr;
}

void selectKind(DacSignalDialog &dlg, const QString &kind)
{
    QComboBox *box = KvTest::namedChild<QComboBox>(&dlg, "signalTypeBox");
    const int idx = box->findText(kind);
    // A failed check returns only from this helper; the caller carries on with the old kind.
    QVERIFY(idx >= 0);
    box->setCurrentIndex(idx);
}

QString shownKind(DacSignalDialog &dlg)
{
    return KvTest::namedChild<QComboBox>(&dlg, "signalTypeBox")->currentText();
}

DacPreset preset(DacPreset::Type type, double value)
{
    DacPreset p;
    p.type = type;
    p.value = value;
    return p;
}

} // namespace

class TestDacSignalDialog : public QObject {
    Q_OBJECT
private slots:
    // The C locale keeps '.' as the decimal point whatever the system locale is.
    void initTestCase()
    {
        // Shown numbers are compared as text.
        QLocale::setDefault(QLocale::c());
    }

    // Frequency defaults to 100000 Hz on both types. For the N730's -5..5 V the sine amplitude is
    // half the span, (5-(-5))/2 = 5, with offset 0. Pulse and ramp run from the maximum to the
    // minimum, and Const starts at 0; the R36 rows give the same pattern with 10 V.
    void newSignalDefaults_data()
    {
        QTest::addColumn<bool>("r36");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("N730 const") << false << "Const" << QStringList{"Value=0.000000 V"};
        QTest::newRow("N730 sine") << false << "Sinus"
                                   << QStringList{"Frequency=100000.000 Hz", "Amplitude=5.000000 V",
                                                  "Offset=0.000000 V", "Phase=0.00°"};
        QTest::newRow("N730 pulse") << false << "Pulse"
                                    << QStringList{"Frequency=100000.000 Hz", "Duty Cycle=50.000 %",
                                                   "Pulse amplitude=5.000 V", "Pause amplitude=-5.000 V"};
        QTest::newRow("N730 ramp") << false << "Ramp"
                                   << QStringList{"Frequency=100000.000 Hz", "Initial Amplitude=5.000 V",
                                                  "End Amplitude=-5.000 V"};
        QTest::newRow("R36 const") << true << "Const" << QStringList{"Value=0.000000 V"};
        QTest::newRow("R36 sine") << true << "Sinus"
                                  << QStringList{"Frequency=100000.000 Hz", "Amplitude=10.000000 V",
                                                 "Offset=0.000000 V", "Phase=0.00°"};
        QTest::newRow("R36 pulse") << true << "Pulse"
                                   << QStringList{"Frequency=100000.000 Hz", "Duty Cycle=50.000 %",
                                                  "Pulse amplitude=10.000 V", "Pause amplitude=-10.000 V"};
        QTest::newRow("R36 ramp") << true << "Ramp"
                                  << QStringList{"Frequency=100000.000 Hz", "Initial Amplitude=10.000 V",
                                                 "End Amplitude=-10.000 V"};
    }

    void newSignalDefaults()
    {
        QFETCH(bool, r36);
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);

        // The real m730Config, with the type info chosen by the row.
        KvMeas::m730Config cfg;
        const DevOutInfo *info = r36 ? static_cast<const DevOutInfo *>(KvMeas::R36TypeInfo::defaultInfo())
                                     : n730Like();
        // The second channel, so a channel index taken as 0 shows.
        DacSignalDialog dlg(nullptr, info, &cfg, 1);
        // A channel without a stored signal opens as Const.
        QCOMPARE(shownKind(dlg), QStringLiteral("Const"));
        selectKind(dlg, kind);
        QCOMPARE(rows(dlg), expected);
    }

    void rangesFollowTheChannel()
    {
        PerChannelRangeTypeInfo info;
        FakeDeviceConfig cfg(&info);
        DacSignalDialog dlg(nullptr, &info, &cfg, 1);
        // 0 V lies outside 1..9, so Const starts at the minimum of 1. The sine gets amplitude
        // (9-1)/2 = 4 and offset (9+1)/2 = 5; pulse and ramp run from 9 down to 1.
        QCOMPARE(rows(dlg), QStringList{"Value=1.000000 V"});
        selectKind(dlg, QStringLiteral("Sinus"));
        QCOMPARE(rows(dlg), (QStringList{"Frequency=100000.000 Hz", "Amplitude=4.000000 V", "Offset=5.000000 V",
                                         "Phase=0.00°"}));
        selectKind(dlg, QStringLiteral("Pulse"));
        QCOMPARE(rows(dlg), (QStringList{"Frequency=100000.000 Hz", "Duty Cycle=50.000 %", "Pulse amplitude=9.000 V",
                                         "Pause amplitude=1.000 V"}));
        selectKind(dlg, QStringLiteral("Ramp"));
        QCOMPARE(rows(dlg), (QStringList{"Frequency=100000.000 Hz", "Initial Amplitude=9.000 V",
                                         "End Amplitude=1.000 V"}));
        // The preset value takes the same channel range, 1..9.
        auto *preset = KvTest::namedChild<QDoubleSpinBox>(&dlg, "presetValue");
        QCOMPARE(preset->minimum(), 1.0);
        QCOMPARE(preset->maximum(), 9.0);
    }

    void storedSignalShown_data()
    {
        QTest::addColumn<SignalPtr>("sig");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");

        // 1 rad is 57.2958°, shown as 57.30 with two decimals.
        QTest::newRow("sine, phase 1 rad")
            << SignalPtr(new KvMeas::DacSignalSin(2.5, 1, 1234.5, 1, false)) << "Sinus"
            << QStringList{"Frequency=1234.500 Hz", "Amplitude=2.500000 V", "Offset=1.000000 V", "Phase=57.30°"};
        // The same sine as phase 270°; clamping it to 0° would change the signal.
        QTest::newRow("sine, negative phase")
            << SignalPtr(new KvMeas::DacSignalSin(1, 0, 50, -pi / 2, false)) << "Sinus"
            << QStringList{"Frequency=50.000 Hz", "Amplitude=1.000000 V", "Offset=0.000000 V", "Phase=270.00°"};
        // 2π+π/4 is shown as 45° once a full turn is removed.
        QTest::newRow("sine, phase above a turn")
            << SignalPtr(new KvMeas::DacSignalSin(1, 0, 50, 2 * pi + pi / 4, false)) << "Sinus"
            << QStringList{"Frequency=50.000 Hz", "Amplitude=1.000000 V", "Offset=0.000000 V", "Phase=45.00°"};
        QTest::newRow("const") << SignalPtr(new KvMeas::DacSignalConst(-1.25)) << "Const"
                               << QStringList{"Value=-1.250000 V"};
        // 7 V lies beyond the N730's 5 V maximum and is shown as 5.
        QTest::newRow("const beyond the DAC range") << SignalPtr(new KvMeas::DacSignalConst(7)) << "Const"
                                                     << QStringList{"Value=5.000000 V"};
        // Duty 0.25 is shown as a percentage, 25.
        QTest::newRow("pulse") << SignalPtr(new KvMeas::DacSignalPulse(3, -1, 500, 0.25)) << "Pulse"
                               << QStringList{"Frequency=500.000 Hz", "Duty Cycle=25.000 %",
                                              "Pulse amplitude=3.000 V", "Pause amplitude=-1.000 V"};
        QTest::newRow("ramp") << SignalPtr(new KvMeas::DacSignalRamp(-2, 4, 10)) << "Ramp"
                              << QStringList{"Frequency=10.000 Hz", "Initial Amplitude=-2.000 V",
                                             "End Amplitude=4.000 V"};
    }

    void storedSignalShown()
    {
        QFETCH(SignalPtr, sig);
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);

        FakeDeviceConfig cfg(n730Like());
        // The stored signal on channel 1 decides the kind the dialog shows and the values in its
        // rows.
        cfg.outSyncDacSetSignal(1, sig);
        DacSignalDialog dlg(nullptr, n730Like(), &cfg, 1);
        QCOMPARE(shownKind(dlg), kind);
        QCOMPARE(rows(dlg), expected);
    }

    void acceptStoresSineAsShown()
    {
        FakeDeviceConfig cfg(n730Like());
        // The stored sine has periodStrictPoints set; accepting without edits yields a new sine
        // object with that flag cleared.
        const SignalPtr old(new KvMeas::DacSignalSin(2.5, 1, 1234.5, 1, true));
        cfg.outSyncDacSetSignal(1, old);
        DacSignalDialog dlg(nullptr, n730Like(), &cfg, 1);
        dlg.accept();

        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        auto sig = cfg.outSyncDacSignal(1).dynamicCast<KvMeas::DacSignalSin>();
        QVERIFY(sig);
        QVERIFY(sig != old);
        QCOMPARE(sig->signalFreq(), 1234.5);
        QCOMPARE(sig->amplitude(), 2.5);
        QCOMPARE(sig->offset(), 1.0);
        // Degrees rounded to the shown two decimals, back in radians.
        QCOMPARE(sig->phase(), 57.30 * pi / 180);
        QVERIFY(!sig->periodStrictPoints());
        // Channel 0 gets no signal from editing channel 1.
        QVERIFY(!cfg.outSyncDacSignal(0));
        // Enabling is the channel controls' business.
        QVERIFY(!cfg.outSyncDacChEnabled(1));
    }

    // One dialog is accepted several times, and each accept replaces channel 0's signal with the
    // kind selected at that moment. For example, a duty of 12.5 % is stored as 0.125, and a phase
    // of 90° as π/2.
    void acceptMakesSignalFromRows()
    {
        FakeDeviceConfig cfg(n730Like());
        DacSignalDialog dlg(nullptr, n730Like(), &cfg, 0);

        selectKind(dlg, QStringLiteral("Pulse"));
        row(dlg, "Frequency")->setValue(2000);
        row(dlg, "Duty Cycle")->setValue(12.5);
        row(dlg, "Pulse amplitude")->setValue(1.5);
        row(dlg, "Pause amplitude")->setValue(-0.5);
        dlg.accept();
        auto pulse = cfg.outSyncDacSignal(0).dynamicCast<KvMeas::DacSignalPulse>();
        QVERIFY(pulse);
        QCOMPARE(pulse->signalFreq(), 2000.0);
        QCOMPARE(pulse->dutyCycle(), 0.125);
        QCOMPARE(pulse->pulseAmplitude(), 1.5);
        QCOMPARE(pulse->pauseAmplitude(), -0.5);

        selectKind(dlg, QStringLiteral("Ramp"));
        row(dlg, "Frequency")->setValue(25);
        row(dlg, "Initial Amplitude")->setValue(-3);
        row(dlg, "End Amplitude")->setValue(2);
        dlg.accept();
        auto ramp = cfg.outSyncDacSignal(0).dynamicCast<KvMeas::DacSignalRamp>();
        QVERIFY(ramp);
        QCOMPARE(ramp->signalFreq(), 25.0);
        QCOMPARE(ramp->initAmplitude(), -3.0);
        QCOMPARE(ramp->endAmplitude(), 2.0);

        selectKind(dlg, QStringLiteral("Sinus"));
        row(dlg, "Phase")->setValue(90);
        dlg.accept();
        auto sine = cfg.outSyncDacSignal(0).dynamicCast<KvMeas::DacSignalSin>();
        QVERIFY(sine);
        QCOMPARE(sine->phase(), pi / 2);

        selectKind(dlg, QStringLiteral("Const"));
        row(dlg, "Value")->setValue(-4.25);
        dlg.accept();
        auto value = cfg.outSyncDacSignal(0).dynamicCast<KvMeas::DacSignalConst>();
        QVERIFY(value);
        // The Const "Value" row is stored as the signal's amplitude.
        QCOMPARE(value->amplitude(), -4.25);
    }

    // For each kind, a frequency row set to 0 ends as a 0.001 Hz signal that still passes
    // signalParamsValid.
    void zeroFrequencyNeverReachesSignal()
    {
        for (const char *kind : {"Sinus", "Pulse", "Ramp"}) {
            FakeDeviceConfig cfg(n730Like());
            DacSignalDialog dlg(nullptr, n730Like(), &cfg, 0);
            selectKind(dlg, QString::fromLatin1(kind));
            row(dlg, "Frequency")->setValue(0);
            dlg.accept();
            const SignalPtr sig = cfg.outSyncDacSignal(0);
            QVERIFY(sig);
            QCOMPARE(sig->signalFreq(), 0.001);
            QVERIFY(sig->signalParamsValid());
        }
    }

    void switchingBackShowsStoredSignal()
    {
        FakeDeviceConfig cfg(n730Like());
        cfg.outSyncDacSetSignal(0, SignalPtr(new KvMeas::DacSignalSin(2.5, 1, 1234.5, 1, false)));
        DacSignalDialog dlg(nullptr, n730Like(), &cfg, 0);
        // Rows of the stored sine, before any edit.
        const QStringList stored = rows(dlg);

        row(dlg, "Amplitude")->setValue(1);
        row(dlg, "Frequency")->setValue(10);
        selectKind(dlg, QStringLiteral("Pulse"));
        QCOMPARE(rows(dlg).size(), 4);
        // Five form rows, the kind row plus four pulse rows, show that the sine rows were removed
        // rather than left behind.
        QCOMPARE(params(dlg)->rowCount(), 5);
        row(dlg, "Duty Cycle")->setValue(10);
        selectKind(dlg, QStringLiteral("Sinus"));
        // Returning to the stored kind shows the stored values again and drops the edits made to
        // amplitude and frequency.
        QCOMPARE(rows(dlg), stored);
        // The other kinds start from their defaults again.
        selectKind(dlg, QStringLiteral("Pulse"));
        QCOMPARE(row(dlg, "Duty Cycle")->value(), 50.0);
    }

    void presetItemsAndValueState()
    {
        FakeDeviceConfig cfg(n730Like());
        DacPreset stored = preset(DacPreset::TypeSpecValue, 2.5);
        cfg.outSyncDacSetPreset(0, stored);
        DacSignalDialog dlg(nullptr, n730Like(), &cfg, 0);

        auto *type = KvTest::namedChild<QComboBox>(&dlg, "presetType");
        auto *value = KvTest::namedChild<QDoubleSpinBox>(&dlg, "presetValue");
        QVERIFY(!KvTest::namedChild<QGroupBox>(&dlg, "presetGroup")->isHidden());
        // Three preset types, each with item data equal to its index; the stored Specified value
        // type selects index 1 and shows 2.5 V.
        QCOMPARE(type->count(), 3);
        const QStringList texts{"First signal point", "Specified value", "Don't change"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(type->itemText(i), texts.at(i));
            QCOMPARE(type->itemData(i).toInt(), i);
        }
        QCOMPARE(type->currentIndex(), 1);
        QCOMPARE(value->text(), QStringLiteral("2.500 V"));
        QVERIFY(value->isEnabled());

        // The value box is enabled only while Specified value is selected.
        type->setCurrentIndex(2);
        QVERIFY(!value->isEnabled());
        type->setCurrentIndex(0);
        QVERIFY(!value->isEnabled());
        type->setCurrentIndex(1);
        QVERIFY(value->isEnabled());

        // A disabled value is stored with its type all the same.
        type->setCurrentIndex(2);
        dlg.accept();
        QCOMPARE(int(cfg.outSyncDacPreset(0).type), int(DacPreset::TypeDontChange));
        QCOMPARE(cfg.outSyncDacPreset(0).value, 2.5);
        // Channel 1 was never set and reads as TypeFirstPoint.
        QCOMPARE(int(cfg.outSyncDacPreset(1).type), int(DacPreset::TypeFirstPoint));
    }

    void storedPresetOutsideTheTablesIsClamped()
    {
        FakeDeviceConfig cfg(n730Like());
        // A type read from a file outside the known ones, a value beyond the DAC.
        DacPreset stored = preset(static_cast<DacPreset::Type>(5), 8);
        cfg.outSyncDacSetPreset(1, stored);
        DacSignalDialog dlg(nullptr, n730Like(), &cfg, 1);

        QCOMPARE(KvTest::namedChild<QComboBox>(&dlg, "presetType")->currentIndex(), 0);
        QCOMPARE(KvTest::namedChild<QDoubleSpinBox>(&dlg, "presetValue")->text(), QStringLiteral("5.000 V"));
        dlg.accept();
        QCOMPARE(int(cfg.outSyncDacPreset(1).type), int(DacPreset::TypeFirstPoint));
        QCOMPARE(cfg.outSyncDacPreset(1).value, 5.0);
    }

    void typeWithoutPresetsHidesGroup()
    {
        NoPresetTypeInfo info;
        FakeDeviceConfig cfg(&info);
        DacPreset stored = preset(DacPreset::TypeSpecValue, 1.5);
        cfg.outSyncDacSetPreset(0, stored);
        DacSignalDialog dlg(nullptr, &info, &cfg, 0);
        QVERIFY(KvTest::namedChild<QGroupBox>(&dlg, "presetGroup")->isHidden());

        // Accepting with the group hidden still stores a signal, and the stored preset keeps its
        // type and value.
        dlg.accept();
        QVERIFY(cfg.outSyncDacSignal(0));
        QCOMPARE(int(cfg.outSyncDacPreset(0).type), int(DacPreset::TypeSpecValue));
        QCOMPARE(cfg.outSyncDacPreset(0).value, 1.5);
    }

    void cancelChangesNothing()
    {
        FakeDeviceConfig cfg(n730Like());
        const SignalPtr old(new KvMeas::DacSignalSin(2.5, 1, 1234.5, 1, false));
        cfg.outSyncDacSetSignal(0, old);
        DacPreset stored = preset(DacPreset::TypeSpecValue, 2.5);
        cfg.outSyncDacSetPreset(0, stored);
        cfg.outSyncDacChEnable(0, true);

        // Kind, preset type and preset value are all changed before reject, and afterwards the
        // config still holds the same signal object, the preset and the enabled flag.
        DacSignalDialog dlg(nullptr, n730Like(), &cfg, 0);
        selectKind(dlg, QStringLiteral("Ramp"));
        KvTest::namedChild<QComboBox>(&dlg, "presetType")->setCurrentIndex(2);
        KvTest::namedChild<QDoubleSpinBox>(&dlg, "presetValue")->setValue(-1);
        dlg.reject();

        QCOMPARE(cfg.outSyncDacSignal(0), old);
        QCOMPARE(int(cfg.outSyncDacPreset(0).type), int(DacPreset::TypeSpecValue));
        QCOMPARE(cfg.outSyncDacPreset(0).value, 2.5);
        QVERIFY(cfg.outSyncDacChEnabled(0));
    }
};

QTEST_MAIN(TestDacSignalDialog)
#include "tst_DacSignalDialog.moc"
