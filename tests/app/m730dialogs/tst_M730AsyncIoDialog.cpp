/*
 * Tests M730AsyncIoDialog against the m730sim simulator, which the bench text sets up with four
 * modules: N730 and R36, each with and without a DAC. initTestCase resets the simulator before the
 * resolver lists the devices, opens each device once and turns tracing on. init then returns every
 * module to a default configuration, zero outputs and zero inputs before each test, and clears the
 * trace. View finds the dialog's widgets by object name and grid position, the way a user reads
 * them. traced reads the simulator's call log to show which module calls a dialog action made,
 * addFault makes one call fail once, and the ModalAnswerer records every message box shown.
 * cleanup stops any generation still running and drops unused faults, so that no test leaks state
 * into the next.
 */
#include <QtTest>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>

#include "AppIdentity.h"
#include "ModalAnswerer.h"
#include "NamedChild.h"
#include "QHexSpinBox.h"
#include "QLedIndicator.h"
#include "SettingsSandbox.h"
#include "devs/plugins/m730/M730AsyncIoDialog.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "m730.h"
#include "m730Config.h"
#include "m730Resolver.h"
#include "m730sim.h"

namespace {

// Serials as written in the bench text; module() and simId() look the modules up by them.
const char *const n730Serial = "N7300251";
const char *const r36Serial = "R3600251";
const char *const n730NoDacSerial = "N7300252";
const char *const r36NoDacSerial = "R3600252";

// No digital loopback: the inputs read only what a test drives.
const char *const bench = "[N730]\nmodel = N730\nvariant = DspEthDac\nserial = N7300251\n"
                          "[R36]\nmodel = R36\nvariant = UsbDac\nserial = R3600251\n"
                          "[N730-nodac]\nmodel = N730\nvariant = Usb\nserial = N7300252\n"
                          "[R36-nodac]\nmodel = R36\nvariant = Usb\nserial = R3600252\n";

// The grid has 20 columns; the last 18 (columns 2 to 19) belong to lines, i.e. two synchronisation
// inputs plus 16 data lines.
const int gridColumns = 20;
const int lineColumns = 18;

// The dialog as a user sees it: the line names above their LEDs, the DAC rows.
class View {
public:
    // Holds the dialog without owning it; every lookup runs again on each call.
    explicit View(M730AsyncIoDialog *dlg) : m_dlg(dlg) {}

    QGridLayout *grid() const { return KvTest::namedChild<QGridLayout>(m_dlg, "asyncOutGrid"); }
    QGridLayout *dacGrid() const { return KvTest::namedChild<QGridLayout>(m_dlg, "asyncDacLout"); }
    QHexSpinBox *outHex() const { return KvTest::namedChild<QHexSpinBox>(m_dlg, "asyncOutHexVal"); }
    QLineEdit *inHex() const { return KvTest::namedChild<QLineEdit>(m_dlg, "asyncInHexEdit"); }
    QPushButton *button(const char *name) const { return KvTest::namedChild<QPushButton>(m_dlg, name); }

    // Returns null when the cell is empty or holds a widget that is not a T.
    template <class T>
    static T *at(QGridLayout *grid, int row, int col)
    {
        QLayoutItem *item = grid->itemAtPosition(row, col);
        return item ? qobject_cast<T *>(item->widget()) : nullptr;
    }

    // The names over the line columns of a row, "" where there is none.
    QStringList names(int row) const
    {
        QStringList ret;
        for (int col = gridColumns - lineColumns; col < gridColumns; ++col) {
            const QLabel *label = at<QLabel>(grid(), row, col);
            ret << (label ? label->text() : QString());
        }
        return ret;
    }
    // Finds the column by the label in the row above and returns that row's LED, or null when no
    // label matches.
    QLedIndicator *led(int row, const QString &name) const
    {
        for (int col = gridColumns - lineColumns; col < gridColumns; ++col) {
            const QLabel *label = at<QLabel>(grid(), row - 1, col);
            if (label && label->text() == name)
                return at<QLedIndicator>(grid(), row, col);
        }
        return nullptr;
    }
    QLedIndicator *outLed(const QString &name) const { return led(1, name); }
    QLedIndicator *inLed(const QString &name) const { return led(4, name); }
    // Names of the lit LEDs of a row.
    QStringList lit(int row) const
    {
        QStringList ret;
        for (int col = gridColumns - lineColumns; col < gridColumns; ++col) {
            const QLedIndicator *led = at<QLedIndicator>(grid(), row, col);
            if (led && led->isChecked())
                ret << at<QLabel>(grid(), row - 1, col)->text();
        }
        return ret;
    }
    QStringList litOut() const { return lit(1); }
    QStringList litIn() const { return lit(4); }

