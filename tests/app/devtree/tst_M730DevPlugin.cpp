/*
 * Exercises the M730 family plug-in inside DeviceTree against the m730 simulator. The tests cover
 * listing, ticks and stored configuration for the simulated modules, which actions each device
 * enables, the firmware update flow with its refusals and its offer to write again, and reading
 * and writing interface settings behind password prompts. RecordingPlugin replaces the
 * configuration and async I/O dialogs with counters and records each firmware loader command line;
 * it runs the real loader dialog only when runLoader is set. ModalAnswerer, ModalDialogDriver and
 * FirmwareDialogWatcher answer, in queue order, the boxes and dialogs the plug-in opens while
 * actionExec runs. The simulator's call trace and fault rules show which library calls happened
 * and make chosen ones fail.
 */
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <sys/stat.h>

#include "AppIdentity.h"
#include "ConfigPasswordDialog.h"
#include "DevIfaceConfigDialog.h"
#include "Environment.h"
#include "FileText.h"
#include "LogSpy.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "SettingsSandbox.h"
#include "TarvoDialog.h"
#include "TypeText.h"
#include "devs/DeviceTree.h"
#include "devs/plugins/m730/M730DevPlugin.h"
#include "m730.h"
#include "m730Config.h"
#include "m730Resolver.h"
#include "m730Info.h"
#include "m730sim.h"

using namespace KvMeasStudio;
using DevList = QList<QSharedPointer<KvMeas::Device> >;

// Q_INIT_RESOURCE is kept outside any namespace, in a plain function. It registers the
// ":/icons/..." images the tree items are compared with.
static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

// Serials of the built-in bench, one module of each model, as defaultBenchListsItsThreeModules
// checks.
const char *const n730Serial = "N7300117";
const char *const r36Serial = "R3600042";
const char *const p730Serial = "P7300009";

// The family plug-in with its dialogs replaced by recorders.
class RecordingPlugin : public M730DevPlugin {
public:
    // One argument list per firmware loader run, in run order; mutable because the overrides are
    // const.
    mutable QList<QStringList> loaderRuns;
    // Milliseconds from clock.start() to the last loader run; -1 until one runs.
    mutable qint64 loaderAfterMs = -1;
    mutable int configDialogs = 0;
    mutable int asyncIoDialogs = 0;
    // False records the run and reports success without starting anything; true passes the
    // arguments on to the real dialog.
    bool runLoader = false;
    // Started by a test just before actionExec, so loaderAfterMs measures the delay before the
    // loader starts.
    QElapsedTimer clock;

protected:
    void execConfigDialog(QSharedPointer<KvMeas::m730>, QWidget *) const override { ++configDialogs; }
    void execAsyncIoDialog(QSharedPointer<KvMeas::m730>, QWidget *) const override { ++asyncIoDialogs; }
    // Without the real dialog, the loader "succeeds" without running.
    bool execFirmwareDialog(const QStringList &args, QWidget *parent) const override
    {
        loaderAfterMs = clock.elapsed();
        loaderRuns << args;
        // With runLoader false this returns true without calling the base class, so the plug-in
        // goes on as if writing succeeded.
        return !runLoader || M730DevPlugin::execFirmwareDialog(args, parent);
    }
};

// One traced simulator call: function name, argument text and return value.
struct TraceCall {
    QString func;
    QString args;
    int result;
};

QList<TraceCall> traceOf(const QStringList &funcs)
{
    QList<TraceCall> ret;
    const int n = m730sim_trace_count();
    for (int i = 0; i < n; ++i) {
        m730sim_trace_entry e;
        // A nonzero return means the entry could not be read; such entries are skipped.
        if (m730sim_trace_get(unsigned(i), &e) != 0)
            continue;
        const QString func = QString::fromLatin1(e.func);
        // Only the requested functions are kept, in trace order, so tests can check the order of a
        // few calls among many.
        if (funcs.contains(func))
            ret << TraceCall{func, QString::fromLatin1(e.args), e.result};
    }
    return ret;
}

// Function names only, used to search a tail of the trace.
QStringList funcsOf(const QList<TraceCall> &calls)
{
    QStringList ret;
    for (const TraceCall &c : calls)
        ret << c.func;
    return ret;
}

// Follows the firmware update dialog while it is up, as a user watching
// it, and closes it with OK once that is enabled. With escapeFirstAt set,
// the first dialog gets Escape once its progress bar reaches that value.
class FirmwareDialogWatcher : public QObject {
public:
    QStringList stages;
    int maxProgress = -1;
    int dialogs = 0;
    int escapeFirstAt = -1;

    // The timer fires every 5 ms, also inside the nested event loops of modal dialogs, so the
    // watcher sees each dialog while it is up.
    FirmwareDialogWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, &FirmwareDialogWatcher::poll);
        m_timer.start(5);
    }

private:
    void poll()
    {
        // Only an active modal TarvoDialog is watched; any other modal widget is left to the other
        // helpers.
        TarvoDialog *dlg = qobject_cast<TarvoDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // The "watched" property marks a dialog the first time it is seen, so dialogs counts
        // distinct dialogs and not polls.
        if (!dlg->property("watched").toBool()) {
            dlg->setProperty("watched", true);
            ++dialogs;
        }
        const QString stage = KvTest::namedChild<QLabel>(dlg, "stageLbl")->text();
        // A stage is appended only when it differs from the last one, so stages is the sequence of
        // distinct labels; its last entry is the final one.
        if (stages.isEmpty() || stages.last() != stage)
            stages << stage;
        const int progress = KvTest::namedChild<QProgressBar>(dlg, "bootProgress")->value();
        // maxProgress is the highest progress value seen by any poll, to tell a write that
        // finished from one that stopped early.
        maxProgress = qMax(maxProgress, progress);
        // The Escape is sent to the first dialog only, and only once: escapeFirstAt is reset to -1
        // before it is scheduled.
        if (dialogs == 1 && escapeFirstAt >= 0 && progress >= escapeFirstAt) {
            escapeFirstAt = -1;
            // Outside this poll: the question it raises runs its own loop.
            QPointer<TarvoDialog> target(dlg);
            QTimer::singleShot(0, [target] {
                if (target)
                    QTest::keyClick(target.data(), Qt::Key_Escape);
            });
            // No OK this round, so the Escape is the dialog's next input.
            return;
        }
        QDialogButtonBox *buttons = KvTest::namedChild<QDialogButtonBox>(dlg, "buttonBox");
        // OK is clicked only once the button box is enabled, which ends the dialog after the
        // loader has finished.
        if (buttons->isEnabled())
            buttons->button(QDialogButtonBox::Ok)->click();
    }

    QTimer m_timer;
};

// The offer to write firmware again: a plain-text question titled like the
// update.
bool isWriteAgainOffer(const KvTest::ModalSeen &seen)
{
    // The offer is told apart from other boxes by its title, question icon and plain-text format
    // all matching.
    return seen.title == "Firmware update" && seen.icon == QMessageBox::Question && seen.textFormat == Qt::PlainText;
}

QString field(QWidget *dlg, const char *name)
{
    return KvTest::namedChild<QLineEdit>(dlg, name)->text();
}

void retype(QWidget *dlg, const char *name, const QString &text)
{
    KvTest::retypeText(KvTest::namedChild<QLineEdit>(dlg, name), text);
}

// Ticks the new-password box and types the same text into both fields, as the dialog needs for a
// new password.
void setNewPassword(QWidget *dlg, const QString &pass)
{
    KvTest::namedChild<QCheckBox>(dlg, "newPassSetCheck")->setChecked(true);
    retype(dlg, "newPassEdit", pass);
    retype(dlg, "newPassRepeatEdit", pass);
}

void clickOk(QWidget *dlg)
{
    KvTest::namedChild<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Types the module's current password into the prompt and confirms it.
std::function<void(ConfigPasswordDialog *)> typePassword(const QString &pass)
{
    // Returns a handler for a ModalDialogDriver that types the given password and clicks OK; an
    // empty string stands for a module without a password.
    return [pass](ConfigPasswordDialog *prompt) {
        retype(prompt, "passEdit", pass);
        clickOk(prompt);
    };
}

// A bench of one Ethernet-capable N730 without a password.
const char *const openBench = R"([N730]
model = N730
variant = DspEthDac
serial = N7300500
location = usb 2-1
ip = 192.168.10.20
mask = 255.255.255.0
gate = 192.168.10.1
instance_name = lab module
factory_mac = 02:73:00:00:05:00
)";

} // namespace

