/*
 * Drives M730ConfigDialog against simulated N730, P730 and R36 modules. Each test sets the
 * dialog's widgets as a user would, then checks the module's stored configuration, the simulator's
 * state or its call trace. initTestCase builds one bench of modules, the built-in ones plus the
 * variants in variantSections, and opens them all. init gives every module the default
 * configuration and creates a fresh settings sandbox and modal answerer, so each test starts from
 * the same state. View finds the dialog's widgets by object name and table cell, while the private
 * helpers find modules by serial, rewrite their configuration and read the simulator. Dialogs live
 * on the stack, so each one is destroyed, and its size stored, when its scope ends.
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <functional>

#include "AppIdentity.h"
#include "FreqConfigWidget.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "QHexSpinBox.h"
#include "QLedIndicator.h"
#include "SettingsSandbox.h"
#include "devs/plugins/m730/M730ConfigDialog.h"
#include "devs/plugins/m730/M730DoutPinStatesDialog.h"
#include "ifaces/out/DevOutSyncConfig.h"
#include "out/DacSignalParams/DacSignalDialog.h"
#include "m730.h"
#include "m730Config.h"
#include "m730Resolver.h"
#include "m730sim.h"

using KvMeas::DevAdcStdSeq32Config;
using ConfigEdit = std::function<void(KvMeas::m730Config &)>;

namespace {

// Serials of the built-in bench, one module per model. module() finds devices by these strings,
// and initTestCase fails if any of them is absent.
const char *const n730Serial = "N7300117";
const char *const r36Serial = "R3600042";
const char *const p730Serial = "P7300009";
// Variants beside the built-in bench.
const char *const n730NoDacSerial = "N7300201";
const char *const n730IndSerial = "N7300202";
const char *const p730NoDacSerial = "P7300203";
const char *const r36NoDacSerial = "R3600204";
// Serves where the serial edit must fit a text far longer than the others; its section gives no
// version keys.
const char *const longSerial = "N730-LONG-SERIAL-0123456789WXYZ";
// Module descriptions added to the simulator after the reset, one for each variant serial above,
// each written as key = value lines. m730sim_module_add must return a positive id for every one of
// them.
const char *const variantSections[] = {
    "model = N730\nvariant = Eth\nserial = N7300201\nfpga_ver = 0x0102\nplda_ver = 3\nmcu_ver = 0x01020300\n",
    "model = N730\nvariant = DspEthDacInd\nserial = N7300202\nfpga_ver = 0x0108\nplda_ver = 6\n"
    "mcu_ver = 0x01040000\n",
    "model = P730\nvariant = DspGal\nserial = P7300203\nfpga_ver = 0x0305\nplda_ver = 10\n",
    "model = R36\nvariant = Usb\nserial = R3600204\nfpga_ver = 0x0204\nplda_ver = 2\nmcu_ver = 0x02010000\n",
    "model = N730\nvariant = Usb\nserial = N730-LONG-SERIAL-0123456789WXYZ\n",
};
// Channels per module; the channel table has this many rows on every model.
const int chCnt = 32;
// Only channels below this index offer the differential mode. Channel index ch pairs with ch + 16
// (0 with 16, 1 with 17), and a ticked differential channel locks its pair.
const int diffCnt = 16;

// The dialog's widgets, looked up as a user finds them.
// The size a dialog opens at for a stored size: never more than the screen.
QSize onScreen(const QSize &size)
{
    // Each side is bounded on its own, so a stored 1000 by 800 on a screen with 1366 by 700
    // available opens at 1000 by 700. Tests compare the opened size with this rather than with the
    // raw stored size.
    return size.boundedTo(QGuiApplication::primaryScreen()->availableSize());
}

// Holds only the dialog pointer and looks every widget up anew on each call, so a View must not
// outlive its dialog. The table columns it assumes are check item, mode, range and averaging.
class View {
public:
    explicit View(M730ConfigDialog *dlg) : m_dlg(dlg) {}

    // namedChild finds a child by object name. The per-channel table and the one-row all-channels
    // table are separate widgets.
    QTableWidget *table() const { return KvTest::namedChild<QTableWidget>(m_dlg, "chTable"); }
    QTableWidget *allTable() const { return KvTest::namedChild<QTableWidget>(m_dlg, "allChTable"); }
    // Column 0 carries a channel's check state and enabled flag; the row is the zero-based
    // channel, so item(1) reads "Channel 2".
    QTableWidgetItem *item(int ch) const { return table()->item(ch, 0); }
    // qobject_cast yields null when the cell holds no widget of the requested type.
    QComboBox *mode(int ch) const { return qobject_cast<QComboBox *>(table()->cellWidget(ch, 1)); }
    QComboBox *range(int ch) const { return qobject_cast<QComboBox *>(table()->cellWidget(ch, 2)); }
    // On the R36, whose table has three columns, no averaging cell exists and this returns null.
    QSpinBox *avg(int ch) const { return qobject_cast<QSpinBox *>(table()->cellWidget(ch, 3)); }
    QTableWidgetItem *allItem() const { return allTable()->item(0, 0); }
    QComboBox *allMode() const { return qobject_cast<QComboBox *>(allTable()->cellWidget(0, 1)); }
    QComboBox *allRange() const { return qobject_cast<QComboBox *>(allTable()->cellWidget(0, 2)); }
    QSpinBox *allAvg() const { return qobject_cast<QSpinBox *>(allTable()->cellWidget(0, 3)); }

    // FreqConfigWidget pairs a value spin box with a unit. spin() reaches the QDoubleSpinBox
    // child, whose value is in the unit currently shown.
    FreqConfigWidget *freq(const char *name) const { return KvTest::namedChild<FreqConfigWidget>(m_dlg, name); }
    FreqConfigWidget *adcFreq() const { return freq("adcFreq"); }
    FreqConfigWidget *chFreq() const { return freq("chFreq"); }
    FreqConfigWidget *extRef() const { return freq("refFreqExt"); }
    static QDoubleSpinBox *spin(FreqConfigWidget *w) { return w->findChild<QDoubleSpinBox *>(); }
    // Bounds in Hz while the field shows hertz.
    double adcMax() const { return spin(adcFreq())->maximum() * adcFreq()->unitMultCoef(); }
    // The spin box maximum is in the shown unit, so multiplying by the unit factor gives Hz: a
    // maximum of 125 with a factor of 1000 is 125000 Hz.
    double chMax() const { return spin(chFreq())->maximum() * chFreq()->unitMultCoef(); }
    QCheckBox *useMax() const { return KvTest::namedChild<QCheckBox>(m_dlg, "useMaxChFreqBox"); }
    QComboBox *box(const char *name) const { return KvTest::namedChild<QComboBox>(m_dlg, name); }
    QCheckBox *check(const char *name) const { return KvTest::namedChild<QCheckBox>(m_dlg, name); }
    QLineEdit *edit(const char *name) const { return KvTest::namedChild<QLineEdit>(m_dlg, name); }
    QHexSpinBox *doutValue() const { return KvTest::namedChild<QHexSpinBox>(m_dlg, "doutValue"); }
    QDoubleSpinBox *level() const { return KvTest::namedChild<QDoubleSpinBox>(m_dlg, "adcSyncLevel"); }
    // The resistor boxes in the group's order, hidden ones left out.
    QList<QCheckBox *> pullBoxes() const
    {
        QList<QCheckBox *> ret;
        // findChildren returns every QCheckBox under the group, nested ones included. isHidden
        // tests the widget's own hidden flag, so the list is right even before the dialog is
        // shown, when isVisible would be false for all of them.
        for (QCheckBox *box : KvTest::namedChild<QGroupBox>(m_dlg, "pullGroup")->findChildren<QCheckBox *>()) {
            if (!box->isHidden())
                ret << box;
        }
        return ret;
    }
    // "1" for each lit feature indicator, in the order of the group.
    QString leds() const
    {
        QString ret;
        // Gives a string such as "11110", with one character per indicator in the order
        // groupsByModel lists them: DAC, isolation, Blackfin, Ethernet, industrial.
        for (QLedIndicator *led : KvTest::namedChild<QWidget>(m_dlg, "devInfoGroup")->findChildren<QLedIndicator *>())
            ret += led->isChecked() ? '1' : '0';
        return ret;
    }
    QWidget *widget(const char *name) const { return KvTest::namedChild<QWidget>(m_dlg, name); }
    // Reaches a standard button of the dialog's button box; QDialogButtonBox::button returns null
    // for a button the box lacks.
    QPushButton *button(QDialogButtonBox::StandardButton which) const
    {
        return KvTest::namedChild<QDialogButtonBox>(m_dlg, "buttonBox")->button(which);
    }

    // As a user choosing an item of a box.
    static void choose(QComboBox *box, int data)
    {
        // findData matches the item's user data, not its text, so callers pass the stored mode,
        // range number or frequency. On a miss QVERIFY records the failure and returns from this
        // helper only, leaving the box unchanged.
        const int index = box->findData(data);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
    }
    // Item texts in box order, for comparison with expected lists.
    static QStringList texts(const QComboBox *box)
    {
        QStringList ret;
        for (int i = 0; i < box->count(); ++i)
            ret << box->itemText(i);
        return ret;
    }
    // Item data as ints in box order; a missing or non-numeric datum reads as 0.
    static QList<int> data(const QComboBox *box)
    {
        QList<int> ret;
        for (int i = 0; i < box->count(); ++i)
            ret << box->itemData(i).toInt();
        return ret;
    }
    // With tickedOnly the list keeps only the checked boxes, still in group order.
    static QStringList texts(const QList<QCheckBox *> &boxes, bool tickedOnly = false)
    {
        QStringList ret;
        for (const QCheckBox *box : boxes) {
            if (!tickedOnly || box->isChecked())
                ret << box->text();
        }
        return ret;
    }
    // Each setCheckState emits the table's item-changed signal, so the dialog reacts to one
    // channel before the next is set, in the order given.
    void tick(std::initializer_list<int> chs, Qt::CheckState state = Qt::Checked) const
    {
        for (int ch : chs)
            item(ch)->setCheckState(state);
    }
    bool usable(int ch) const
    {
        // usable and locked are not opposites. A channel whose item and boxes disagree in
        // enablement is neither, so tests assert the one they expect.
        return (item(ch)->flags() & Qt::ItemIsEnabled) && mode(ch)->isEnabled() && range(ch)->isEnabled()
            && avg(ch)->isEnabled();
    }
    bool locked(int ch) const
    {
        return !(item(ch)->flags() & Qt::ItemIsEnabled) && !mode(ch)->isEnabled() && !range(ch)->isEnabled()
            && !avg(ch)->isEnabled();
    }

private:
    M730ConfigDialog *m_dlg;
};

} // namespace

// QTEST_MAIN runs each private slot as a test. A slot with a _data twin runs once per row added
// there and reads that row's columns with QFETCH.
class TestM730ConfigDialog : public QObject {
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so each test gets its own settings store and its own
    // count of answered modal dialogs, which starts at zero.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    // Every device the resolver lists once the bench is complete, kept open for the whole run and
    // closed in cleanupTestCase.
    QList<QSharedPointer<KvMeas::Device> > m_devs;

    // Linear search by serial. It returns null when no device matches, or when the match is not an
    // m730, since objectCast yields null on a type mismatch.
    QSharedPointer<KvMeas::m730> module(const QString &serial) const
    {
        for (const QSharedPointer<KvMeas::Device> &dev : m_devs) {
            if (dev->serial() == serial)
                return dev.objectCast<KvMeas::m730>();
        }
        return QSharedPointer<KvMeas::m730>();
    }

    // Gives the module the default configuration changed by `edit`.
    static bool configure(const QSharedPointer<KvMeas::m730> &dev, const ConfigEdit &edit = ConfigEdit())
    {
        // Starts from a default-constructed configuration, so anything the edit leaves alone
        // returns to its default. An empty edit gives the plain default that init applies to every
        // module.
        KvMeas::m730Config cfg;
        if (edit)
            edit(cfg);
        return dev->configure(&cfg).isSuccess();
    }

    // The configuration the device holds now, read after Apply or OK to see what the dialog wrote.
    static const KvMeas::m730Config *configOf(const QSharedPointer<KvMeas::m730> &dev)
    {
        return dev->devspecConfig();
    }

    static m730sim_state simState(const char *serial)
    {
        // Zeroed first so that every field of the returned copy holds a defined value before the
        // simulator fills it.
        m730sim_state st;
        memset(&st, 0, sizeof(st));
        m730sim_get_state(m730sim_module_find(serial), &st);
        return st;
    }

    // The module's traced calls of the given functions, as "function arguments".
    static QStringList traceOf(const char *serial, const QStringList &funcs)
    {
        // Walks the simulator's global trace by index. It skips entries of other modules and any
        // index whose read fails, so the result keeps the order in which the module was called.
        const int id = m730sim_module_find(serial);
        QStringList ret;
        const int n = m730sim_trace_count();
        for (int i = 0; i < n; ++i) {
            m730sim_trace_entry e;
            if (m730sim_trace_get(unsigned(i), &e) != 0 || e.module_id != id)
                continue;
            // Each result reads "function arguments", for example "M730_SetLChannelCount cnt=2",
            // the form applySendsEveryGroup compares against.
            const QString func = QString::fromLatin1(e.func);
            if (funcs.contains(func))
                ret << func + ' ' + QString::fromLatin1(e.args);
        }
        return ret;
    }

private slots:
    // Runs once before all tests and builds the bench every test uses.
    void initTestCase()
    {
        // The built-in bench: one module of each model.
        qunsetenv("M730SIM_BENCH");
        KvMeasStudio::AppIdentity::apply();
        // New device objects for this bench: the reset drops every handle.
        m730sim_reset("");
        // The list fetched right after the first reset is discarded; only the list fetched after
        // the variants are added is kept.
        KvMeas::m730Resolver::resolver()->getDevList();
        // A reset with a null argument must succeed, returning 0, before the variant sections are
        // added.
        QCOMPARE(m730sim_reset(nullptr), 0);
        for (const char *section : variantSections)
            QVERIFY(m730sim_module_add(section) > 0);
        // This listing holds the bench modules and the added variants. Each is opened, and each
        // serial is checked, so a missing module fails here rather than inside a later test.
        m_devs = KvMeas::m730Resolver::resolver()->getDevList();
        for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs))
            QVERIFY(dev->open().isSuccess());
        for (const char *serial : {n730Serial, r36Serial, p730Serial, n730NoDacSerial, n730IndSerial,
                                   p730NoDacSerial, r36NoDacSerial, longSerial})
            QVERIFY2(module(serial), serial);
    }

    // Closes what initTestCase opened; the results are not checked.
    void cleanupTestCase()
    {
        for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs))
            dev->close();
    }

    // Runs before each test.
    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        // Returns every module to the default configuration, undoing whatever the previous test
        // applied. Several tests rely on that default: only channel 1 ticked, at the module's full
        // frequency.
        for (const QSharedPointer<KvMeas::Device> &dev : qAsConst(m_devs))
            QVERIFY(configure(dev.objectCast<KvMeas::m730>()));
    }

    void cleanup()
    {
        // Drops the fault rules a test added, so no rule carries over to the next test.
        m730sim_fault_clear();
        // Deleted in the reverse order of creation.
        delete m_answerer;
        delete m_sandbox;
    }

    // One row per model; the R36 has three columns, other range and sync mode lists, and a single
    // internal reference.
    void contentByModel_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<QStringList>("freqModes");
        QTest::addColumn<QStringList>("references");
        // The six ranges and six frequency modes shared by N730 and P730, in box order.
        const QStringList m730Ranges{"± 10 V", "± 5 V", "± 2 V", "± 1 V", "± 0.5 V", "± 0.2 V"};
        const QStringList m730Modes{"Internal",  "From external master", "SYN1 Rise",
                                    "SYN2 Rise", "SYN1 Fall",            "SYN2 Fall"};
        QTest::newRow("N730") << n730Serial << 4 << m730Ranges << m730Modes << QStringList{"2.0 MHz", "1.5 MHz"};
        QTest::newRow("P730") << p730Serial << 4 << m730Ranges << m730Modes << QStringList{"2.0 MHz", "1.5 MHz"};
        QTest::newRow("R36") << r36Serial << 3 << QStringList{"± 10 V", "± 2.5 V", "± 0.625 V", "± 0.15625 V"}
                             << QStringList{"Internal", "TRIG Rise", "INT Rise", "TRIG Fall", "INT Fall"}
                             << QStringList{"48.0 MHz"};
    }
    void contentByModel()
    {
        QFETCH(QString, serial);
        QFETCH(int, columns);
        QFETCH(QStringList, ranges);
        QFETCH(QStringList, freqModes);
        QFETCH(QStringList, references);
        const QSharedPointer<KvMeas::m730> dev = module(serial);
        // A null parent makes the dialog a top-level window owned by this stack frame.
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);

        // The title ends with the device's full descriptive string.
        QCOMPARE(dlg.windowTitle(), "Device configuration. " + dev->devStrFull());
        QCOMPARE(v.table()->rowCount(), chCnt);
        QCOMPARE(v.table()->columnCount(), columns);
        QCOMPARE(v.allTable()->columnCount(), columns);
        for (int ch = 0; ch < chCnt; ++ch) {
            QCOMPARE(v.item(ch)->text(), QString("Channel %1").arg(ch + 1));
            // Channels 17 to 32 have no differential item, so their mode box holds two entries.
            const QStringList modes = ch < diffCnt ? QStringList{"Comm. mode", "Diff.", "Zero"}
                                                   : QStringList{"Comm. mode", "Zero"};
            QCOMPARE(View::texts(v.mode(ch)), modes);
            QCOMPARE(View::texts(v.range(ch)), ranges);
        }
        QCOMPARE(v.allItem()->text(), QString("All Channels"));
        QCOMPARE(View::texts(v.allMode()), QStringList({"Comm. mode", "Diff.", "Zero"}));
        QCOMPARE(View::texts(v.box("syncFreqModeBox")), freqModes);
        QCOMPARE(View::texts(v.box("refFreqIntBox")), references);

        // Without the "Average" column the averaging boxes stay out of sight.
        const QList<QSpinBox *> avgBoxes = dlg.findChildren<QSpinBox *>();
        int shownAvg = 0;
        for (QSpinBox *box : avgBoxes) {
            // A spin box counts as an averaging box by its maximum of 128, and only visible ones
            // are counted. That gives 33 on four-column models (32 rows plus the all-channels row)
            // and none on the R36.
            if (box->maximum() == 128 && !box->isHidden())
                ++shownAvg;
        }
        QCOMPARE(shownAvg, columns == 4 ? chCnt + 1 : 0);
        if (columns == 4)
            QCOMPARE(v.avg(0)->text(), QString("Off"));
    }

    // Shrunk as far as it goes, the dialog still shows every column and
    // what the module reports whole.
    void nothingIsCutAtTheSmallestSize_data()
    {
        // The three models, plus the variant whose serial is far longer than the others.
        QTest::addColumn<QString>("serial");
        QTest::newRow("N730") << n730Serial;
        QTest::newRow("P730") << p730Serial;
        QTest::newRow("R36") << r36Serial;
        QTest::newRow("long serial number") << longSerial;
    }
    void nothingIsCutAtTheSmallestSize()
    {
        QFETCH(QString, serial);
        M730ConfigDialog dlg(nullptr, module(serial));
        View v(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The window system may apply the resize late, so the size is polled for up to a minute
        // instead of compared at once.
        dlg.resize(dlg.minimumSizeHint());
        QTRY_COMPARE_WITH_TIMEOUT(dlg.size(), dlg.minimumSizeHint(), 60000);
        // No horizontal scroll bar and a header no wider than the viewport mean every column is
        // fully in view.
        QVERIFY(!v.table()->horizontalScrollBar()->isVisible());
        QVERIFY(v.table()->horizontalHeader()->length() <= v.table()->viewport()->width());
        // Each box gets at least the room it asks for.
        for (int col = 1; col < v.table()->columnCount(); ++col) {
            QWidget *box = v.table()->cellWidget(0, col);
            // Only row 0 is checked, since every row holds the same kinds of cell widgets; the
            // column number is the failure message.
            QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(QString::number(col)));
        }
        for (const char *name : {"serialEdit", "pldaVerEdit", "fpgaVerEdit", "armVerEdit"}) {
            const QLineEdit *edit = v.edit(name);
            // horizontalAdvance is the pixel width of the shown text, so each serial and version
            // edit must be wider than what it displays.
            QVERIFY2(edit->width() > edit->fontMetrics().horizontalAdvance(edit->text()), name);
        }
    }

    void adcLimitFollowsTicksAndAveraging()
    {
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        View v(&dlg);
        // The default configuration: channel 1 at the module's 2 MHz, the
        // channel frequency at its maximum.
        QCOMPARE(v.adcMax(), 2e6);
        QCOMPARE(v.adcFreq()->value(), 2e6);
        QVERIFY(v.useMax()->isChecked());
        QVERIFY(!v.chFreq()->isEnabled());
        QCOMPARE(v.chFreq()->value(), 2e6);

        // Ticking channels 2 to 4 beside channel 1 and setting channel 3 to average by 4 gives 2
        // MHz / 4 = 500 kHz for the ADC. With use max on, the channel field takes 500 kHz / 4
        // channels = 125 kHz.
        v.tick({1, 2, 3});
        v.avg(2)->setValue(4);
        QCOMPARE(v.adcMax(), 500000.0);
        QCOMPARE(v.adcFreq()->value(), 500000.0);
        QCOMPARE(v.chMax(), 125000.0);
        QCOMPARE(v.chFreq()->value(), 125000.0);

        // 400 kHz over four ticked channels gives 100 kHz per channel.
        View::spin(v.adcFreq())->setValue(400000);
        QCOMPARE(v.chMax(), 100000.0);
        QCOMPARE(v.chFreq()->value(), 100000.0);

        // Without "use max" the value is only held below the maximum.
        v.useMax()->setChecked(false);
        QVERIFY(v.chFreq()->isEnabled());
        View::spin(v.chFreq())->setValue(40000);
        View::spin(v.adcFreq())->setValue(300000);
        // 300 kHz over four channels caps the channel field at 75 kHz, and 40 kHz lies below that
        // cap, so it stays.
        QCOMPARE(v.chMax(), 75000.0);
        QCOMPARE(v.chFreq()->value(), 40000.0);
        View::spin(v.adcFreq())->setValue(100000);
        // At 100 kHz the cap falls to 25 kHz and pulls the 40 kHz value down to it.
        QCOMPARE(v.chFreq()->value(), 25000.0);

        // Averaging counts only on ticked channels.
        v.item(2)->setCheckState(Qt::Unchecked);
        // With channel 3 unticked its averaging of 4 no longer lowers the ADC limit. Three
        // channels remain at 100 kHz, so the channel limit is 100000 / 3, compared within 1e-3
        // because it is not a whole number.
        QCOMPARE(v.adcMax(), 2e6);
        QVERIFY(qAbs(v.chMax() - 100000.0 / 3) < 1e-3);
        v.avg(30)->setValue(8);
        // Channel 31 is unticked, so its averaging of 8 leaves the ADC limit at 2 MHz.
        QCOMPARE(v.adcMax(), 2e6);

        // With nothing ticked the channel limit stays as it was.
        v.tick({0, 1}, Qt::Unchecked);
        // Only channel 4 remains, so the limit is 100 kHz over one channel; after the ADC moves to
        // 80 kHz it follows to 80 kHz.
        QCOMPARE(v.chMax(), 100000.0);
        View::spin(v.adcFreq())->setValue(80000);
        v.tick({3}, Qt::Unchecked);
        // Unticking the last channel leaves the limit at 80 kHz, and an ADC frequency of 60 kHz no
        // longer moves it.
        QCOMPARE(v.chMax(), 80000.0);
        View::spin(v.adcFreq())->setValue(60000);
        QCOMPARE(v.chMax(), 80000.0);
    }

    // The internal reference column holds the box's item data in Hz. external is the value typed
    // into the external reference field, which only the non-internal modes use.
    void adcLimitFollowsReference_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("freqMode");
        QTest::addColumn<int>("reference"); // internal, by its data
        QTest::addColumn<double>("external");
        QTest::addColumn<double>("adcMax");
        // Channel 1 averages by 2 in every row.
        QTest::newRow("N730 internal 2 MHz") << n730Serial << 0 << 2000000 << 1e6 << 1e6;
        QTest::newRow("N730 internal 1.5 MHz") << n730Serial << 0 << 1500000 << 1e6 << 750000.0;
        QTest::newRow("N730 external master") << n730Serial << 1 << 2000000 << 1e6 << 500000.0;
        QTest::newRow("P730 SYN1 rise") << p730Serial << 2 << 1500000 << 800000.0 << 400000.0;
        QTest::newRow("R36 internal 48 MHz, model maximum") << r36Serial << 0 << 48000000 << 1e6 << 1e6;
        QTest::newRow("R36 TRIG rise below maximum") << r36Serial << 2 << 48000000 << 1.5e6 << 750000.0;
        QTest::newRow("R36 TRIG rise above maximum") << r36Serial << 2 << 48000000 << 4e6 << 1e6;
    }
    void adcLimitFollowsReference()
    {
        QFETCH(QString, serial);
        QFETCH(int, freqMode);
        QFETCH(int, reference);
        QFETCH(double, external);
        QFETCH(double, adcMax);
        // Only channel 1's averaging changes; the rest of the configuration is the default.
        QVERIFY(configure(module(serial), [](KvMeas::m730Config &cfg) { cfg.adcSetChAvg(0, 2); }));
        M730ConfigDialog dlg(nullptr, module(serial));
        View v(&dlg);

        // All three inputs are set whatever the mode, so each row also shows that the reference
        // not in use leaves the limit alone.
        View::choose(v.box("syncFreqModeBox"), freqMode);
        View::choose(v.box("refFreqIntBox"), reference);
        View::spin(v.extRef())->setValue(external);
        QCOMPARE(v.adcMax(), adcMax);
        // Use max is on by default and one channel is ticked, so the channel field equals the ADC
        // frequency.
        QCOMPARE(v.chMax(), v.adcFreq()->value());

        // Only the reference in use is shown.
        const bool internal = freqMode == 0;
        QCOMPARE(v.widget("refFreqIntBox")->isHidden(), !internal);
        QCOMPARE(v.widget("refFreqIntLabel")->isHidden(), !internal);
        QCOMPARE(v.widget("refFreqExt")->isHidden(), internal);
        QCOMPARE(v.widget("refFreqExtLabel")->isHidden(), internal);
    }

    void differentialPairs()
    {
        // Channel 2 is stored as ticked and differential while channel 18, its pair, is ticked
        // too. The dialog opens with channel 18 unticked and locked, as the checks below show.
        QVERIFY(configure(module(n730Serial), [](KvMeas::m730Config &cfg) {
            cfg.adcSetChEnabled(1, true);
            cfg.adcSetChMode(1, DevAdcStdSeq32Config::AdcChModeDiff);
            cfg.adcSetChEnabled(17, true);
            cfg.adcSetChEnabled(16, true);
        }));
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        View v(&dlg);
        // Channel 2 came in differential: its pair is locked from the start.
        QVERIFY(v.locked(17));
        QCOMPARE(v.item(17)->checkState(), Qt::Unchecked);

        // Channel 17 is usable and ticked while channel 1 is in common mode. Switching channel 1
        // to differential locks it and clears its tick.
        QVERIFY(v.usable(16));
        QCOMPARE(v.item(16)->checkState(), Qt::Checked);
        View::choose(v.mode(0), DevAdcStdSeq32Config::AdcChModeDiff);
        QVERIFY(v.locked(16));
        QCOMPARE(v.item(16)->checkState(), Qt::Unchecked);

        // Back in common mode the pair becomes usable again, but its tick is not restored.
        View::choose(v.mode(0), DevAdcStdSeq32Config::AdcChModeComm);
        QVERIFY(v.usable(16));
        QCOMPARE(v.item(16)->checkState(), Qt::Unchecked);

        // Unticking the differential channel frees its pair too; ticking it locks it again.
        v.item(1)->setCheckState(Qt::Unchecked);
        // With channel 2 unticked, channel 18 is free and can be ticked. Ticking channel 2 again
        // locks channel 18 and clears that tick.
        QVERIFY(v.usable(17));
        v.tick({17});
        v.item(1)->setCheckState(Qt::Checked);
        QVERIFY(v.locked(17));
        QCOMPARE(v.item(17)->checkState(), Qt::Unchecked);
        // A zero channel keeps its pair free.
        View::choose(v.mode(2), DevAdcStdSeq32Config::AdcChModeZero);
        v.tick({2});
        // Channel 3 in zero mode and ticked leaves channel 19 usable.
        QVERIFY(v.usable(18));
    }

    // An empty expected mode or range text means the summary box has no current item, and an
    // averaging text of a single space means the channels disagree. check holds a Qt::CheckState
    // as an int.
    void allChannelsRowSummarises_data()
    {
        QTest::addColumn<int>("ticked");   // channels 1 to n ticked
        QTest::addColumn<bool>("diff");    // channels 1 to 16 differential
        QTest::addColumn<QPoint>("avgs");  // odd channels, even channels
        QTest::addColumn<QPoint>("ranges");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("avg");
        QTest::newRow("uniform") << 32 << false << QPoint(8, 8) << QPoint(2, 2) << int(Qt::Checked) << "Comm. mode"
                                 << "± 2 V" << "8";
        QTest::newRow("all averaging off") << 32 << false << QPoint(1, 1) << QPoint(0, 0) << int(Qt::Checked)
                                           << "Comm. mode" << "± 10 V" << "Off";
        QTest::newRow("mixed ticks") << 1 << false << QPoint(1, 1) << QPoint(0, 0) << int(Qt::PartiallyChecked)
                                     << "Comm. mode" << "± 10 V" << "Off";
        QTest::newRow("mixed averaging") << 32 << false << QPoint(1, 2) << QPoint(0, 0) << int(Qt::Checked)
                                         << "Comm. mode" << "± 10 V" << " ";
        // Nothing ticked gives Unchecked. The averaging of 4 on all channels still shows, while
        // ranges 0 and 3 disagree and leave the range blank.
        QTest::newRow("mixed ranges") << 0 << false << QPoint(4, 4) << QPoint(0, 3) << int(Qt::Unchecked)
                                      << "Comm. mode" << "" << "4";
        // Channels 17 to 32 are stored as ticked but are locked by their differential partners, so
        // they are left out and the summary reads Checked and Diff.
        QTest::newRow("pairs left out") << 32 << true << QPoint(1, 1) << QPoint(0, 0) << int(Qt::Checked) << "Diff."
                                        << "± 10 V" << "Off";
        // With nothing ticked no pair is locked, so channels 17 to 32 in common mode count, the
        // modes disagree and the mode box is blank.
        QTest::newRow("unticked pairs count") << 0 << true << QPoint(1, 1) << QPoint(0, 0) << int(Qt::Unchecked)
                                              << "" << "± 10 V" << "Off";
    }
    void allChannelsRowSummarises()
    {
        QFETCH(int, ticked);
        QFETCH(bool, diff);
        QFETCH(QPoint, avgs);
        QFETCH(QPoint, ranges);
        QFETCH(int, check);
        QFETCH(QString, mode);
        QFETCH(QString, range);
        QFETCH(QString, avg);
        // Straight into the module's configuration: the dialog only reads it.
        KvMeas::m730Config *cfg = module(n730Serial)->mutableSpecConfig();
        for (int ch = 0; ch < chCnt; ++ch) {
            cfg->adcSetChEnabled(ch, ch < ticked);
            cfg->adcSetChMode(ch, diff && ch < diffCnt ? DevAdcStdSeq32Config::AdcChModeDiff
                                                       : DevAdcStdSeq32Config::AdcChModeComm);
            // ch % 2 is nonzero for odd indexes, the even-numbered channels, so those take the y
            // value.
            cfg->adcSetChAvg(ch, ch % 2 ? avgs.y() : avgs.x());
            cfg->adcSetChRangeNum(ch, ch % 2 ? ranges.y() : ranges.x());
        }
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        View v(&dlg);
        QCOMPARE(int(v.allItem()->checkState()), check);
        QCOMPARE(v.allMode()->currentText(), mode);
        QCOMPARE(v.allRange()->currentText(), range);
        QCOMPARE(v.allAvg()->text(), avg);
    }

    void allChannelsRowActs()
    {
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        View v(&dlg);
        const int diffMode = DevAdcStdSeq32Config::AdcChModeDiff;

        // Only channel 1 ticked: differential everywhere it can be.
        QCOMPARE(v.allItem()->checkState(), Qt::PartiallyChecked);
        // The choice reaches every channel; those from 17 upward have no differential item and
        // keep common mode.
        View::choose(v.allMode(), diffMode);
        for (int ch = 0; ch < diffCnt; ++ch)
            QCOMPARE(v.mode(ch)->currentData().toInt(), diffMode);
        for (int ch = diffCnt; ch < chCnt; ++ch)
            QCOMPARE(v.mode(ch)->currentText(), QString("Comm. mode"));
        // Channel 1 is ticked and differential, so channel 17 locks; channel 2 is unticked, so
        // channel 18 stays free.
        QVERIFY(v.locked(16));
        QVERIFY(v.usable(17));
        // The row is worked out again, although its tick was partial.
        QCOMPARE(v.allItem()->checkState(), Qt::PartiallyChecked);
        // Index -1 is the blank shown when the channels disagree, here differential below 17 and
        // common mode above.
        QCOMPARE(v.allMode()->currentIndex(), -1);

        // Ticking the partial row ticks every usable channel, in order: the
        // differential channels lock their pairs before they are reached.
        v.allItem()->setCheckState(Qt::Checked);
        for (int ch = 0; ch < chCnt; ++ch) {
            QCOMPARE(v.item(ch)->checkState(), ch < diffCnt ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(v.locked(ch), ch >= diffCnt);
        }
        QCOMPARE(v.allItem()->checkState(), Qt::Checked);
        QCOMPARE(v.allMode()->currentText(), QString("Diff."));

        // Range and averaging reach every channel, locked ones too.
        View::choose(v.allRange(), 3);
        // 16 reaches all 32 channels, and once they agree the summary shows "16".
        v.allAvg()->setValue(16);
        for (int ch = 0; ch < chCnt; ++ch) {
            QCOMPARE(v.range(ch)->currentData().toInt(), 3);
            QCOMPARE(v.avg(ch)->value(), 16);
        }
        QCOMPARE(v.allAvg()->text(), QString("16"));

        // Unticking the row frees the pairs, which stay unticked.
        v.allItem()->setCheckState(Qt::Unchecked);
        for (int ch = 0; ch < chCnt; ++ch) {
            QCOMPARE(v.item(ch)->checkState(), Qt::Unchecked);
            QVERIFY(v.usable(ch));
        }
        // One channel back to common mode: the row no longer agrees.
        View::choose(v.mode(5), DevAdcStdSeq32Config::AdcChModeComm);
        // One common-mode channel among the differential ones blanks the summary mode.
        QCOMPARE(v.allMode()->currentIndex(), -1);
        v.avg(7)->setValue(2);
        // Channel 8 at 2 among channels at 16 makes the averaging summary show a single space.
        QCOMPARE(v.allAvg()->text(), QString(" "));
    }

    void onlyShownWhileTheModuleRuns()
    {
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        QVERIFY(configure(dev, [](KvMeas::m730Config &cfg) {
            cfg.adcSetChEnabled(1, true);
            cfg.adcSetChAvg(1, 4);
        }));
        // Nobody reads the module: on the manual clock it runs for as long as
        // the dialog takes to build, however busy the machine.
        const int id = m730sim_module_find(n730Serial);
        QCOMPARE(m730sim_set_pacing(id, M730SIM_PACING_MANUAL), 0);
        // The dialog is built only after the module reports it is running, and the inner scope
        // destroys the dialog before acquisition stops.
        QVERIFY(dev->adcStart().isSuccess());
        QVERIFY(dev->adcIsRunning());
        {
            M730ConfigDialog dlg(nullptr, dev);
            View v(&dlg);
            for (int ch = 0; ch < chCnt; ++ch) {
                QVERIFY(!(v.item(ch)->flags() & Qt::ItemIsEnabled));
                QVERIFY(!v.mode(ch)->isEnabled());
                QVERIFY(!v.range(ch)->isEnabled());
                // Spin boxes are expected read-only and the other controls disabled.
                QVERIFY(v.avg(ch)->isReadOnly());
            }
            QVERIFY(!(v.allItem()->flags() & Qt::ItemIsEnabled));
            QVERIFY(!v.allMode()->isEnabled());
            QVERIFY(View::spin(v.adcFreq())->isReadOnly());
            QVERIFY(View::spin(v.chFreq())->isReadOnly());
            QVERIFY(!v.useMax()->isEnabled());
            QVERIFY(!v.box("syncFreqModeBox")->isEnabled());
            QVERIFY(!v.box("syncStartModeBox")->isEnabled());
            QVERIFY(!v.box("refFreqIntBox")->isEnabled());
            for (QCheckBox *box : v.pullBoxes())
                QVERIFY(!box->isEnabled());
            QVERIFY(View::spin(v.freq("outFreq"))->isReadOnly());
            QVERIFY(!v.box("outModeBox")->isEnabled());
            QVERIFY(!v.check("dacCh1En")->isEnabled());
            QVERIFY(!v.check("doutEnBox")->isEnabled());
            QVERIFY(v.doutValue()->isReadOnly());
            QVERIFY(!v.widget("doutPinsButton")->isEnabled());
            QVERIFY(!v.check("bfEnBox")->isEnabled());
            QVERIFY(!v.button(QDialogButtonBox::Apply)->isEnabled());
            QVERIFY(!v.button(QDialogButtonBox::Ok)->isEnabled());
            // Cancel is the only button that still works.
            QVERIFY(v.button(QDialogButtonBox::Cancel)->isEnabled());
            // Shown as configured: channel 1 stands for all, no limit is worked out.
            QCOMPARE(v.allItem()->checkState(), Qt::Checked);
            QCOMPARE(v.avg(1)->value(), 4);
            // 2 MHz rather than 500 kHz, although channel 2 averages by 4.
            QCOMPARE(v.adcMax(), 2e6);
        }
        QVERIFY(dev->adcStop().isSuccess());
        // Real pacing is restored so later tests see the simulator advance on its own.
        QCOMPARE(m730sim_set_pacing(id, M730SIM_PACING_REAL), 0);
    }

    // The wheel over a cell's box is left to the table, which scrolls.
    void wheelOverACellBoxChangesNothing()
    {
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        View v(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        View::choose(v.range(1), 2);
        v.avg(1)->setValue(5);

        for (QWidget *box : QList<QWidget *>{v.mode(1), v.range(1), v.avg(1)}) {
            for (int delta : {-120, 120}) {
                const QPoint at = box->rect().center();
                // An angle delta of 120 is one wheel notch. Each box gets one notch each way, sent
                // straight to it with sendEvent.
                QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(box, &wheel);
                // An ignored event goes on to the parent, here the table; the box's class name is
                // the failure message.
                QVERIFY2(!wheel.isAccepted(), box->metaObject()->className());
            }
        }
        // Mode index 0 and the values set before the wheel show that no notch moved any box.
        QCOMPARE(v.mode(1)->currentIndex(), 0);
        QCOMPARE(v.range(1)->currentIndex(), 2);
        QCOMPARE(v.avg(1)->value(), 5);
    }

    void applyAndOkWriteTheTableAndFrequencies()
    {
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        dlg.show();
        // Channels 1 to 4 ticked; channel 2 at range 4, channel 3 in zero mode and channel 4
        // averaging by 2, with a 1.5 MHz reference and a manual 100 kHz channel frequency.
        v.tick({1, 2, 3});
        View::choose(v.range(1), 4);
        View::choose(v.mode(2), DevAdcStdSeq32Config::AdcChModeZero);
        v.avg(3)->setValue(2);
        View::choose(v.box("refFreqIntBox"), 1500000);
        v.useMax()->setChecked(false);
        View::spin(v.chFreq())->setValue(100000);

        v.button(QDialogButtonBox::Apply)->click();
        // Apply raised no message box.
        QCOMPARE(m_answerer->count(), 0);
        const KvMeas::m730Config *cfg = configOf(dev);
        for (int ch = 0; ch < chCnt; ++ch)
            QCOMPARE(cfg->adcChEnabled(ch), ch < 4);
        QCOMPARE(cfg->adcChRangeNum(1), 4);
        QCOMPARE(cfg->adcChMode(2), DevAdcStdSeq32Config::AdcChModeZero);
        QCOMPARE(cfg->adcChAvg(3), 2);
        QCOMPARE(int(cfg->refFreqInternal()), 1500000);
        QVERIFY(!cfg->adcUseMaxChFreq());
        // The module may settle on a channel frequency below the one asked for; anything above 90
        // kHz up to 100 kHz is accepted.
        QVERIFY(cfg->adcChFreq() <= 100000 && cfg->adcChFreq() > 90000);
        // The fields show what the module really does.
        QCOMPARE(v.adcFreq()->value(), cfg->adcFreq());
        QCOMPARE(v.chFreq()->value(), cfg->adcChFreq());
        // The simulator shows that the values reached the module: four logical channels, the
        // reference, and channel 4's averaging at logical index 3.
        const m730sim_state st = simState(n730Serial);
        QCOMPARE(st.lch_cnt, 4u);
        QCOMPARE(st.ref_freq, 1500000.0);
        QCOMPARE(st.lch[3].avg, 2u);
        // Apply keeps the dialog open, unlike OK.
        QVERIFY(dlg.isVisible());

        // OK applies the untick of channel 1 before closing, leaving three logical channels in the
        // module.
        v.tick({0}, Qt::Unchecked);
        v.button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QVERIFY(!configOf(dev)->adcChEnabled(0));
        QCOMPARE(simState(n730Serial).lch_cnt, 3u);
    }

    // The R36 table has no averaging column; the stored averaging goes back
    // unchanged and still limits the ADC frequency.
    void r36AveragingPassesThrough()
    {
        const QSharedPointer<KvMeas::m730> dev = module(r36Serial);
        QVERIFY(configure(dev, [](KvMeas::m730Config &cfg) {
            cfg.adcSetChAvg(0, 64);
            cfg.adcSetChAvg(5, 3);
        }));
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        // Channel 1 averages by 64, so 48 MHz / 64 = 750 kHz is the limit, although no averaging
        // box is shown.
        QCOMPARE(v.adcMax(), 750000.0);
        v.button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Channel 6's averaging of 3 comes back unchanged as well, although channel 6 is not
        // ticked.
        QCOMPARE(configOf(dev)->adcChAvg(0), 64);
        QCOMPARE(configOf(dev)->adcChAvg(5), 3);
        QCOMPARE(simState(r36Serial).lch[0].avg, 64u);
    }

    // Each row gives a model's version texts, lit indicators, sync mode data and start mode texts
    // and data.
    void groupsByModel_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QStringList>("versions"); // PLDA, FPGA, ARM ("" for a hidden row)
        QTest::addColumn<QString>("leds");         // DAC, isolation, Blackfin, Ethernet, industrial
        QTest::addColumn<QList<int> >("freqModes");
        QTest::addColumn<QStringList>("startModes");
        QTest::addColumn<QList<int> >("startData");
        const QList<int> m730Data{0, 1, 2, 6, 3, 7};
        const QStringList m730Starts{"Internal",  "From external master", "SYN1 Rise",
                                     "SYN2 Rise", "SYN1 Fall",            "SYN2 Fall"};
        const QList<int> r36Data{0, 2, 6, 3, 7};
        const QStringList r36Starts{"Internal",
                                    "TRIG Rise",
                                    "INT Rise",
                                    "TRIG Fall",
                                    "INT Fall",
                                    "ADC Threshold Cross up",
                                    "ADC Threshold Cross down",
                                    "Above ADC Threshold",
                                    "Below ADC Threshold "};
        const QList<int> r36StartData{0, 2, 6, 3, 7, 10, 11, 8, 9};
        // The P730 rows have no ARM version, so that row is expected hidden.
        QTest::newRow("N730") << n730Serial << QStringList{"5", "1.7", "1.3.2"} << "11110" << m730Data << m730Starts
                              << m730Data;
        QTest::newRow("N730 industrial") << n730IndSerial << QStringList{"6", "1.8", "1.4.0"} << "11111" << m730Data
                                         << m730Starts << m730Data;
        QTest::newRow("N730 without DAC and Blackfin") << n730NoDacSerial << QStringList{"3", "1.2", "1.2.3"}
                                                       << "01010" << m730Data << m730Starts << m730Data;
        QTest::newRow("P730") << p730Serial << QStringList{"9", "3.4", ""} << "11100" << m730Data << m730Starts
                              << m730Data;
        QTest::newRow("P730 without DAC") << p730NoDacSerial << QStringList{"10", "3.5", ""} << "01100" << m730Data
                                          << m730Starts << m730Data;
        QTest::newRow("R36") << r36Serial << QStringList{"2", "2.3", "2.0.1"} << "11000" << r36Data << r36Starts
                             << r36StartData;
        QTest::newRow("R36 without DAC") << r36NoDacSerial << QStringList{"2", "2.4", "2.1.0"} << "01000" << r36Data
                                         << r36Starts << r36StartData;
    }
    void groupsByModel()
    {
        QFETCH(QString, serial);
        QFETCH(QStringList, versions);
        QFETCH(QString, leds);
        QFETCH(QList<int>, freqModes);
        QFETCH(QStringList, startModes);
        QFETCH(QList<int>, startData);
        const QSharedPointer<KvMeas::m730> dev = module(serial);
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);

        QCOMPARE(v.edit("serialEdit")->text(), serial);
        QCOMPARE(v.edit("pldaVerEdit")->text(), versions[0]);
        QCOMPARE(v.edit("fpgaVerEdit")->text(), versions[1]);
        // An empty expected ARM version means both the label and the edit are hidden.
        const bool arm = !versions[2].isEmpty();
        QCOMPARE(v.widget("armVerLabel")->isHidden(), !arm);
        QCOMPARE(v.widget("armVerEdit")->isHidden(), !arm);
        if (arm)
            QCOMPARE(v.edit("armVerEdit")->text(), versions[2]);
        QCOMPARE(v.leds(), leds);
        // The indicators only display features and never take input.
        for (QLedIndicator *led : dlg.findChildren<QLedIndicator *>())
            QVERIFY(!led->isEnabled());

        // Sync mode data differ by model: the R36 list lacks 1, the external master mode.
        QCOMPARE(View::data(v.box("syncFreqModeBox")), freqModes);
        QCOMPARE(View::texts(v.box("syncStartModeBox")), startModes);
        QCOMPARE(View::data(v.box("syncStartModeBox")), startData);
        // The start channel on every model: 32 channels, their modes and the model's ranges.
        QCOMPARE(v.box("adcSyncChBox")->count(), chCnt);
        // The start channel box numbers channels from 1.
        QCOMPARE(v.box("adcSyncChBox")->itemText(31), QString("32"));
        QCOMPARE(View::texts(v.box("adcSyncChModeBox")), QStringList({"Comm. mode", "Diff.", "Zero"}));
        QCOMPARE(View::texts(v.box("adcSyncChRangeBox")), View::texts(v.range(0)));

        // Output settings only with a DAC; the firmware file only with a Blackfin.
        const bool dac = leds[0] == '1';
        const bool bf = leds[2] == '1';
        QCOMPARE(v.freq("outFreq")->isEnabled(), dac);
        QCOMPARE(v.box("outModeBox")->isEnabled(), dac);
        QCOMPARE(View::texts(v.box("outModeBox")), QStringList({"Cycle", "Stream"}));
        for (const char *name : {"dacCh1En", "dacCh2En"})
            QCOMPARE(v.widget(name)->isEnabled(), dac);
        for (const char *name : {"dacCh1SigEdit", "dacCh2SigEdit"})
            QCOMPARE(v.widget(name)->isEnabled(), dac);
        QCOMPARE(v.check("bfEnBox")->isEnabled(), bf);
        QCOMPARE(v.edit("bfFileEdit")->isEnabled(), bf);
        QVERIFY(v.edit("bfFileEdit")->isReadOnly());
        // The digital output controls are enabled on every model.
        QVERIFY(v.check("doutEnBox")->isEnabled());
        QVERIFY(v.widget("doutPinsButton")->isEnabled());
    }

    // stored is the pull bit mask configured before the dialog opens; applied is the mask expected
    // after OK, in both the configuration and the simulator.
    void resistorsByModel_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<unsigned>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<unsigned>("applied");
        const QStringList inputs{"DI_SYN1", "DI_SYN2", "CONV_IN", "START_IN"};
        const QStringList r36Lines{"TRIG ouput", "INT ouput", "TRIG_START_OUT", "INT_START_ OUT"};
        // The two digital input boxes exist on the P730 only: elsewhere their bits go out clear.
        QTest::newRow("N730 every bit") << n730Serial << 0x3Fu << "Pull resistors" << inputs << inputs << 0x3Cu;
        QTest::newRow("P730 low inputs, SYN1, CONV_IN")
            << p730Serial << 0x16u << "Pull resistors" << QStringList("DI1-8") + QStringList("DI9-16") + inputs
            << QStringList{"DI1-8", "DI_SYN1", "CONV_IN"} << 0x16u;
        QTest::newRow("P730 high inputs, SYN2, START_IN")
            << p730Serial << 0x29u << "Pull resistors" << QStringList("DI1-8") + QStringList("DI9-16") + inputs
            << QStringList{"DI9-16", "DI_SYN2", "START_IN"} << 0x29u;
        // The relay bit has no box: applying switches the relay off.
        QTest::newRow("R36 TRIG output, relay on") << r36Serial << 0x44u << "SYNC output" << r36Lines
                                                   << QStringList{"TRIG ouput"} << 0x04u;
        QTest::newRow("R36 INT outputs") << r36Serial << 0x28u << "SYNC output" << r36Lines
                                         << QStringList{"INT ouput", "INT_START_ OUT"} << 0x28u;
    }
    void resistorsByModel()
    {
        QFETCH(QString, serial);
        QFETCH(unsigned, stored);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, ticked);
        QFETCH(unsigned, applied);
        const QSharedPointer<KvMeas::m730> dev = module(serial);
        // The lambda captures stored by value, since configure calls it before the dialog opens.
        QVERIFY(configure(dev, [stored](KvMeas::m730Config &cfg) { cfg.setPullups(stored); }));
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        QCOMPARE(KvTest::namedChild<QGroupBox>(&dlg, "pullGroup")->title(), title);
        QCOMPARE(View::texts(v.pullBoxes()), shown);
        QCOMPARE(View::texts(v.pullBoxes(), true), ticked);
        // The module is idle, so every shown box is enabled.
        for (QCheckBox *box : v.pullBoxes())
            QVERIFY(box->isEnabled());

        v.button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(configOf(dev)->pullups(), applied);
        QCOMPARE(simState(qPrintable(serial)).pullups, applied);
        // The relay is off after OK on every row.
        QCOMPARE(simState(qPrintable(serial)).relay_on, 0);
    }

    // Every group edited as a user would, then Apply: the module gets each value.
    void applySendsEveryGroup()
    {
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        // dir removes its folder and the firmware file when it goes out of scope at the end of the
        // test.
        QTemporaryDir dir;
        const QString firmware = dir.filePath("dsp.ldr");
        {
            // The inner scope closes the file before the dialog reads its path.
            QFile f(firmware);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("firmware image");
        }
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        // Channel 1 at range 1; channel 3 ticked, differential, at range 2 and averaging by 4.
        View::choose(v.range(0), 1);
        v.tick({2});
        View::choose(v.mode(2), DevAdcStdSeq32Config::AdcChModeDiff);
        View::choose(v.range(2), 2);
        v.avg(2)->setValue(4);
        View::choose(v.box("syncStartModeBox"), M730_SYNC_DI_SYN2_FALL);
        View::choose(v.box("refFreqIntBox"), M730_REF_FREQ_1500KHZ);
        // Beyond what the modules take: the configuration keeps 2 MHz.
        View::spin(v.extRef())->setValue(3e6);
        v.box("adcSyncChBox")->setCurrentIndex(4);
        View::choose(v.box("adcSyncChModeBox"), DevAdcStdSeq32Config::AdcChModeZero);
        v.box("adcSyncChRangeBox")->setCurrentIndex(3);
        v.level()->setValue(2.5);
        v.check("pullDiSyn2Box")->setChecked(true);
        v.check("pullStartInBox")->setChecked(true);
        // 300 kHz cannot be made from 1.5 MHz: the module gets 250 kHz.
        View::spin(v.freq("outFreq"))->setValue(300000);
        View::choose(v.box("outModeBox"), KvMeas::DevOutSyncConfig::OutSyncRamModeStream);
        {
            // The driver answers the signal dialog that ticking DAC channel 1 opens; its accept is
            // queued before the tick that opens it.
            KvTest::ModalDialogDriver<DacSignalDialog> signalDialog;
            signalDialog.queueAccept();
            v.check("dacCh1En")->setChecked(true);
            QCOMPARE(signalDialog.count(), 1);
        }
        v.check("doutEnBox")->setChecked(true);
        v.doutValue()->setValue(0xA5);
        // Ticking the firmware without a file asks for one.
        m_answerer->queueFile(firmware);
        v.check("bfEnBox")->setChecked(true);
        QCOMPARE(m_answerer->count(), 1);
        const KvTest::ModalSeen fileDlg = m_answerer->last();
        QCOMPARE(fileDlg.kind, KvTest::ModalSeen::FileDialog);
        QCOMPARE(fileDlg.title, QString("Blackfin firmware file selection"));
        QCOMPARE(fileDlg.nameFilters, QStringList({"Firmware files(*.ldr)", "All files(*.*)"}));
        QCOMPARE(v.edit("bfFileEdit")->text(), firmware);
        // The stored last-folder value equals the chosen file's full path.
        QCOMPARE(QSettings().value("M730LastBfinFirmDir").toString(), firmware);

        // Clearing the trace leaves only the calls Apply makes.
        m730sim_trace_clear();
        v.button(QDialogButtonBox::Apply)->click();
        QCOMPARE(m_answerer->count(), 1);
        QVERIFY(dlg.isVisible());
        // Ticked channels 1 and 3 become logical channels 0 and 1. The external reference goes out
        // as 2 MHz, not the 3 MHz typed, and the start channel index 4 goes out as ch=4.
        // M730_SetMode is among the traced functions but absent here, so Apply must not call it.
        const QStringList expected{
            "M730_BfLoadFirmware file=" + firmware,
            QString("M730_SetLChannel lch=0 ch=0 mode=%1 range=1 avg=1").arg(M730_CH_MODE_COMM),
            QString("M730_SetLChannel lch=1 ch=2 mode=%1 range=2 avg=4").arg(M730_CH_MODE_DIFF),
            "M730_SetLChannelCount cnt=2",
            "M730_SetSyncMode mode=0",
            "M730_SetSyncStartMode mode=7",
            "M730_SetRefFreq freq=1500000",
            "M730_SetExtRefFreqValue freq=2e+06",
            QString("M730_SetAdcSyncStartValue ch=4 mode=%1 range=3 value=2.5").arg(M730_CH_MODE_ZERO),
            "M730_SetDigInPullup pullups=0x28",
            "M730_SetOutFreq freq=250000",
            "M730_Configure flags=0",
            "M730_AsyncOutDig val=0xa5 mask=0x0",
        };
        QCOMPARE(traceOf(n730Serial,
                         {"M730_BfLoadFirmware", "M730_SetMode", "M730_SetLChannel", "M730_SetLChannelCount",
                          "M730_SetSyncMode", "M730_SetSyncStartMode", "M730_SetRefFreq", "M730_SetExtRefFreqValue",
                          "M730_SetAdcSyncStartValue", "M730_SetDigInPullup", "M730_SetOutFreq", "M730_Configure",
                          "M730_AsyncOutDig"}),
                 expected);
        const m730sim_state st = simState(n730Serial);
        // The simulator now runs the firmware, holds the output word and the 250 kHz output
        // frequency.
        QCOMPARE(st.bf_mode, 1);
        QCOMPARE(st.dout, 0xA5u);
        QCOMPARE(st.out_freq, 250000.0);
        // The output mode and the DAC signal stay with the configuration until a run.
        const KvMeas::m730Config *cfg = configOf(dev);
        QCOMPARE(cfg->outSyncRamMode(), KvMeas::DevOutSyncConfig::OutSyncRamModeStream);
        QVERIFY(cfg->outSyncDacChEnabled(0));
        QVERIFY(cfg->outSyncDacSignal(0));
        QVERIFY(!cfg->outSyncDacChEnabled(1));
        // The form shows what is in effect.
        QCOMPARE(v.extRef()->value(), 2e6);
        QCOMPARE(v.freq("outFreq")->value(), 250000.0);

        // Opened again, the dialog shows every applied value.
        M730ConfigDialog again(nullptr, dev);
        View w(&again);
        QCOMPARE(w.box("syncStartModeBox")->currentData().toInt(), int(M730_SYNC_DI_SYN2_FALL));
        QCOMPARE(w.box("refFreqIntBox")->currentData().toInt(), int(M730_REF_FREQ_1500KHZ));
        // Start channel index 4 reads "5", and range index 3 is ± 1 V.
        QCOMPARE(w.box("adcSyncChBox")->currentText(), QString("5"));
        QCOMPARE(w.box("adcSyncChModeBox")->currentText(), QString("Zero"));
        QCOMPARE(w.box("adcSyncChRangeBox")->currentText(), QString("± 1 V"));
        QCOMPARE(w.level()->value(), 2.5);
        QCOMPARE(View::texts(w.pullBoxes(), true), QStringList({"DI_SYN2", "START_IN"}));
        QCOMPARE(w.box("outModeBox")->currentText(), QString("Stream"));
        QVERIFY(w.check("dacCh1En")->isChecked());
        QVERIFY(!w.edit("dacCh1SigEdit")->text().isEmpty());
        QVERIFY(w.check("doutEnBox")->isChecked());
        QCOMPARE(w.doutValue()->value(), 0xA5);
        QVERIFY(w.check("bfEnBox")->isChecked());
        QCOMPARE(w.edit("bfFileEdit")->text(), firmware);
        QCOMPARE(m_answerer->count(), 1);
    }

    // A configuration the model cannot have: the boxes show, and apply writes, "Internal".
    void unknownSyncModeBecomesInternal()
    {
        const QSharedPointer<KvMeas::m730> dev = module(r36Serial);
        // External master is not among the R36 modes, so both boxes fall back to Internal and OK
        // stores that.
        dev->mutableSpecConfig()->setFreqMode(M730_SYNC_EXTERNAL_MASTER);
        dev->mutableSpecConfig()->setStartMode(M730_SYNC_EXTERNAL_MASTER);
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        QCOMPARE(v.box("syncFreqModeBox")->currentText(), QString("Internal"));
        QCOMPARE(v.box("syncStartModeBox")->currentText(), QString("Internal"));
        v.button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(int(configOf(dev)->freqMode()), int(M730_SYNC_INTERNAL));
        QCOMPARE(int(configOf(dev)->startMode()), int(M730_SYNC_INTERNAL));
    }

    void pinButtonEditsTheOutputWord()
    {
        QVERIFY(configure(module(n730Serial), [](KvMeas::m730Config &cfg) { cfg.setDoutAsyncValue(0x8001); }));
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        View v(&dlg);
        dlg.show();
        // The output word shows as four hex digits.
        QCOMPARE(v.doutValue()->text(), QString("0x8001"));
        auto *button = KvTest::namedChild<QAbstractButton>(&dlg, "doutPinsButton");

        // The queued callback runs when the pin dialog opens. It records the indicator count and
        // the starting value, sets the word to 0x0003 and accepts.
        KvTest::ModalDialogDriver<M730DoutPinStatesDialog> pins;
        int shownPins = 0;
        unsigned opened = 0;
        pins.queue([&](M730DoutPinStatesDialog *pinDlg) {
            shownPins = pinDlg->findChildren<QLedIndicator *>().size();
            opened = pinDlg->currentValue();
            pinDlg->updateOutIndicators(0x0003);
            pinDlg->accept();
        });
        button->click();
        QCOMPARE(pins.count(), 1);
        QCOMPARE(shownPins, 16);
        QCOMPARE(opened, 0x8001u);
        QCOMPARE(v.doutValue()->text(), QString("0x0003"));

        // Cancel leaves the word as it was.
        pins.queue([](M730DoutPinStatesDialog *pinDlg) {
            pinDlg->updateOutIndicators(0x00F0);
            pinDlg->reject();
        });
        button->click();
        QCOMPARE(pins.count(), 2);
        QCOMPARE(v.doutValue()->value(), 0x0003);
    }

    // A stored output word wider than the module's 16 lines shows masked and
    // stays whole through OK, the pin dialog included, unless it is edited.
    void wideOutputWordKeptUnlessEdited_data()
    {
        // stored is the configured output word, shown the field text after opening, written the
        // word expected after OK.
        QTest::addColumn<uint>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("pins"); // -2: not opened; -1: accepted as opened
        QTest::addColumn<int>("edit"); // -1: left as shown
        QTest::addColumn<uint>("written");
        QTest::newRow("all bits") << 0xFFFFFFFFu << "0xFFFF" << -2 << -1 << 0xFFFFFFFFu;
        QTest::newRow("upper bits only") << 0xABCD0000u << "0x0000" << -2 << -1 << 0xABCD0000u;
        QTest::newRow("pins accepted unchanged") << 0xFFFF8001u << "0x8001" << -1 << -1 << 0xFFFF8001u;
        // Beyond the lines only with the arrow keys of the pin dialog.
        QTest::newRow("pins above the lines") << 0xFFFFFFFFu << "0xFFFF" << 0x18001 << -1 << 0x8001u;
        // Editing the field to 0x00FF replaces the whole stored word, upper bits included.
        QTest::newRow("field edited") << 0xFFFFFFFFu << "0xFFFF" << -2 << 0x00FF << 0x00FFu;
    }

    void wideOutputWordKeptUnlessEdited()
    {
        QFETCH(uint, stored);
        QFETCH(QString, shown);
        QFETCH(int, pins);
        QFETCH(int, edit);
        QFETCH(uint, written);
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        QVERIFY(configure(dev, [stored](KvMeas::m730Config &cfg) {
            cfg.setDoutAsyncEnabled(true);
            cfg.setDoutAsyncValue(stored);
        }));
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        dlg.show();
        QCOMPARE(v.doutValue()->text(), shown);
        // The arrow keys stay within the lines too.
        QCOMPARE(v.doutValue()->maximum(), 0xFFFF);
        // -2 leaves the pin dialog closed; -1 opens it and accepts it unchanged.
        if (pins != -2) {
            KvTest::ModalDialogDriver<M730DoutPinStatesDialog> pinDialog;
            pinDialog.queue([pins](M730DoutPinStatesDialog *pinDlg) {
                if (pins >= 0)
                    pinDlg->updateOutIndicators(unsigned(pins));
                pinDlg->accept();
            });
            KvTest::namedChild<QAbstractButton>(&dlg, "doutPinsButton")->click();
            QCOMPARE(pinDialog.count(), 1);
            if (pins < 0)
                QCOMPARE(v.doutValue()->text(), shown);
            else
                QCOMPARE(v.doutValue()->value(), pins & 0xFFFF);
        }
        if (edit >= 0)
            v.doutValue()->setValue(edit);
        v.button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(configOf(dev)->doutAsyncValue(), written);
    }

    // func is the simulator call made to fail; step is the stage the error message names.
    void refusedConfigurationKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("func");
        QTest::addColumn<QString>("step");
        QTest::newRow("ADC frequency") << "M730_SetAdcFreq" << "Setup adc frequency";
        QTest::newRow("pull-up resistors") << "M730_SetDigInPullup" << "Setup pullup resistors";
        QTest::newRow("output frequency") << "M730_SetOutFreq" << "Setup output frequency";
    }
    void refusedConfigurationKeepsTheDialogOpen()
    {
        QFETCH(QString, func);
        QFETCH(QString, step);
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        dlg.show();
        v.tick({1, 2});
        v.check("pullConvInBox")->setChecked(true);
        View::choose(v.box("syncStartModeBox"), M730_SYNC_DI_SYN1_RISE);
        m730sim_fault rule;
        // The rule makes func return the given error on this module, once.
        m730sim_fault_init(&rule, qPrintable(func), M730_ERR_INVALID_PARAMETER);
        rule.module_id = m730sim_module_find(n730Serial);
        rule.count = 1;
        QVERIFY(m730sim_fault_add(&rule) > 0);

        v.button(QDialogButtonBox::Ok)->click();
        // Configure calls are counted after the refused OK; Cancel must add none.
        const int configures = m730sim_trace_calls("M730_Configure");
        QCOMPARE(m_answerer->count(), 1);
        const KvTest::ModalSeen seen = m_answerer->last();
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.title, QString("ADC configuration error"));
        // The message text is the module's error text for the same code and stage.
        QCOMPARE(seen.text, KvMeas::m730::error(M730_ERR_INVALID_PARAMETER, step).msg());
        // The module's text is shown as it stands, never as markup.
        QCOMPARE(seen.textFormat, Qt::PlainText);
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);
        // The module keeps what it had; the form keeps the user's ticks.
        QVERIFY(!configOf(dev)->adcChEnabled(1));
        QCOMPARE(configOf(dev)->pullups(), 0u);
        QCOMPARE(int(configOf(dev)->startMode()), int(M730_SYNC_INTERNAL));
        const m730sim_state st = simState(n730Serial);
        QCOMPARE(st.lch_cnt, 1u);
        QCOMPARE(st.pullups, 0u);
        QCOMPARE(st.start_mode, int(M730_SYNC_INTERNAL));
        // The form keeps channel 3 ticked and the CONV_IN box checked.
        QCOMPARE(v.item(2)->checkState(), Qt::Checked);
        QVERIFY(v.check("pullConvInBox")->isChecked());

        v.button(QDialogButtonBox::Cancel)->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(m730sim_trace_calls("M730_Configure"), configures);
        QCOMPARE(m_answerer->count(), 1);
    }

    void unitsAndSizeAreRemembered()
    {
        const QSharedPointer<KvMeas::m730> dev = module(n730Serial);
        {
            M730ConfigDialog dlg(nullptr, dev);
            View v(&dlg);
            // With no stored size the dialog opens at 1000 by 800, bounded by the screen.
            QCOMPARE(dlg.size(), onScreen(QSize(1000, 800)));
            // The channel frequency follows the ADC frequency's unit.
            QVERIFY(!v.chFreq()->findChild<QComboBox *>()->isEnabled());
            v.adcFreq()->setUnitMultCoef(1000);
            QCOMPARE(v.chFreq()->unitMultCoef(), 1000);
            v.extRef()->setUnitMultCoef(1000000);
            v.freq("outFreq")->setUnitMultCoef(1000);
            dlg.resize(900, 700);
        }
        // Destroying the dialog at the end of its scope stored 900 by 700, while the units set
        // without Apply were not kept.
        QCOMPARE(QSettings().value("M730CfgDialog/WidgetSize").toSize(), QSize(900, 700));
        // Units are stored by Apply or OK only.
        {
            M730ConfigDialog dlg(nullptr, dev);
            View v(&dlg);
            QCOMPARE(dlg.size(), onScreen(QSize(900, 700)));
            QCOMPARE(v.adcFreq()->unitMultCoef(), 1);
            QCOMPARE(v.freq("outFreq")->unitMultCoef(), 1);
            v.adcFreq()->setUnitMultCoef(1000);
            v.extRef()->setUnitMultCoef(1000000);
            v.freq("outFreq")->setUnitMultCoef(1000);
            v.button(QDialogButtonBox::Apply)->click();
        }
        QSettings set;
        // After Apply each unit is stored under M730CfgDialog with its own key.
        QCOMPARE(set.value("M730CfgDialog/AdcFreqUnit/UnitMultCoef").toInt(), 1000);
        QCOMPARE(set.value("M730CfgDialog/extRefFreqUnit/UnitMultCoef").toInt(), 1000000);
        QCOMPARE(set.value("M730CfgDialog/OutFreqUnit/UnitMultCoef").toInt(), 1000);
        M730ConfigDialog dlg(nullptr, dev);
        View v(&dlg);
        QCOMPARE(v.adcFreq()->unitMultCoef(), 1000);
        // The channel field is not read back on its own; its unit follows the ADC unit once more.
        QCOMPARE(v.chFreq()->unitMultCoef(), 1000);
        QCOMPARE(v.extRef()->unitMultCoef(), 1000000);
        QCOMPARE(v.freq("outFreq")->unitMultCoef(), 1000);
    }

    // A laptop screen lower than the form: the left column scrolls, the
    // table and the buttons stay in the window.
    void lowScreenScrollsTheLeftColumn()
    {
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        View v(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // 600 px must not be below the minimum height; the wait allows for the window system
        // applying the size late.
        const int low = 600;
        QVERIFY(dlg.minimumSizeHint().height() <= low);
        dlg.resize(dlg.minimumSizeHint().width(), low);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.height(), low, 60000);
        auto *scroll = KvTest::namedChild<QScrollArea>(&dlg, "leftScroll");
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        const QWidget *buttons = KvTest::namedChild<QDialogButtonBox>(&dlg, "buttonBox");
        QVERIFY(buttons->isVisible());
        // A bottom edge above the dialog height means the buttons sit fully inside the window.
        QVERIFY(buttons->geometry().bottom() < dlg.height());
        // The last row of the column is reached by scrolling, and shown whole.
        QLineEdit *bfFile = v.edit("bfFileEdit");
        // ensureWidgetVisible scrolls the column until the firmware edit is inside the viewport.
        scroll->ensureWidgetVisible(bfFile);
        const QRect shown = QRect(bfFile->mapTo(scroll->viewport(), QPoint(0, 0)), bfFile->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
        QVERIFY(bfFile->width() >= bfFile->minimumSizeHint().width());

        // The wheel over a box the user is not editing scrolls the column.
        QComboBox *mode = v.box("syncFreqModeBox");
        // The box has no focus, so the wheel must not change its item.
        QVERIFY(!mode->hasFocus());
        const int index = mode->currentIndex();
        // The column starts at the top so that a notch down, delta -120, has room to scroll it.
        scroll->verticalScrollBar()->setValue(0);
        const QPoint at = mode->rect().center();
        QWheelEvent wheel(at, mode->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(mode, &wheel);
        QCOMPARE(mode->currentIndex(), index);
        // The item stays, and the scroll bar moved away from the top.
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
    }

    // Each row stores a size the dialog must not use as it is: a string, a zero size and one
    // larger than any screen.
    void storedSizeIsChecked_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("not a size") << QVariant("wide");
        QTest::newRow("empty") << QVariant(QSize(0, 0));
        QTest::newRow("beyond every screen") << QVariant(QSize(100000, 100000));
    }
    void storedSizeIsChecked()
    {
        QFETCH(QVariant, stored);
        // Written into the sandboxed settings before the dialog reads them during construction.
        QSettings().setValue("M730CfgDialog/WidgetSize", stored);
        M730ConfigDialog dlg(nullptr, module(n730Serial));
        const QSize screens = QGuiApplication::primaryScreen()->availableSize();
        // The dialog falls back to a non-empty size inside the primary screen's available area.
        QVERIFY(!dlg.size().isEmpty());
        QVERIFY(dlg.width() <= screens.width() && dlg.height() <= screens.height());
    }
};

// Creates the application object and runs every test slot in declaration order; the process exit
// code reports the failures.
QTEST_MAIN(TestM730ConfigDialog)
#include "tst_M730ConfigDialog.moc"