    // The DAC grid has one row per channel, with the button in column 0 and the value box in
    // column 1.
    QPushButton *dacButton(int ch) const { return at<QPushButton>(dacGrid(), ch, 0); }
    QDoubleSpinBox *dacBox(int ch) const { return at<QDoubleSpinBox>(dacGrid(), ch, 1); }
    // Counts every QDoubleSpinBox in the dialog, which equals the DAC rows only while those are
    // the only such boxes.
    int dacRows() const { return m_dlg->findChildren<QDoubleSpinBox *>().size(); }
    // The relay is taken to be the first checkable push button; null when the model has none.
    QPushButton *relay() const
    {
        for (QPushButton *btn : m_dlg->findChildren<QPushButton *>()) {
            if (btn->isCheckable())
                return btn;
        }
        return nullptr;
    }

    // Types a word into the output field and leaves it with Return.
    void typeOutWord(const QString &digits) const
    {
        // Selecting everything first makes the typed digits replace the whole word.
        outHex()->selectAll();
        QTest::keyClicks(outHex(), digits);
        QTest::keyClick(outHex(), Qt::Key_Return);
    }

private:
    M730AsyncIoDialog *m_dlg;
};

// Counts down from from to to, e.g. ("DO%1", 16, 1) gives DO16 ... DO1; empty when from is below
// to.
QStringList sequence(const QString &pattern, int from, int to)
{
    QStringList ret;
    for (int i = from; i >= to; --i)
        ret << pattern.arg(i);
    return ret;
}

} // namespace

class TestM730AsyncIoDialog : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    QList<QSharedPointer<KvMeas::Device> > m_devs;

    // Null when no device has the serial or the device is not an m730.
    QSharedPointer<KvMeas::m730> module(const QString &serial) const
    {
        for (const QSharedPointer<KvMeas::Device> &dev : m_devs) {
            if (dev->serial() == serial)
                return dev.objectCast<KvMeas::m730>();
        }
        return QSharedPointer<KvMeas::m730>();
    }

    static int simId(const char *serial) { return m730sim_module_find(serial); }

    static m730sim_state simState(const char *serial)
    {
        m730sim_state st;
        // Zeroed so the fields read 0 if the simulator fills nothing in.
        memset(&st, 0, sizeof(st));
        m730sim_get_state(simId(serial), &st);
        return st;
    }

    // Arguments of the traced calls of one module API function.
    static QStringList traced(const char *func)
    {
        QStringList ret;
        const int cnt = m730sim_trace_count();
        for (int i = 0; i < cnt; ++i) {
            m730sim_trace_entry e;
            if (m730sim_trace_get(unsigned(i), &e) == 0 && qstrcmp(e.func, func) == 0)
                ret << QString::fromLatin1(e.args);
        }
        return ret;
    }

    // The rule hits only the given module and only once (count 1), with code as the failing
    // result.
    static void addFault(const char *func, const char *serial, int code)
    {
        m730sim_fault rule;
        m730sim_fault_init(&rule, func, code);
        rule.module_id = simId(serial);
        rule.count = 1;
        QVERIFY(m730sim_fault_add(&rule) > 0);
    }