class TestM730DevPlugin : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    QWidget *m_main = nullptr;
    // A plain QTreeWidget; this file does not count signal receivers.
    QTreeWidget *m_tree = nullptr;
    RecordingPlugin *m_plugin = nullptr;
    DeviceTree *m_devTree = nullptr;
    // One action per action type, in type order; the tests index it by action type.
    QList<QAction *> m_actions;

    void makeTree()
    {
        m_main = new QWidget;
        m_tree = new QTreeWidget(m_main);
        m_plugin = new RecordingPlugin;
        m_devTree = new DeviceTree(m_tree, m_main, {m_plugin});
        // Environment is set up with this tree before any test runs a plug-in action.
        Environment::instance()->init(m_devTree, nullptr);
        m_actions.clear();
        // The loop covers every type from DevConfig to AsyncIO. With four entries, actionStates()
        // gives four booleans, as compared in actionEnabling.
        for (int t = KvDevPlugin::ActionTypeDevConfig; t <= KvDevPlugin::ActionTypeAsyncIO; ++t) {
            QAction *a = new QAction(QString::number(t), m_main);
            m_devTree->addAction(KvDevPlugin::ActionTypes(t), a);
            m_actions << a;
        }
    }

    void dropTree()
    {
        // Listed devices are closed explicitly before the window and DeviceTree are deleted.
        for (const QSharedPointer<KvMeas::Device> &dev : m_devTree->devlist())
            dev->close();
        delete m_main;
        m_main = nullptr;
        Environment::destroyInstance();
    }

    // Loads a bench so that the process-wide resolver builds new devices:
    // the reset drops every handle of the old ones.
    static void loadBench(const char *text)
    {
        // Removes the simulator's state file named by M730SIM_STATE, so earlier runs do not carry
        // over.
        QFile::remove(QString::fromLocal8Bit(qgetenv("M730SIM_STATE")));
        m730sim_reset("");
        // The resolver lists an empty bench first and so drops its devices; only then is the
        // requested bench loaded, and a null text loads the built-in one.
        KvMeas::m730Resolver::resolver()->getDevList();
        // m730sim_reset returns 0 on success; QCOMPARE makes a bad bench text fail the test.
        QCOMPARE(m730sim_reset(text), 0);
    }

    QSharedPointer<KvMeas::Device> device(const QString &serial, KvMeas::Device::DeviceInterface iface) const
    {
        for (const QSharedPointer<KvMeas::Device> &dev : m_devTree->devlist()) {
            // Serial and interface are matched together, because one module can be listed once
            // over USB and once over Ethernet.
            if (dev->serial() == serial && dev->iface() == iface)
                return dev;
        }
        // A null pointer means no such listed device; tests use it to check that a module is off
        // the list.
        return QSharedPointer<KvMeas::Device>();
    }

    // The open bench's module as listed over USB.
    QSharedPointer<KvMeas::Device> openBenchModule()
    {
        loadBench(openBench);
        m_devTree->refreshDeviceList(true);
        return device("N7300500", KvMeas::Device::InterfaceUSB);
    }

    // Same pre-order lookup as in the generic tree test: it relies on children following their
    // parent in devlist.
    QTreeWidgetItem *itemOf(const QSharedPointer<KvMeas::Device> &dev) const
    {
        const int index = m_devTree->devlist().indexOf(dev);
        QTreeWidgetItemIterator it(m_tree);
        for (int i = 0; *it; ++it, ++i) {
            if (i == index)
                return *it;
        }
        return nullptr;
    }

    QList<bool> actionStates() const
    {
        QList<bool> ret;
        for (QAction *a : m_actions)
            ret << a->isEnabled();
        return ret;
    }

    // The default header names an N730 with version 1.4.0; tests pass other headers to choose the
    // version the module ends with, or to make the file junk.
    QString firmwareFile(const QString &name, const QByteArray &header = "M730FW N730 1.4.0\n") const
    {
        const QString path = m_sandbox->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The header the simulated loader checks, then the image.
        f.write(header);
        f.write(QByteArray(4096, '\x5a'));
        return path;
    }

    // A script in the loader's place, first on PATH: `prologue`, then the
    // stand-in loader with the same arguments. Returns the PATH to put back.
    QByteArray wrapLoader(const QByteArray &prologue) const
    {
        // The wrapper lives in the sandbox's wrap directory under the loader's name, so prepending
        // that directory to PATH puts it first.
        const QString script = m_sandbox->filePath("wrap/tarvo");
        KvTest::writeFile(script, "#!/bin/sh\n" + prologue + "exec '"
                                      + QFile::encodeName(QStandardPaths::findExecutable("tarvo")) + "' \"$@\"\n");
        // Owner read, write and execute are enough for the shell to run the script; if they cannot
        // be set, the run stops.
        if (!QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("cannot make %s executable", qPrintable(script));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_sandbox->filePath("wrap")) + ":" + path);
        return path;
    }

    void addN730ByIp()
    {
        // Adds an N730 entry on the loopback address, which gives the bench's N730 a second,
        // Ethernet listing; cleanup() removes it again.
        QVERIFY(KvMeas::m730Resolver::resolver()->addIpAddr("N730", QHostAddress("127.0.0.1")).isSuccess());
    }

private slots:
    void initTestCase()
    {
        // The built-in bench: one module of each model.
        qunsetenv("M730SIM_BENCH");
        AppIdentity::apply();
        initIcons();
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        // The bench is loaded before tracing is turned on and the trace cleared, so only calls
        // from this test's tree show in the trace.
        loadBench(nullptr);
        m730sim_trace_enable(1);
        m730sim_trace_clear();
        makeTree();
    }

    void cleanup()
    {
        // Both IP entries a test may add are removed before the tree is dropped, so the next
        // test's resolver does not list them.
        KvMeas::m730Resolver::resolver()->remIpAddr(QHostAddress("127.0.0.1"));
        KvMeas::m730Resolver::resolver()->remIpAddr(QHostAddress("192.168.10.20"));
        dropTree();
        // Fault rules are cleared after the tree is gone, so a rule set in one test cannot reach
        // the next.
        m730sim_fault_clear();
        delete m_sandbox;
    }

    void defaultBenchListsItsThreeModules()
    {
        m_devTree->refreshDeviceList(true);
        const DevList devs = m_devTree->devlist();
        QCOMPARE(devs.size(), 3);
        // All three modules are ticked, so the selected list equals the whole device list.
        QCOMPARE(m_devTree->selectedList(), devs);
        const struct {
            const char *serial;
            const char *name;
            KvMeas::Device::DeviceInterface iface;
            const char *icon;
        } rows[] = {
            {n730Serial, "N730", KvMeas::Device::InterfaceUSB, ":/icons/usb.png"},
            {r36Serial, "R36", KvMeas::Device::InterfaceUSB, ":/icons/usb.png"},
            {p730Serial, "P730", KvMeas::Device::InterfacePCI, ":/icons/pci.png"},
        };
        for (const auto &row : rows) {
            const QSharedPointer<KvMeas::Device> dev = device(row.serial, row.iface);
            QVERIFY2(dev, row.serial);
            QCOMPARE(dev->name(), QString(row.name));
            QVERIFY(dev->isOpened());
            QTreeWidgetItem *item = itemOf(dev);
            QCOMPARE(item->text(0), dev->devStrFull());
            QVERIFY(item->text(0).contains(row.serial));
            QCOMPARE(item->checkState(0), Qt::Checked);
            QCOMPARE(item->foreground(0), QBrush(Qt::darkGreen));
            // The icon follows the interface: USB for the N730 and R36, PCI for the P730.
            QCOMPARE(item->icon(0).pixmap(16).toImage(), QIcon(row.icon).pixmap(16).toImage());
        }
    }

    void moduleOnUsbAndEthernetIsTickedOnce()
    {
        // With the loopback entry the N730 is listed twice: once on USB and once on Ethernet.
        addN730ByIp();
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> usb = device(n730Serial, KvMeas::Device::InterfaceUSB);
        const QSharedPointer<KvMeas::Device> eth = device(n730Serial, KvMeas::Device::InterfaceEthernet);
        QVERIFY(usb && eth);
        QVERIFY(eth->isOpened());
        QCOMPARE(itemOf(eth)->icon(0).pixmap(16).toImage(), QIcon(":/icons/ipaddr.png").pixmap(16).toImage());
        QVERIFY(m_devTree->selected(usb));
        // The USB entry holds the module's tick by default and its Ethernet entry is unticked.
        QVERIFY(!m_devTree->selected(eth));

        itemOf(eth)->setCheckState(0, Qt::Checked);
        QVERIFY(!m_devTree->selected(usb));
        QVERIFY(m_devTree->selected(eth));
        // Ticking the Ethernet entry moves the tick away from USB; 3 is that entry plus the R36
        // and the P730.
        QCOMPARE(m_devTree->selectedList().size(), 3);
    }

    void untickedModuleStaysUntickedAfterRefreshAndRestart()
    {
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> r36 = device(r36Serial, KvMeas::Device::InterfaceUSB);
        itemOf(r36)->setCheckState(0, Qt::Unchecked);
        // Saving writes selected=false for the unticked R36, leaving the other two selected.
        m_devTree->refreshDeviceList(true);
        QCOMPARE(QSettings().value("Devices/" + r36->devKey() + "/selected"), QVariant(false));
        QVERIFY(!m_devTree->selected(r36));
        QCOMPARE(m_devTree->selectedList().size(), 2);

        dropTree();
        // dropTree and makeTree rebuild everything but the sandbox store, so the rebuilt tree
        // reads the R36's tick from it.
        makeTree();
        m_devTree->refreshDeviceList(true);
        QVERIFY(!m_devTree->selected(device(r36Serial, KvMeas::Device::InterfaceUSB)));
        QVERIFY(m_devTree->selected(device(n730Serial, KvMeas::Device::InterfaceUSB)));
    }

    void moduleWithoutAGroupGetsItsModelsConfiguration()
    {
        m_devTree->refreshDeviceList(true);
        QSharedPointer<KvMeas::m730> r36 =
            device(r36Serial, KvMeas::Device::InterfaceUSB).objectCast<KvMeas::m730>();
        QVERIFY(r36);
        // The R36's pull-ups start at 0, so a nonzero value afterwards can only have come from the
        // store.
        QCOMPARE(r36->devspecConfig()->pullups(), 0u);
        {
            QSettings store;
            store.beginGroup("Devices");
            // A copy of the device's current configuration with changed pull-ups is saved as the
            // model group "R36". Removing the device's own group then leaves only the model group
            // to apply.
            QScopedPointer<KvMeas::m730Config> cfg(static_cast<KvMeas::m730Config *>(r36->currentConfig()->clone()));
            cfg->setPullups(R36_MODE_TRIG_OUTPUT);
            cfg->saveConfig(store, "R36");
            store.remove(r36->devKey());
        }
        // Even a refresh without saving applies the model's group: the new value shows in the
        // device's configuration and in the simulator's module state.
        m_devTree->refreshDeviceList(false);
        QCOMPARE(r36->devspecConfig()->pullups(), unsigned(R36_MODE_TRIG_OUTPUT));
        m730sim_state st;
        QCOMPARE(m730sim_get_state(m730sim_module_find(r36Serial), &st), 0);
        QCOMPARE(st.pullups, uint32_t(R36_MODE_TRIG_OUTPUT));
    }

    void removedModuleDisappearsAtTheNextRefresh()
    {
        m_devTree->refreshDeviceList(true);
        // The module is taken off the simulated bench; its old device object is still listed until
        // the next refresh.
        QVERIFY(m730sim_module_remove(m730sim_module_find(r36Serial)) >= 0);
        m_devTree->refreshDeviceList(true);
        QCOMPARE(m_devTree->devlist().size(), 2);
        QVERIFY(!device(r36Serial, KvMeas::Device::InterfaceUSB));
        // 2 remain: the N730 and the P730.
        QCOMPARE(m_tree->topLevelItemCount(), 2);
    }

    void openFailureShowsRedAndKeepsTheStoredConfiguration()
    {
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> r36 = device(r36Serial, KvMeas::Device::InterfaceUSB);
        {
            QSettings store;
            // Different values in the device group (1) and the model group (2), to tell apart
            // which group a save would touch.
            store.setValue("Devices/" + r36->devKey() + "/Pullups", 1);
            store.setValue("Devices/R36/Pullups", 2);
        }
        m730sim_fault rule;
        m730sim_fault_init(&rule, "M730_OpenByDevRecord", M730_ERR_DEVICE_OPEN);
        // module_id limits the failing open to the R36, so the other two modules still open.
        rule.module_id = m730sim_module_find(r36Serial);
        QVERIFY(m730sim_fault_add(&rule) > 0);

        m_devTree->refreshDeviceList(false);
        QVERIFY(!r36->isOpened());
        QCOMPARE(itemOf(r36)->foreground(0), QBrush(Qt::red));
        QCOMPARE(itemOf(r36)->checkState(0), Qt::Unchecked);
        // The failed R36 is shown red and unticked; the two other modules remain selected.
        QCOMPARE(m_devTree->selectedList().size(), 2);

        m_devTree->refreshDeviceList(true);
        QSettings store;
        // After a save with the R36 unopened, both groups keep 1 and 2, and the device's selected
        // flag is written as false.
        QCOMPARE(store.value("Devices/" + r36->devKey() + "/Pullups").toInt(), 1);
        QCOMPARE(store.value("Devices/R36/Pullups").toInt(), 2);
        QCOMPARE(store.value("Devices/" + r36->devKey() + "/selected"), QVariant(false));
    }

    void actionEnabling()
    {
        m_devTree->refreshDeviceList(true);
        // After a refresh no item is current, so all four actions are off.
        QCOMPARE(actionStates(), (QList<bool>{false, false, false, false}));

        m_tree->setCurrentItem(itemOf(device(p730Serial, KvMeas::Device::InterfacePCI)));
        // For the P730, only the first and last action types are enabled.
        QCOMPARE(actionStates(), (QList<bool>{true, false, false, true}));

        const QSharedPointer<KvMeas::m730> n730 =
            device(n730Serial, KvMeas::Device::InterfaceUSB).objectCast<KvMeas::m730>();
        m_tree->setCurrentItem(itemOf(n730));
        QCOMPARE(actionStates(), (QList<bool>{true, true, true, true}));

        // Streams are started directly on the module, so procStart finds the N730 running and
        // turns off the two middle actions.
        QCOMPARE(M730_StreamsEnable(n730->devHandle(), M730_STREAM_ADC), 0);
        QCOMPARE(M730_StreamsStart(n730->devHandle()), 0);
        m_devTree->procStart();
        QCOMPARE(actionStates(), (QList<bool>{true, false, false, true}));
        QCOMPARE(M730_StreamsStop(n730->devHandle()), 0);
        // With the streams stopped, procStop enables all four again.
        m_devTree->procStop();
        QCOMPARE(actionStates(), (QList<bool>{true, true, true, true}));

        m_actions[KvDevPlugin::ActionTypeDevConfig]->trigger();
        emit m_tree->itemDoubleClicked(itemOf(n730), 0);
        m_actions[KvDevPlugin::ActionTypeAsyncIO]->trigger();
        // The configuration action and the double-click each open the configuration dialog, making
        // 2; the async I/O action makes 1.
        QCOMPARE(m_plugin->configDialogs, 2);
        QCOMPARE(m_plugin->asyncIoDialogs, 1);
    }

    void firmwareLoaderArguments_data()
    {
        QTest::addColumn<bool>("ethernet");
        QTest::newRow("USB") << false;
        QTest::newRow("Ethernet") << true;
    }

    void firmwareLoaderArguments()
    {
        QFETCH(bool, ethernet);
        if (ethernet)
            addN730ByIp();
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device(
            n730Serial, ethernet ? KvMeas::Device::InterfaceEthernet : KvMeas::Device::InterfaceUSB);
        QVERIFY(dev && dev->isOpened());
        const QString file = firmwareFile("n730 fw.bin");
        // devStr() is taken before the update, because the warning checked at the end names the
        // device this way.
        const QString name = dev->devStr();
        KvTest::LogSpy log;
        KvTest::ModalAnswerer answerer;
        // The answers are used in queue order: first the file chooser, then the question asked
        // after the update.
        answerer.queueFile(file);
        // The offer to write again, as the module is not back: declined.
        answerer.queueButton(QMessageBox::No);
        m730sim_trace_clear();
        m_plugin->clock.start();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);

        // Two boxes: the file chooser and the write-again question, whose text mentions that the
        // module is not listed again.
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.seen().at(0).title, QString("Choice of firmware file"));
        QCOMPARE(answerer.last().icon, QMessageBox::Question);
        QVERIFY(answerer.last().text.contains("not listed again"));
        QStringList expected{"--serial=N7300117"};
        if (ethernet)
            expected << "--tftp-ip-addr=127.0.0.1" << "tftp";
        else
            expected << "usb";
        // The loader arguments: serial, then the target (USB, or TFTP with the entry's address),
        // fixed recovery options, the model name, and the chosen file last.
        expected << "-r" << "--recovery" << "--hash" << "--con-time=5000" << "--devname=N730" << file;
        QCOMPARE(m_plugin->loaderRuns, QList<QStringList>{expected});
        if (ethernet)
            QVERIFY2(m_plugin->loaderAfterMs >= 2000, qPrintable(QString::number(m_plugin->loaderAfterMs)));

        // Switched, then closed; and the tree was rebuilt afterwards.
        const QList<TraceCall> calls =
            traceOf({"N730_SwitchToBootloader", "M730_Close", "N730_UsbGetDevRecordsList"});
        // In trace order the module is switched to its bootloader (result 0), then closed, and the
        // USB list is read later when the tree is rebuilt.
        QVERIFY(calls.size() >= 3);
        QCOMPARE(calls[0].func, QString("N730_SwitchToBootloader"));
        QCOMPARE(calls[0].result, 0);
        QCOMPARE(calls[1].func, QString("M730_Close"));
        QVERIFY(funcsOf(calls.mid(2)).contains("N730_UsbGetDevRecordsList"));

        // The next dialog starts at the file chosen last, also after a restart.
        QCOMPARE(QSettings().value("DevPlugins/m730/firmwareDir").toString(), file);

        // The recorded loader wrote nothing: the module, said to be updated,
        // is still in its bootloader, and the log says so.
        QVERIFY(!device(n730Serial, KvMeas::Device::InterfaceUSB));
        QCOMPARE(log.matching(KvMeas::LogLevel::Warning, "not listed again").size(), 1);
        QVERIFY(log.contains(KvMeas::LogLevel::Warning,
                             name + " is not listed again after its firmware update: it may still be in its bootloader"));
    }

    // The real dialog and the stand-in loader, behind a wrapper on PATH that
    // notes the loader's command line.
    void firmwareUpdateAsAUser_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("new firmware") << QByteArray("M730FW N730 2.7.1\n") << "2.7.1" << QStringList();
        QTest::newRow("junk file") << QByteArray("junk\n") << QString()
                                   << QStringList{"Device error (-1002): Firmware file is invalid or for another device type"};
    }

    void firmwareUpdateAsAUser()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, version);
        QFETCH(QStringList, boxes);
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device(n730Serial, KvMeas::Device::InterfaceUSB);
        QVERIFY(dev && dev->isOpened());
        const QString oldVersion = static_cast<const KvMeas::m730Info *>(dev->devInfo())->mcuVerStr();
        QVERIFY(oldVersion != version);
        const QString file = firmwareFile("n730 fw.bin", header);

        const QString argsFile = m_sandbox->filePath("loader-args");
        const QByteArray path = wrapLoader("printf '%s\\n' \"$@\" > '" + QFile::encodeName(argsFile) + "'\n");

        // The real firmware dialog runs; FirmwareDialogWatcher follows it and clicks OK once it is
        // enabled.
        m_plugin->runLoader = true;
        KvTest::LogSpy log;
        KvTest::ModalAnswerer answerer;
        answerer.queueFile(file);
        // The junk file fails before anything is written: its box, then the
        // offer to write again, declined.
        answerer.queueButton(QMessageBox::Ok);
        answerer.queueButton(QMessageBox::No);
        FirmwareDialogWatcher watcher;
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);
        // PATH is put back right after the update, before any assertion can end the test.
        qputenv("PATH", path);

        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The real command line starts with "--output-fmt=dsv" ahead of the arguments the plug-in
        // records, and the file path with its space arrives as one argument.
        QCOMPARE(QString::fromLocal8Bit(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"--output-fmt=dsv", "--serial=N7300117", "usb", "-r", "--recovery", "--hash",
                              "--con-time=5000", "--devname=N730", file}));
        QStringList seenBoxes;
        // Entry 0 is the file chooser and question boxes are skipped, so only message boxes such
        // as the junk file's error are collected.
        for (const KvTest::ModalSeen &seen : answerer.seen().mid(1)) {
            if (seen.icon != QMessageBox::Question)
                seenBoxes << seen.text;
        }
        QCOMPARE(seenBoxes, boxes);
        QVERIFY(log.matching(KvMeas::LogLevel::Warning, "not listed again").isEmpty());
        QVERIFY(!watcher.stages.isEmpty());
        // For the junk file the dialog ends at "Failed (exit code 1)" below 95 %; for new firmware
        // it ends at "Done successfully" with 100 %.
        if (version.isEmpty()) {
            QVERIFY(!watcher.stages.contains("Done successfully"));
            QCOMPARE(watcher.stages.last(), QString("Failed (exit code 1)"));
            QVERIFY(watcher.maxProgress < 95);
        } else {
            QCOMPARE(watcher.stages.last(), QString("Done successfully"));
            QCOMPARE(watcher.maxProgress, 100);
        }

        // The tree was rebuilt; the module is back, with its new firmware
        // or, as the loader refused the file before writing, its old one.
        QVERIFY(m730sim_trace_calls("N730_UsbGetDevRecordsList") > 0);
        const QSharedPointer<KvMeas::Device> again = device(n730Serial, KvMeas::Device::InterfaceUSB);
        QVERIFY(again && again->isOpened());
        QCOMPARE(itemOf(again)->foreground(0), QBrush(Qt::darkGreen));
        // The relisted module reports the version from the file header, or its old version when
        // the file was refused.
        QCOMPARE(static_cast<const KvMeas::m730Info *>(again->devInfo())->mcuVerStr(),
                 version.isEmpty() ? oldVersion : version);
    }

    void firmwareUpdateDuringARunLeavesTheTreeAlone()
    {
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device(n730Serial, KvMeas::Device::InterfaceUSB);
        // With a run in progress the update still runs the loader and leaves the module closed,
        // but the tree is not relisted and still holds 3 devices.
        m_devTree->setRunInProgress(true);
        KvTest::ModalAnswerer answerer;
        answerer.queueFile(firmwareFile("fw.bin"));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);
        QCOMPARE(m_plugin->loaderRuns.size(), 1);
        QVERIFY(!dev->isOpened());
        QCOMPARE(m730sim_trace_calls("N730_UsbGetDevRecordsList"), 0);
        QCOMPARE(m_devTree->devlist().size(), 3);
    }

    // Each refusal comes before the module is switched, so it never stays
    // stuck in its bootloader.
    void firmwareUpdateRefusals_data()
    {
        // Each row names the simulated call made to fail (empty for none), whether to use the
        // Ethernet entry, whether to hide the loader, the expected box text, the expected number
        // of switch calls and the file to choose.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ethernet");
        QTest::addColumn<bool>("noLoader");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("switchCalls");
        QTest::addColumn<QString>("file");
        QTest::newRow("address unreadable") << "N730_GetIpAddr" << true << false
                                            << "Cannot switch device to bootloader: the module's IP address cannot be read"
                                            << 0 << "fw.bin";
        QTest::newRow("no loader") << QString() << false << true
                                   << "Cannot switch device to bootloader: firmware loader tarvo not found" << 0
                                   << "fw.bin";
        // Only this row gets as far as the switch call, which fails, so switchCalls is 1; every
        // other row is refused with 0.
        QTest::newRow("switch fails") << "N730_SwitchToBootloader" << false << false
                                      << QString("Cannot switch device to bootloader: ") +
                                             M730_GetErrorString(M730_ERR_IO)
                                      << 1 << "fw.bin";
        QTest::newRow("file gone") << QString() << false << false
                                   << "Cannot switch device to bootloader: the firmware file %1 does not exist" << 0
                                   << "gone.bin";
        QTest::newRow("directory") << QString() << false << false
                                   << "Cannot switch device to bootloader: the firmware file %1 is not a regular file"
                                   << 0 << "fw dir";
        QTest::newRow("named pipe") << QString() << false << false
                                    << "Cannot switch device to bootloader: the firmware file %1 is not a regular file"
                                    << 0 << "fw.fifo";
    }

    void firmwareUpdateRefusals()
    {
        QFETCH(QString, fault);
        QFETCH(bool, ethernet);
        QFETCH(bool, noLoader);
        QFETCH(QString, text);
        QFETCH(int, switchCalls);
        QFETCH(QString, file);
        if (ethernet)
            addN730ByIp();
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device(
            n730Serial, ethernet ? KvMeas::Device::InterfaceEthernet : KvMeas::Device::InterfaceUSB);
        QVERIFY(dev && dev->isOpened());
        if (!fault.isEmpty()) {
            m730sim_fault rule;
            m730sim_fault_init(&rule, fault.toLatin1().constData(), M730_ERR_IO);
            QVERIFY(m730sim_fault_add(&rule) > 0);
        }
        const QByteArray path = qgetenv("PATH");
        if (noLoader)
            qputenv("PATH", m_sandbox->path().toLocal8Bit());
        const QString filePath = m_sandbox->filePath(file);
        // The chosen path is made a regular firmware file, a directory or a named pipe, or left
        // absent for "gone.bin".
        if (file == "fw.bin")
            firmwareFile(file);
        else if (file == "fw dir")
            QVERIFY(QDir(m_sandbox->path()).mkdir(file));
        else if (file == "fw.fifo")
            QCOMPARE(mkfifo(QFile::encodeName(filePath).constData(), 0600), 0);
        KvTest::ModalAnswerer answerer;
        // The chosen file can still vanish or be swapped before the switch.
        answerer.queueFile(filePath);
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);
        qputenv("PATH", path);
        // Rows whose text has %1 expect the full chosen path in it.
        if (text.contains("%1"))
            text = text.arg(filePath);

        // Two boxes, the file chooser and the critical "Switch to bootloader" box; no loader ran
        // and the device is still open.
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.last().title, QString("Switch to bootloader"));
        QCOMPARE(answerer.last().icon, QMessageBox::Critical);
        QCOMPARE(answerer.last().text, text);
        QCOMPARE(answerer.last().textFormat, Qt::PlainText);
        QCOMPARE(m730sim_trace_calls("N730_SwitchToBootloader"), switchCalls);
        QVERIFY(m_plugin->loaderRuns.isEmpty());
        QVERIFY(dev->isOpened());
    }

    // An update that does not end well leaves the module in its bootloader,
    // off the USB list: the offer to write again is the way back.
    void unfinishedUpdateOffersToWriteAgain_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("writeAgain");
        QTest::newRow("stopped while writing, written again") << QByteArray("hang,at=50") << true << true;
        QTest::newRow("loader crashed, offer declined") << QByteArray("crash,at=30") << false << false;
    }

    void unfinishedUpdateOffersToWriteAgain()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(bool, escape);
        QFETCH(bool, writeAgain);
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device(n730Serial, KvMeas::Device::InterfaceUSB);
        QVERIFY(dev && dev->isOpened());
        const QString first = firmwareFile("first.bin", "M730FW N730 2.0.0\n");
        const QString second = firmwareFile("second.bin", "M730FW N730 2.7.1\n");
        qputenv("M730SIM_TARVO_SCENARIO", scenario);

        m_plugin->runLoader = true;
        KvTest::LogSpy log;
        KvTest::ModalAnswerer answerer;
        answerer.queueFile(first);
        // Stop it? Yes; or the loader's own failure box.
        answerer.queueButton(escape ? QMessageBox::Yes : QMessageBox::Ok);
        answerer.queueButton(writeAgain ? QMessageBox::Yes : QMessageBox::No);
        answerer.queueFile(second);
        // The loader has read its scenario by the time anything is asked.
        answerer.setInspector([](QWidget *w) {
            if (qobject_cast<QMessageBox *>(w))
                qunsetenv("M730SIM_TARVO_SCENARIO");
        });
        FirmwareDialogWatcher watcher;
        // The watcher presses Escape on the first dialog once its progress reaches 47.
        watcher.escapeFirstAt = escape ? 47 : -1;
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);
        qunsetenv("M730SIM_TARVO_SCENARIO");

        const QList<KvTest::ModalSeen> seen = answerer.seen();
        // The boxes seen are the file chooser, the stop question or failure box, and the offer,
        // plus a second file chooser when writing again: 3 or 4.
        QCOMPARE(seen.size(), 3 + (writeAgain ? 1 : 0));
        QCOMPARE(seen[1].text, QString(escape ? "The firmware update is still running. Stopping it now may leave the "
                                                "device unusable until it is updated again. Stop it?"
                                              : "Cannot execute tarvo process"));
        const KvTest::ModalSeen &offer = seen[2];
        QVERIFY(isWriteAgainOffer(offer));
        QCOMPARE(offer.text,
                 QString("The firmware update of %1 did not end successfully. The module may stay in its bootloader "
                         "until firmware is written to it. While it is there, a module on USB is not listed, and "
                         "writing firmware again from here is the only way back to it.\n\nWrite firmware again now?")
                     .arg(dev->devStr()));
        // The same module, switched once.
        QCOMPARE(m730sim_trace_calls("N730_SwitchToBootloader"), 1);
        // One switch, but one loader run, or two when the user writes again, each with the same
        // target and the file chosen for that run.
        QCOMPARE(m_plugin->loaderRuns.size(), writeAgain ? 2 : 1);
        const QStringList target{"--serial=N7300117", "usb", "-r", "--recovery", "--hash", "--con-time=5000",
                                 "--devname=N730"};
        QCOMPARE(m_plugin->loaderRuns[0], target + QStringList{first});
        if (writeAgain)
            QCOMPARE(m_plugin->loaderRuns[1], target + QStringList{second});

        const QSharedPointer<KvMeas::Device> again = device(n730Serial, KvMeas::Device::InterfaceUSB);
        if (writeAgain) {
            QCOMPARE(watcher.stages.last(), QString("Done successfully"));
            QVERIFY(again && again->isOpened());
            QCOMPARE(itemOf(again)->foreground(0), QBrush(Qt::darkGreen));
            QCOMPARE(static_cast<const KvMeas::m730Info *>(again->devInfo())->mcuVerStr(), QString("2.7.1"));
        } else {
            // Declined: left in its bootloader, off the list, as the offer said.
            QVERIFY(!again);
            // Declining leaves 2 devices: the R36 and the P730.
            QCOMPARE(m_devTree->devlist().size(), 2);
        }
        // The offer replaces the "not listed again" warning here, so none is logged.
        QVERIFY(log.matching(KvMeas::LogLevel::Warning, "not listed again").isEmpty());
    }

    // The loader exits 0 without an error, so the update counts as a
    // success, but it wrote nothing: the module, still in its bootloader,
    // is not listed again, and the offer to write again is the way back.
    void strandedAfterReportedSuccessOffersToWriteAgain()
    {
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device(n730Serial, KvMeas::Device::InterfaceUSB);
        QVERIFY(dev && dev->isOpened());
        const QString first = firmwareFile("first.bin", "M730FW N730 2.0.0\n");
        const QString second = firmwareFile("second.bin", "M730FW N730 2.7.1\n");

        // Its first run only exits 0; later runs are the stand-in loader's.
        const QByteArray ran = QFile::encodeName(m_sandbox->filePath("ran-once"));
        const QByteArray path = wrapLoader("if [ ! -e '" + ran + "' ]; then : > '" + ran + "'; exit 0; fi\n");

        m_plugin->runLoader = true;
        KvTest::LogSpy log;
        KvTest::ModalAnswerer answerer;
        answerer.queueFile(first);
        // Yes to the offer, then the second file.
        answerer.queueButton(QMessageBox::Yes);
        answerer.queueFile(second);
        bool listedAtOffer = true;
        // Captured by reference: when a message box is up, this records whether the module is
        // listed at that moment.
        answerer.setInspector([&](QWidget *w) {
            if (qobject_cast<QMessageBox *>(w))
                listedAtOffer = bool(device(n730Serial, KvMeas::Device::InterfaceUSB));
        });
        FirmwareDialogWatcher watcher;
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);
        qputenv("PATH", path);

        const QList<KvTest::ModalSeen> seen = answerer.seen();
        // The boxes seen are the file chooser, the offer and the second file chooser.
        QCOMPARE(seen.size(), 3);
        const KvTest::ModalSeen &offer = seen[1];
        QVERIFY(isWriteAgainOffer(offer));
        QCOMPARE(offer.text,
                 QString("The loader reported that the firmware of %1 was written successfully, but the module is "
                         "not listed again. It may still be in its bootloader. While it is there, a module on USB is "
                         "not listed, and writing firmware again from here is the only way back to it.\n\n"
                         "Write firmware again now?")
                     .arg(dev->devStr()));
        // When the offer appeared, the module was already off the list, and one "not listed again"
        // warning had been logged.
        QVERIFY(!listedAtOffer);
        QCOMPARE(log.matching(KvMeas::LogLevel::Warning, "not listed again").size(), 1);
        // Two firmware dialogs: the empty first run and the real second run.
        QCOMPARE(watcher.dialogs, 2);

        // The same module, switched once; the second run brought it back.
        QCOMPARE(m730sim_trace_calls("N730_SwitchToBootloader"), 1);
        const QStringList target{"--serial=N7300117", "usb", "-r", "--recovery", "--hash", "--con-time=5000",
                                 "--devname=N730"};
        QCOMPARE(m_plugin->loaderRuns,
                 (QList<QStringList>{target + QStringList{first}, target + QStringList{second}}));
        const QSharedPointer<KvMeas::Device> again = device(n730Serial, KvMeas::Device::InterfaceUSB);
        QVERIFY(again && again->isOpened());
        QCOMPARE(itemOf(again)->foreground(0), QBrush(Qt::darkGreen));
        QCOMPARE(static_cast<const KvMeas::m730Info *>(again->devInfo())->mcuVerStr(), QString("2.7.1"));
    }

    // An IP list entry whose module sits in its bootloader cannot be opened,
    // so it cannot be switched: it is written to as it is.
    void unopenedIpEntryIsUpdatedWithoutASwitch()
    {
        addN730ByIp();
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::m730> usb =
            device(n730Serial, KvMeas::Device::InterfaceUSB).objectCast<KvMeas::m730>();
        QVERIFY(usb);
        // The switch is made directly through the library, so the module drops off the USB list
        // and its Ethernet entry cannot be opened.
        QCOMPARE(N730_SwitchToBootloader(usb->devHandle()), 0);
        m_devTree->refreshDeviceList(true);
        QVERIFY(!device(n730Serial, KvMeas::Device::InterfaceUSB));
        const QSharedPointer<KvMeas::Device> entry = device(n730Serial, KvMeas::Device::InterfaceEthernet);
        QVERIFY(entry && !entry->isOpened());
        QCOMPARE(itemOf(entry)->foreground(0), QBrush(Qt::red));
        m_tree->setCurrentItem(itemOf(entry));
        // The firmware action is enabled for the unopened, red Ethernet entry.
        QVERIFY(m_actions[KvDevPlugin::ActionTypeDevUpdateFirmware]->isEnabled());

        m_plugin->runLoader = true;
        const QString file = firmwareFile("n730.bin", "M730FW N730 3.1.0\n");
        KvTest::ModalAnswerer answerer;
        FirmwareDialogWatcher watcher;
        // Declined: nothing asked further, nothing run.
        answerer.queueButton(QMessageBox::No);
        m730sim_trace_clear();
        m_actions[KvDevPlugin::ActionTypeDevUpdateFirmware]->trigger();
        // Declining the question ends the action: one box, no file chooser, no loader run.
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().title, QString("Firmware update"));
        QCOMPARE(answerer.last().icon, QMessageBox::Question);
        QCOMPARE(answerer.last().text,
                 QString("%1 at the address 127.0.0.1 cannot be opened. It may be in its bootloader, waiting for "
                         "firmware.\n\nWrite firmware to it without switching it to the bootloader?")
                     .arg(entry->devStr()));
        QVERIFY(m_plugin->loaderRuns.isEmpty());

        // Accepting leads to the file chooser, making 3 boxes; the loader then runs on the TFTP
        // target with no switch call.
        answerer.queueButton(QMessageBox::Yes);
        answerer.queueFile(file);
        m_actions[KvDevPlugin::ActionTypeDevUpdateFirmware]->trigger();
        QCOMPARE(answerer.count(), 3);
        QCOMPARE(m730sim_trace_calls("N730_SwitchToBootloader"), 0);
        QCOMPARE(m_plugin->loaderRuns,
                 (QList<QStringList>{{"--serial=N7300117", "--tftp-ip-addr=127.0.0.1", "tftp", "-r", "--recovery",
                                      "--hash", "--con-time=5000", "--devname=N730", file}}));
        QCOMPARE(watcher.stages.last(), QString("Done successfully"));

        // Both of the module's entries are back, with the new firmware.
        for (KvMeas::Device::DeviceInterface iface : {KvMeas::Device::InterfaceEthernet, KvMeas::Device::InterfaceUSB}) {
            const QSharedPointer<KvMeas::Device> again = device(n730Serial, iface);
            QVERIFY(again && again->isOpened());
            QCOMPARE(itemOf(again)->foreground(0), QBrush(Qt::darkGreen));
            QCOMPARE(static_cast<const KvMeas::m730Info *>(again->devInfo())->mcuVerStr(), QString("3.1.0"));
        }
    }

    // The loader finds the module by the serial number the module reports,
    // not by the text the tree shows.
    void serialWithAControlCharacterReachesTheLoaderUnchanged()
    {
        // The bench serial holds a control character. The listed device's serial() is expected
        // without it, while the loader gets the serial as the module reports it.
        loadBench("[N730]\nmodel = N730\nvariant = UsbDac\nserial = N73\a00001\n");
        m_devTree->refreshDeviceList(true);
        QCOMPARE(m_devTree->devlist().size(), 1);
        const QSharedPointer<KvMeas::Device> dev = m_devTree->devlist().first();
        QVERIFY(dev->isOpened());
        QVERIFY(!dev->serial().contains('\a'));
        m_plugin->runLoader = true;
        KvTest::ModalAnswerer answerer;
        answerer.queueFile(firmwareFile("fw.bin", "M730FW N730 2.7.1\n"));
        FirmwareDialogWatcher watcher;
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);

        QCOMPARE(m_plugin->loaderRuns.size(), 1);
        QCOMPARE(m_plugin->loaderRuns[0].first(), QString("--serial=N73\a00001"));
        QCOMPARE(watcher.stages.last(), QString("Done successfully"));
        // Only the file chooser appeared; the same single module is listed again with the new
        // version.
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(m_devTree->devlist().size(), 1);
        const QSharedPointer<KvMeas::Device> again = m_devTree->devlist().first();
        QVERIFY(again->isOpened());
        QCOMPARE(again->serial(), dev->serial());
        QCOMPARE(static_cast<const KvMeas::m730Info *>(again->devInfo())->mcuVerStr(), QString("2.7.1"));
    }

    // An address that names no single host is refused before the switch.
    void unreachableAddressIsRefusedBeforeTheSwitch_data()
    {
        // The unspecified, broadcast and multicast addresses, none of which names a single host.
        QTest::addColumn<QString>("addr");
        QTest::newRow("unspecified") << "0.0.0.0";
        QTest::newRow("broadcast") << "255.255.255.255";
        QTest::newRow("multicast") << "224.0.0.251";
    }

    void unreachableAddressIsRefusedBeforeTheSwitch()
    {
        QFETCH(QString, addr);
        // The bench module reports the row's address, and the IP entry for it is added, so the
        // module is listed and opened over Ethernet.
        loadBench(qPrintable("[N730]\nmodel = N730\nvariant = DspEthDac\nserial = N7300500\nip = " + addr + "\n"));
        QVERIFY(KvMeas::m730Resolver::resolver()->addIpAddr("N730", QHostAddress(addr)).isSuccess());
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device("N7300500", KvMeas::Device::InterfaceEthernet);
        QVERIFY(dev && dev->isOpened());
        KvTest::ModalAnswerer answerer;
        answerer.queueFile(firmwareFile("fw.bin"));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevUpdateFirmware, dev, m_main);
        // This entry is removed here, because cleanup() removes only the two fixed addresses.
        KvMeas::m730Resolver::resolver()->remIpAddr(QHostAddress(addr));

        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.last().title, QString("Switch to bootloader"));
        QCOMPARE(answerer.last().icon, QMessageBox::Critical);
        QCOMPARE(answerer.last().text,
                 QString("Cannot switch device to bootloader: the loader cannot reach %1 at the address %2")
                     .arg(dev->devStr(), addr));
        QCOMPARE(m730sim_trace_calls("N730_SwitchToBootloader"), 0);
        QVERIFY(m_plugin->loaderRuns.isEmpty());
        QVERIFY(dev->isOpened());
    }

    void interfaceSettingsAreReadAndWritten()
    {
        const QSharedPointer<KvMeas::Device> dev = openBenchModule();
        QVERIFY(dev && dev->isOpened());
        KvTest::ModalAnswerer answerer;
        KvTest::ModalDialogDriver<DevIfaceConfigDialog> ifaceDialog;
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;

        // Cancelled: nothing is written, nothing is shown.
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "ipAddrEdit"), QString("192.168.10.20"));
            QCOMPARE(field(dlg, "ipNetmaskEdit"), QString("255.255.255.0"));
            QCOMPARE(field(dlg, "ipGateEdit"), QString("192.168.10.1"));
            QCOMPARE(field(dlg, "instanceNameEdit"), QString("lab module"));
            QCOMPARE(field(dlg, "factoryMacEdit"), QString("02:73:00:00:05:00"));
            QVERIFY(KvTest::namedChild<QCheckBox>(dlg, "enableEthernetCheck")->isChecked());
            // Without a devIfaceBox, the dialog offers no choice of interface.
            QVERIFY(!dlg->findChild<QComboBox *>("devIfaceBox"));
            dlg->reject();
        });
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        QCOMPARE(ifaceDialog.count(), 1);
        QCOMPARE(answerer.count(), 0);
        // Cancelling writes nothing; the configuration read for the dialog is freed once.
        QCOMPARE(m730sim_trace_calls("N730_EthConfigWrite"), 0);
        QCOMPARE(m730sim_trace_calls("N730_EthConfigFree"), 1);

        // A new password is sent only when asked for; the current one (none
        // yet) always.
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            // A non-ASCII instance name, read back unchanged by the next dialog.
            retype(dlg, "instanceNameEdit", QString::fromUtf8("стенд 2"));
            retype(dlg, "ipAddrEdit", "192.168.10.21");
            setNewPassword(dlg, "s3cret");
            clickOk(dlg);
        });
        // An empty password for a module that has none yet.
        prompt.queue(typePassword(QString()));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().icon, QMessageBox::Information);
        QCOMPARE(answerer.last().title, QString("Write interface configuration"));
        QCOMPARE(answerer.last().text, QString("Interface configuration was written successfully"));
        QCOMPARE(m730sim_trace_calls("N730_EthConfigSetNewPassword"), 1);
        QCOMPARE(m730sim_trace_calls("N730_EthConfigWrite"), 1);
        // Written over USB: the tree stays as it was.
        QCOMPARE(m730sim_trace_calls("N730_UsbGetDevRecordsList"), 0);

        // The wrong password changes nothing.
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "instanceNameEdit"), QString::fromUtf8("стенд 2"));
            QCOMPARE(field(dlg, "ipAddrEdit"), QString("192.168.10.21"));
            retype(dlg, "instanceNameEdit", "renamed");
            clickOk(dlg);
        });
        prompt.queue(typePassword("wrong"));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        // No new password is sent after the wrong one; the write is refused with the
        // wrong-password error and code.
        QCOMPARE(m730sim_trace_calls("N730_EthConfigSetNewPassword"), 0);
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.last().title, QString("Write interface configuration"));
        QCOMPARE(answerer.last().icon, QMessageBox::Critical);
        QCOMPARE(answerer.last().text, QString("Cannot write interface configuration: Error %1: %2")
                                           .arg(M730_ERR_WRONG_PASSWORD)
                                           .arg(M730_GetErrorString(M730_ERR_WRONG_PASSWORD)));
        // The dialog came back and was cancelled: nothing more is written.
        QCOMPARE(ifaceDialog.count(), 4);
        QCOMPARE(m730sim_trace_calls("N730_EthConfigWrite"), 1);

        // The new password is the one the module now asks for.
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "instanceNameEdit"), QString::fromUtf8("стенд 2"));
            KvTest::namedChild<QCheckBox>(dlg, "userMacCheck")->setChecked(true);
            // Mixed-case MAC input, which the next dialog reads back in lower case.
            retype(dlg, "userMacEdit", "02:AA:bb:00:00:01");
            clickOk(dlg);
        });
        prompt.queue(typePassword("s3cret"));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        QCOMPARE(answerer.count(), 3);
        QCOMPARE(answerer.last().icon, QMessageBox::Information);
        const QList<TraceCall> macs = traceOf({"N730_EthConfigSetUserMac"});
        QCOMPARE(macs.size(), 1);
        QCOMPARE(macs[0].result, 0);
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "userMacEdit"), QString("02:aa:bb:00:00:01"));
            QVERIFY(KvTest::namedChild<QCheckBox>(dlg, "userMacCheck")->isChecked());
            dlg->reject();
        });
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        // 6 dialogs against 3 prompts: a prompt appears only after OK, never after a cancel.
        QCOMPARE(ifaceDialog.count(), 6);
        QCOMPARE(prompt.count(), 3);
    }

    // A refused write brings the dialog back with what the user entered,
    // passwords cleared; OK there writes it, Cancel ends without a write.
    void refusedWriteKeepsTheEdits()
    {
        const QSharedPointer<KvMeas::Device> dev = openBenchModule();
        QVERIFY(dev && dev->isOpened());
        KvTest::ModalAnswerer answerer;
        KvTest::ModalDialogDriver<DevIfaceConfigDialog> ifaceDialog;
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;
        const auto edit = [](DevIfaceConfigDialog *dlg) {
            retype(dlg, "instanceNameEdit", "renamed");
            retype(dlg, "ipAddrEdit", "192.168.10.30");
            KvTest::namedChild<QCheckBox>(dlg, "autoIPEnCheck")->setChecked(true);
            KvTest::namedChild<QCheckBox>(dlg, "userMacCheck")->setChecked(true);
            retype(dlg, "userMacEdit", "02:aa:bb:00:00:07");
            setNewPassword(dlg, "n3w");
            clickOk(dlg);
        };
        // After a refusal the dialog shows every edit kept, with the new-password box unticked and
        // both password fields empty.
        const auto showsTheEdits = [](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "instanceNameEdit"), QString("renamed"));
            QCOMPARE(field(dlg, "ipAddrEdit"), QString("192.168.10.30"));
            QCOMPARE(field(dlg, "ipNetmaskEdit"), QString("255.255.255.0"));
            QCOMPARE(field(dlg, "factoryMacEdit"), QString("02:73:00:00:05:00"));
            QVERIFY(KvTest::namedChild<QCheckBox>(dlg, "autoIPEnCheck")->isChecked());
            QVERIFY(KvTest::namedChild<QCheckBox>(dlg, "userMacCheck")->isChecked());
            QCOMPARE(field(dlg, "userMacEdit"), QString("02:aa:bb:00:00:07"));
            QVERIFY(!KvTest::namedChild<QCheckBox>(dlg, "newPassSetCheck")->isChecked());
            QCOMPARE(field(dlg, "newPassEdit"), QString());
            QCOMPARE(field(dlg, "newPassRepeatEdit"), QString());
        };
        const QString refusedText = QString("Cannot write interface configuration: Error %1: %2")
                                        .arg(M730_ERR_WRONG_PASSWORD)
                                        .arg(M730_GetErrorString(M730_ERR_WRONG_PASSWORD));

        // Cancel after the refusal ends it: the module keeps its settings.
        ifaceDialog.queue(edit);
        prompt.queue(typePassword("wrong"));
        ifaceDialog.queue([&](DevIfaceConfigDialog *dlg) {
            showsTheEdits(dlg);
            dlg->reject();
        });
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        // Edit, wrong password, refusal, dialog shown again and cancelled: 2 dialogs, 1 prompt, 1
        // box, 1 write; each created configuration object is freed.
        QCOMPARE(ifaceDialog.count(), 2);
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().text, refusedText);
        QCOMPARE(m730sim_trace_calls("N730_EthConfigWrite"), 1);
        QCOMPARE(m730sim_trace_calls("N730_EthConfigFree"), m730sim_trace_calls("N730_EthConfigCreate"));

        // OK without a change writes the kept edits with the right password;
        // the new password of the refused attempt is not taken along.
        ifaceDialog.queue(edit);
        prompt.queue(typePassword("wrong"));
        ifaceDialog.queue([&](DevIfaceConfigDialog *dlg) {
            showsTheEdits(dlg);
            clickOk(dlg);
        });
        prompt.queue(typePassword(QString()));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        QCOMPARE(ifaceDialog.count(), 4);
        QCOMPARE(prompt.count(), 3);
        QCOMPARE(answerer.count(), 3);
        QCOMPARE(answerer.seen().at(1).text, refusedText);
        QCOMPARE(answerer.last().icon, QMessageBox::Information);
        // The single N730_EthConfigSetNewPassword call comes from the refused attempt; the retry
        // from the returned dialog, with its new-password box cleared, sends none.
        QCOMPARE(m730sim_trace_calls("N730_EthConfigSetNewPassword"), 1);
        QCOMPARE(m730sim_trace_calls("N730_EthConfigFree"), m730sim_trace_calls("N730_EthConfigCreate"));

        // The module has the edits and still no password.
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "instanceNameEdit"), QString("renamed"));
            QCOMPARE(field(dlg, "ipAddrEdit"), QString("192.168.10.30"));
            QCOMPARE(field(dlg, "userMacEdit"), QString("02:aa:bb:00:00:07"));
            retype(dlg, "instanceNameEdit", "renamed again");
            clickOk(dlg);
        });
        prompt.queue(typePassword(QString()));
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        QCOMPARE(ifaceDialog.count(), 5);
        QCOMPARE(answerer.count(), 4);
        QCOMPARE(answerer.last().icon, QMessageBox::Information);
    }

    void interfaceSettingsWrittenOverEthernetRefreshTheTree()
    {
        loadBench(openBench);
        QVERIFY(KvMeas::m730Resolver::resolver()->addIpAddr("N730", QHostAddress("192.168.10.20")).isSuccess());
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> eth = device("N7300500", KvMeas::Device::InterfaceEthernet);
        QVERIFY(eth && eth->isOpened());
        KvTest::ModalAnswerer answerer;
        KvTest::ModalDialogDriver<DevIfaceConfigDialog> ifaceDialog;
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            retype(dlg, "instanceNameEdit", "lab module 2");
            clickOk(dlg);
        });
        prompt.queue(typePassword(QString()));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, eth, m_main);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().icon, QMessageBox::Information);
        // A write over Ethernet makes the tree relist the modules, and the Ethernet device is open
        // again afterwards.
        QVERIFY(m730sim_trace_calls("N730_UsbGetDevRecordsList") > 0);
        QVERIFY(eth->isOpened());

        // Not during a run: the refresh would close the running modules.
        m_devTree->setRunInProgress(true);
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            retype(dlg, "instanceNameEdit", "lab module 3");
            clickOk(dlg);
        });
        prompt.queue(typePassword(QString()));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, eth, m_main);
        m_devTree->setRunInProgress(false);
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.last().icon, QMessageBox::Information);
        // During a run the write still succeeds, but the USB list is not read again.
        QCOMPARE(m730sim_trace_calls("N730_UsbGetDevRecordsList"), 0);
    }

    // Every failing call of the flow ends in its box, with nothing written
    // after it and the configuration object freed.
    void interfaceSettingsFailures_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The simulated failing calls return the I/O error, whose text ends each box below.
        const QString io = M730_GetErrorString(M730_ERR_IO);
        const QString writeError = QString("Cannot write interface configuration: Error %1: %2").arg(M730_ERR_IO).arg(io);
        QTest::newRow("read") << n730Serial << "N730_EthConfigRead" << false << "Read interface configuration"
                              << "Cannot read interface configuration: " + io;
        QTest::newRow("getter") << n730Serial << "N730_EthConfigGetInstanceName" << false << "Get interface parameters"
                                << "Cannot get interface parameters: " + io;
        QTest::newRow("no configuration object") << n730Serial << "N730_EthConfigCreate" << false
                                                 << "Read interface configuration"
                                                 << "Cannot read interface configuration: " +
                                                        QString(M730_GetErrorString(M730_ERR_MEMORY));
        // The R36 has no Ethernet settings, so reading them fails with the not-implemented text
        // even without a fault rule.
        QTest::newRow("USB-only variant") << r36Serial << QString() << false << "Read interface configuration"
                                          << "Cannot read interface configuration: " +
                                                 QString(M730_GetErrorString(M730_ERR_NOT_IMPLEMENTED));
        // Rows from here on fail after the dialog's OK; the rows above fail before the dialog
        // appears.
        QTest::newRow("setter") << n730Serial << "N730_EthConfigSetIPv4Mask" << true << "Write interface configuration"
                                << writeError;
        QTest::newRow("new password") << n730Serial << "N730_EthConfigSetNewPassword" << true
                                      << "Write interface configuration" << writeError;
        QTest::newRow("write") << n730Serial << "N730_EthConfigWrite" << true << "Write interface configuration"
                               << writeError;
    }

    void interfaceSettingsFailures()
    {
        QFETCH(QString, serial);
        QFETCH(QString, fault);
        QFETCH(bool, dialogShown);
        QFETCH(QString, title);
        QFETCH(QString, text);
        m_devTree->refreshDeviceList(true);
        const QSharedPointer<KvMeas::Device> dev = device(serial, KvMeas::Device::InterfaceUSB);
        QVERIFY(dev && dev->isOpened());
        if (!fault.isEmpty()) {
            m730sim_fault rule;
            m730sim_fault_init(&rule, fault.toLatin1().constData(), M730_ERR_IO);
            QVERIFY(m730sim_fault_add(&rule) > 0);
        }
        KvTest::ModalAnswerer answerer;
        KvTest::ModalDialogDriver<DevIfaceConfigDialog> ifaceDialog;
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            setNewPassword(dlg, "n3w");
            clickOk(dlg);
        });
        // The password typed into the prompt when a row gets that far.
        prompt.queue(typePassword("m730sim"));
        m730sim_trace_clear();
        m_plugin->actionExec(KvDevPlugin::ActionTypeDevIfaceConfig, dev, m_main);
        // A refused write brings the dialog back; the driver cancels it.
        QCOMPARE(ifaceDialog.count(), dialogShown ? 2 : 0);
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().title, title);
        QCOMPARE(answerer.last().icon, QMessageBox::Critical);
        QCOMPARE(answerer.last().text, text);
        QCOMPARE(answerer.last().textFormat, Qt::PlainText);
        // Unless the write call itself is the faulty one, nothing is written.
        if (fault != "N730_EthConfigWrite")
            QCOMPARE(m730sim_trace_calls("N730_EthConfigWrite"), 0);
        // No object is freed when creating it failed; when the dialog was shown twice, each round
        // creates and frees one, making 2; otherwise 1.
        QCOMPARE(m730sim_trace_calls("N730_EthConfigFree"), fault == "N730_EthConfigCreate" ? 0 : dialogShown ? 2 : 1);
    }
};

QTEST_MAIN(TestM730DevPlugin)
#include "tst_M730DevPlugin.moc"