private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        // The C locale makes spin boxes parse and print numbers with a dot whatever the machine's
        // locale.
        QLocale::setDefault(QLocale::c());
        // The simulator is reset with the bench before the resolver lists devices, so the list
        // holds exactly the bench modules.
        QCOMPARE(m730sim_reset(bench), 0);
        m_devs = KvMeas::m730Resolver::resolver()->getDevList();
        for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs))
            QVERIFY(dev->open().isSuccess());
        for (const char *serial : {n730Serial, r36Serial, n730NoDacSerial, r36NoDacSerial})
            QVERIFY2(module(serial), serial);
        // Tracing starts after the devices are open; init clears the trace before every test.
        m730sim_trace_enable(1);
    }

    void cleanupTestCase()
    {
        for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs))
            dev->close();
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        // Default configuration, all digital outputs zero and the input word zero on every module;
        // DAC outputs are zeroed only on the two DAC variants.
        for (const char *serial : {n730Serial, r36Serial, n730NoDacSerial, r36NoDacSerial}) {
            KvMeas::m730Config cfg;
            QVERIFY(module(serial)->configure(&cfg).isSuccess());
            QVERIFY(module(serial)->outAsyncDigAll(0, 0).isSuccess());
            QCOMPARE(m730sim_set_din(simId(serial), 0), 0);
        }
        for (const char *serial : {n730Serial, r36Serial}) {
            for (int ch = 0; ch < 2; ++ch)
                QVERIFY(module(serial)->outAsyncDac(ch, 0.0).isSuccess());
        }
        m730sim_trace_clear();
    }

    void cleanup()
    {
        // A failed check must not leave generation running into the next test.
        for (const char *serial : {n730Serial, r36Serial}) {
            const QSharedPointer<KvMeas::m730> dev = module(serial);
            if (dev->outSyncGenRunning()) {
                dev->outSyncGenStopRequest(1000);
                dev->outSyncGenStop();
            }
        }
        // Clears faults a test added but did not trigger.
        m730sim_fault_clear();
        delete m_answerer;
        delete m_sandbox;
    }

    void layoutByModel_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("syncNames");
        QTest::addColumn<int>("dacRows");
        QTest::addColumn<double>("dacMax");
        QTest::addColumn<bool>("relay");
        // Synchronisation input names depend on the model, the DAC limit is 5 V on N730 and 10 V
        // on R36, and only R36 has a relay.
        const QStringList m730Sync{"DI_SYN2", "DI_SYN1"};
        const QStringList r36Sync{"S_ADC", "INT"};
        QTest::newRow("N730") << n730Serial << m730Sync << 2 << 5.0 << false;
        QTest::newRow("R36") << r36Serial << r36Sync << 2 << 10.0 << true;
        QTest::newRow("N730 without DAC") << n730NoDacSerial << m730Sync << 0 << 0.0 << false;
        QTest::newRow("R36 without DAC") << r36NoDacSerial << r36Sync << 0 << 0.0 << true;
    }
    void layoutByModel()
    {
        QFETCH(QString, serial);
        QFETCH(QStringList, syncNames);
        QFETCH(int, dacRows);
        QFETCH(double, dacMax);
        QFETCH(bool, relay);
        const QSharedPointer<KvMeas::m730> dev = module(serial);
        M730AsyncIoDialog dlg(nullptr, dev);
        View v(&dlg);

        QCOMPARE(dlg.windowTitle(), "Asynchronous Input/Output. " + dev->devStrFull());
        // Bit 0 rightmost in both rows, the synchronisation inputs leftmost.
        QCOMPARE(v.names(0), QStringList({"", ""}) + sequence("DO%1", 16, 1));
        QCOMPARE(v.names(3), syncNames + sequence("DI %1", 16, 1));
        // Output LEDs start at column 4, one per DO, while input LEDs fill all 18 line columns and
        // are disabled, so they only display.
        for (int col = 2; col < gridColumns; ++col) {
            QLedIndicator *out = View::at<QLedIndicator>(v.grid(), 1, col);
            QCOMPARE(out != nullptr, col >= 4);
            if (out)
                QVERIFY(out->isEnabled() && out->isCheckable() && !out->isChecked());
            QLedIndicator *in = View::at<QLedIndicator>(v.grid(), 4, col);
            QVERIFY(in && !in->isEnabled());
        }

        // The DAC group box is visible even on the variants without a DAC.
        QVERIFY(KvTest::namedChild<QGroupBox>(&dlg, "groupBox")->isVisibleTo(&dlg));
        QCOMPARE(v.dacRows(), dacRows);
        for (int ch = 0; ch < dacRows; ++ch) {
            QCOMPARE(v.dacButton(ch)->text(), QString("Output to DAC%1").arg(ch + 1));
            QVERIFY(v.dacButton(ch)->isEnabled());
            QDoubleSpinBox *box = v.dacBox(ch);
            QCOMPARE(box->suffix(), QString(" V"));
            QCOMPARE(box->decimals(), 3);
            QCOMPARE(box->minimum(), -dacMax);
            QCOMPARE(box->maximum(), dacMax);
            QCOMPARE(box->value(), 0.0);
        }
        QCOMPARE(v.relay() != nullptr, relay);
        if (relay) {
            // The relay sits in DAC-grid row 2, column 0, below where the two DAC rows go.
            QCOMPARE(View::at<QPushButton>(v.dacGrid(), 2, 0), v.relay());
            QCOMPARE(v.relay()->text(), QString("Relay"));
            QVERIFY(v.relay()->isEnabled() && !v.relay()->isChecked());
        }
    }

    void inputsShowTheWordRead_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<uint>("din");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lit");
        // Bits 0 to 15 are DI 1 to DI 16, bit 16 is the second sync name and bit 17 the first,
        // e.g. 0x10008 lights DI_SYN1 and DI 4; the word is shown as five hex digits.
        QTest::newRow("DI 1 and DI 5") << n730Serial << 0x11u << "0x00011" << QStringList{"DI 5", "DI 1"};
        QTest::newRow("nothing") << n730Serial << 0x0u << "0x00000" << QStringList();
        QTest::newRow("DI 16") << n730Serial << 0x8000u << "0x08000" << QStringList{"DI 16"};
        QTest::newRow("sync 2") << n730Serial << 0x20000u << "0x20000" << QStringList{"DI_SYN2"};
        QTest::newRow("sync 1, DI 4") << n730Serial << 0x10008u << "0x10008" << QStringList{"DI_SYN1", "DI 4"};
        QTest::newRow("R36 S_ADC, INT") << r36Serial << 0x30000u << "0x30000" << QStringList{"S_ADC", "INT"};
        QTest::newRow("everything") << n730Serial << 0x3FFFFu << "0x3ffff"
                                    << QStringList{"DI_SYN2", "DI_SYN1"} + sequence("DI %1", 16, 1);
    }
    void inputsShowTheWordRead()
    {
        QFETCH(QString, serial);
        QFETCH(uint, din);
        QFETCH(QString, text);
        QFETCH(QStringList, lit);
        M730AsyncIoDialog dlg(nullptr, module(serial));
        View v(&dlg);
        // The input field stays empty until the first read.
        QVERIFY(v.inHex()->text().isEmpty());

        QCOMPARE(m730sim_set_din(simId(qPrintable(serial)), din), 0);
        v.button("asyncInBtn")->click();
        QCOMPARE(v.inHex()->text(), text);
        QCOMPARE(v.litIn(), lit);
        // Reading touches no output.
        QVERIFY(v.litOut().isEmpty());
        QCOMPARE(m_answerer->count(), 0);
    }

    void editingWritesOnlyOnOutput()
    {
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        // 0x0102 sets bits 1 and 8, which the dialog must show as DO2 and DO9.
        QVERIFY(dev->outAsyncDigAll(0x0102, 0).isSuccess());
        // The dialog starts from the module's word, not from the stored one.
        QSettings().setValue("M730AsyncIoDialog/AsyncOutDigVal", 0x1234);
        m730sim_trace_clear();
        {
            M730AsyncIoDialog dlg(nullptr, dev);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            View v(&dlg);
            QCOMPARE(v.outHex()->value(), 0x0102);
            QCOMPARE(v.litOut(), QStringList({"DO9", "DO2"}));

            // 0xA5 sets bits 0, 2, 5 and 7, i.e. DO1, DO3, DO6 and DO8.
            v.typeOutWord("a5");
            // Return only ends the editing.
            QVERIFY(dlg.isVisible());
            QCOMPARE(v.outHex()->value(), 0xA5);
            QCOMPARE(v.litOut(), QStringList({"DO8", "DO6", "DO3", "DO1"}));

            // DO16 adds 0x8000 and DO1 clears bit 0: 0xA5 becomes 0x80A4, still without any module
            // call.
            QTest::mouseClick(v.outLed("DO16"), Qt::LeftButton);
            QTest::mouseClick(v.outLed("DO1"), Qt::LeftButton);
            QCOMPARE(v.outHex()->value(), 0x80A4);
            QCOMPARE(v.litOut(), QStringList({"DO16", "DO8", "DO6", "DO3"}));
            QVERIFY(traced("M730_AsyncOutDig").isEmpty());
            QCOMPARE(simState(n730Serial).dout, 0x0102u);

            v.button("asyncOutBtn")->click();
            // Only the output button writes, in a single call with the edited word and a zero
            // mask.
            QCOMPARE(traced("M730_AsyncOutDig"), QStringList{"val=0x80a4 mask=0x0"});
            QCOMPARE(simState(n730Serial).dout, 0x80A4u);
            QCOMPARE(dev->doutAsyncCurValue(), 0x80A4u);

            // Editing after the write leaves the module alone.
            v.typeOutWord("ffff");
            QCOMPARE(v.litOut(), sequence("DO%1", 16, 1));
            // After reject the module keeps 0x80A4 while the settings hold the last word shown,
            // 0xFFFF, and a new dialog starts from the module again.
            dlg.reject();
            QCOMPARE(traced("M730_AsyncOutDig").size(), 1);
        }
        QCOMPARE(simState(n730Serial).dout, 0x80A4u);
        QCOMPARE(QSettings().value("M730AsyncIoDialog/AsyncOutDigVal").toUInt(), 0xFFFFu);

        M730AsyncIoDialog again(nullptr, dev);
        QCOMPARE(View(&again).outHex()->value(), 0x80A4);
        QCOMPARE(m_answerer->count(), 0);
    }

    void dacRowsFollowGeneration()
    {
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        KvMeas::m730Config cfg;
        // Cyclic generation at 10 kHz with a sine on DAC channel 0 only, so that channel is busy
        // while it runs.
        cfg.outSyncSetRamMode(KvMeas::DevOutSyncConfig::OutSyncRamModeCycle);
        cfg.setOutSyncGenFreq(10000);
        cfg.outSyncDacChEnable(0, true);
        cfg.outSyncDacSetSignal(0, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalSin(1.0, 0.0, 100.0, 0.0, false)));
        QVERIFY(dev->configure(&cfg).isSuccess());
        QVERIFY(dev->outSyncGenPrepare().isSuccess());
        QVERIFY(dev->outSyncGenStart().isSuccess());
        {
            M730AsyncIoDialog dlg(nullptr, dev);
            View v(&dlg);
            // DAC1 belongs to generation; DAC2 is free.
            QVERIFY(!v.dacButton(0)->isEnabled());
            QVERIFY(!v.dacBox(0)->isEnabled());
            QVERIFY(v.dacButton(1)->isEnabled());
            QVERIFY(v.dacBox(1)->isEnabled());
            m730sim_trace_clear();
            // A click on the disabled DAC1 button must reach no DAC call.
            v.dacButton(0)->click();
            QVERIFY(traced("M730_AsyncOutDac").isEmpty());
            v.dacBox(1)->setValue(-2.5);
            v.dacButton(1)->click();
            QCOMPARE(traced("M730_AsyncOutDac"), QStringList{"ch=1 value=-2.5 flags=3"});
        }
        QVERIFY(dev->outSyncGenStopRequest(1000).isSuccess());
        QVERIFY(dev->outSyncGenStop().isSuccess());
        // Once generation stops, DAC2 still holds the -2.5 V written during it, within 1 mV.
        QVERIFY(qAbs(simState(n730Serial).dac[1] + 2.5) < 1e-3);

        M730AsyncIoDialog after(nullptr, dev);
        QVERIFY(View(&after).dacButton(0)->isEnabled());
        QVERIFY(View(&after).dacBox(0)->isEnabled());
        QCOMPARE(m_answerer->count(), 0);
    }

    void dacValuesStoredAndClamped_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("shown");
        // Stored values are clamped to the N730's ±5 V and rounded to the box's 3 decimals; a
        // missing, NaN or non-numeric value shows 0.
        QTest::newRow("within range") << QVariant(1.25) << 1.25;
        QTest::newRow("above maximum") << QVariant(7.5) << 5.0;
        QTest::newRow("below minimum") << QVariant(-9.0) << -5.0;
        QTest::newRow("rounded to the box") << QVariant(-0.12345) << -0.123;
        QTest::newRow("missing") << QVariant() << 0.0;
        QTest::newRow("not a number") << QVariant("nan") << 0.0;
        QTest::newRow("text") << QVariant("volts") << 0.0;
    }
    void dacValuesStoredAndClamped()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, shown);
        {
            QSettings set;
            // Channel 0 always stores 0.75 as a control beside the row's channel 1 value.
            set.setValue("M730AsyncIoDialog/AsyncOutDacVal0", 0.75);
            if (stored.isValid())
                set.setValue("M730AsyncIoDialog/AsyncOutDacVal1", stored);
        }
        // Within the N730's 5 V.
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        {
            M730AsyncIoDialog dlg(nullptr, dev);
            View v(&dlg);
            QCOMPARE(v.dacBox(0)->value(), 0.75);
            QCOMPARE(v.dacBox(1)->value(), shown);

            // Writing DAC2 leaves the module's DAC1 at 0, and when the dialog closes both boxes'
            // values are in the settings.
            v.dacBox(1)->setValue(1.5);
            v.dacButton(1)->click();
            QVERIFY(qAbs(simState(n730Serial).dac[1] - 1.5) < 1e-3);
            QCOMPARE(simState(n730Serial).dac[0], 0.0);
        }
        QSettings set;
        QCOMPARE(set.value("M730AsyncIoDialog/AsyncOutDacVal0").toDouble(), 0.75);
        QCOMPARE(set.value("M730AsyncIoDialog/AsyncOutDacVal1").toDouble(), 1.5);
        QCOMPARE(m_answerer->count(), 0);
    }

    void relayKeepsTheOtherPullupBits()
    {
        const QSharedPointer<KvMeas::m730> dev = module(r36Serial);
        KvMeas::m730Config cfg;
        // The configured pull-ups 0x14; switching the relay on through DAC channel 2 adds 0x40,
        // giving 0x54.
        cfg.setPullups(0x14);
        QVERIFY(dev->configure(&cfg).isSuccess());
        // Switched on before: the button knows nothing of it.
        QVERIFY(dev->outAsyncDac(2, 1.0).isSuccess());
        QCOMPARE(simState(r36Serial).pullups, 0x54u);

        M730AsyncIoDialog dlg(nullptr, dev);
        View v(&dlg);
        // The button starts unchecked because the dialog does not read the relay's state.
        QVERIFY(!v.relay()->isChecked());
        m730sim_trace_clear();
        v.relay()->click();
        QVERIFY(v.relay()->isChecked());
        QCOMPARE(simState(r36Serial).pullups, 0x54u);
        QCOMPARE(simState(r36Serial).relay_on, 1);
        v.relay()->click();
        QVERIFY(!v.relay()->isChecked());
        QCOMPARE(simState(r36Serial).pullups, 0x14u);
        QCOMPARE(simState(r36Serial).relay_on, 0);
        // The relay goes through the pull-up call, with 0x14 kept: first on (0x54), then off
        // (0x14), and never through a DAC write.
        QCOMPARE(traced("M730_SetDigInPullup"), QStringList({"pullups=0x54", "pullups=0x14"}));
        QVERIFY(traced("M730_AsyncOutDac").isEmpty());
        QCOMPARE(m_answerer->count(), 0);
    }

    void failuresShowTheirBox_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("func");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("operation");
        // Each row names the module call to fail, the button by object name or text, the expected
        // box title and the operation text within the message.
        QTest::newRow("output") << n730Serial << "M730_AsyncOutDig"
                                << "asyncOutBtn"
                                << "Write digital outputs"
                                << "Write digital outputs error";
        QTest::newRow("input") << n730Serial << "M730_AsyncInDig"
                               << "asyncInBtn"
                               << "Read digital inputs"
                               << "Read digital inputs error";
        QTest::newRow("DAC") << n730Serial << "M730_AsyncOutDac"
                             << "Output to DAC2"
                             << "Write DAC value"
                             << "Write DAC value error";
        QTest::newRow("relay") << r36Serial << "M730_SetDigInPullup"
                               << "Relay"
                               << "Relay"
                               << "Write Relay value error";
    }
    void failuresShowTheirBox()
    {
        QFETCH(QString, serial);
        QFETCH(QString, func);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, operation);
        const QSharedPointer<KvMeas::m730> dev = module(serial);
        M730AsyncIoDialog dlg(nullptr, dev);
        View v(&dlg);
        // A word read and a word typed before the failure stay as they were.
        QCOMPARE(m730sim_set_din(simId(qPrintable(serial)), 0x11), 0);
        v.button("asyncInBtn")->click();
        v.typeOutWord("3c");
        QCOMPARE(m_answerer->count(), 0);

        // Matches by object name or by text; with several matches the last one wins.
        QPushButton *pressed = nullptr;
        for (QPushButton *btn : dlg.findChildren<QPushButton *>()) {
            if (btn->objectName() == button || btn->text() == button)
                pressed = btn;
        }
        QVERIFY(pressed);
        // One failure with code -5; changing the inputs to 0x3 afterwards would make a retried
        // read show a different word.
        addFault(qPrintable(func), qPrintable(serial), -5);
        m730sim_trace_clear();
        QCOMPARE(m730sim_set_din(simId(qPrintable(serial)), 0x3), 0);
        pressed->click();

        QCOMPARE(m_answerer->count(), 1);
        const KvTest::ModalSeen &box = m_answerer->last();
        QCOMPARE(box.title, title);
        // Message layout: device string, ": ", the operation, the code in parentheses, ": " and
        // the module's text for that code.
        QCOMPARE(box.text, dev->devStr() + ": " + operation + " (-5): " + KvMeas::m730::error(-5).msg());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.textFormat, Qt::PlainText);
        // No message box is left behind as a child of the dialog.
        QVERIFY(dlg.findChildren<QMessageBox *>().isEmpty());
        // Nothing retried.
        QCOMPARE(m730sim_trace_calls(qPrintable(func)), 1);

        // The shown input word and LEDs still come from the read of 0x11 before the failure.
        QCOMPARE(v.inHex()->text(), QString("0x00011"));
        QCOMPARE(v.litIn(), QStringList({"DI 5", "DI 1"}));
        QCOMPARE(v.outHex()->value(), 0x3C);
        // After a failed relay write the button is expected to stay checked; the other failures
        // leave it unchecked.
        if (v.relay())
            QCOMPARE(v.relay()->isChecked(), button == "Relay");
    }

    void followsTheLanguage()
    {
        const QSharedPointer<KvMeas::m730> dev = module(r36Serial);
        M730AsyncIoDialog dlg(nullptr, dev);
        View v(&dlg);
        QTranslator ru;
        // The translation file path is relative to the working directory.
        QVERIFY(ru.load("translations/kvmeasstudio_ru.qm"));
        QCoreApplication::installTranslator(&ru);
        // Delivers the LanguageChange posted for the dialog before the texts are checked.
        QCoreApplication::sendPostedEvents(&dlg, QEvent::LanguageChange);
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Асинхронный ввод/вывод. ") + dev->devStrFull());
        QCOMPARE(v.dacButton(1)->text(), QString::fromUtf8("Вывести в ЦАП2"));
        QCOMPARE(v.relay()->text(), QString::fromUtf8("Реле"));
        QCOMPARE(v.button("asyncInBtn")->text(), QString::fromUtf8("Ввод"));

        QCoreApplication::removeTranslator(&ru);
        QCoreApplication::sendPostedEvents(&dlg, QEvent::LanguageChange);
        QCOMPARE(dlg.windowTitle(), "Asynchronous Input/Output. " + dev->devStrFull());
        QCOMPARE(v.dacButton(1)->text(), QString("Output to DAC2"));
        // The synchronisation input names stay the same in every language.
        QCOMPARE(v.names(3).first(), QString("S_ADC"));
    }
};

QTEST_MAIN(TestM730AsyncIoDialog)
#include "tst_M730AsyncIoDialog.moc"
