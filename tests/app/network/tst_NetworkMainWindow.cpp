/*
 * Tests the main window's network features on the simulated bench: adding a module by IP address,
 * connecting remembered addresses once the window is up, holding new modules back while a run is
 * going, output reports from an Ethernet module, closing during a connection, remembering browsed
 * modules, and the browse error box. Before each test, init makes a fresh settings sandbox, a
 * modal box answerer and a log spy, then loads the built-in bench on a manual clock; cleanup
 * closes the window and clears simulator faults. HeldConnection freezes one address connection so
 * a test can check the window while that connection is still pending. The file-level helpers read
 * and seed the same settings groups the application uses.
 */
#include <QtTest>
#include <QAction>
#include <QLabel>
#include <atomic>
#include <thread>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "AppIdentity.h"
#include "ChannelSignalParamPanel.h"
#include "Environment.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "NetworkBench.h"
#include "SimClock.h"
#include "SettingsSandbox.h"
#include "ThreadsEndWait.h"
#include "WaitDialog.h"
#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "devs/DeviceTree.h"
#include "devs/IpAddrConfig/IpAddrAddDialog.h"
#include "devs/IpAddrConfig/IpAddrConfig.h"
#include "devs/IpAddrConfig/IpAddrConfigDialog.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserDialog.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserModel.h"
#include "devs/m730/m730Config.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DevOutSync.h"
#include "ifaces/out/DevOutSyncStatusTracker.h"
#include "out/OutSigGenaration.h"

using namespace KvMeasStudio;

namespace {

// Instance name the bench's N730 announces on the network, and the only name expected to be
// remembered after browsing.
const QString benchInstance = QStringLiteral("N730 bench module");
// Settings group that holds the browser's Enabled flag and its EnabledDevs array; storedNames and
// storeNames read and write it directly, to check and to seed what the application remembers.
const char *rememberedGroup = "KvMeasEnviroment/NetworkBrowserModel";

// Clicking this button accepts the dialog the way a user would.
QPushButton *okButton(QWidget *dlg)
{
    return KvTest::namedChild<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok);
}

// Returns the InstanceName entries in array order, or an empty list when the array is absent,
// since beginReadArray then returns 0. When enabled is given it also receives the flag, read as
// true when unset.
QStringList storedNames(bool *enabled = nullptr)
{
    QSettings store;
    store.beginGroup(rememberedGroup);
    if (enabled)
        *enabled = store.value("Enabled", true).toBool();
    QStringList names;
    const int n = store.beginReadArray("EnabledDevs");
    for (int i = 0; i < n; ++i) {
        store.setArrayIndex(i);
        names << store.value("InstanceName").toString();
    }
    store.endArray();
    return names;
}

// Rewrites the whole array with exactly names.size() entries, so seeding before startApp replaces
// anything remembered earlier.
void storeNames(const QStringList &names, bool enabled)
{
    QSettings store;
    store.beginGroup(rememberedGroup);
    store.setValue("Enabled", enabled);
    store.beginWriteArray("EnabledDevs", names.size());
    for (int i = 0; i < names.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue("InstanceName", names.at(i));
    }
    store.endArray();
}

// Seeds the remembered address list with every entry marked Enabled, so the next started window
// treats each pair (device type, address) as an address to connect.
void storeAddresses(const QList<QPair<QString, QString> > &entries)
{
    QSettings store;
    store.beginGroup("KvMeasEnviroment/IpAddrConfig");
    store.beginWriteArray("AddrList", entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue("DevName", entries.at(i).first);
        store.setValue("IpAddr", entries.at(i).second);
        store.setValue("Enabled", true);
    }
    store.endArray();
}

// Holds the next connection to an address until released; a watchdog lets
// it go after two minutes, past every wait of the test, so a window frozen
// on it fails the test instead of hanging it.
class HeldConnection {
public:
    // Adds a one-shot rule (count 1) that delays the next N730_MakeDevRecordByIpAddr call by
    // 3600*1000 ms. The watchdog polls every 100 ms for 1200 rounds, 120 s in all, and then
    // releases the rule.
    HeldConnection()
    {
        m730sim_fault rule;
        m730sim_fault_init(&rule, "N730_MakeDevRecordByIpAddr", 0);
        rule.count = 1;
        rule.delay_ms = 3600 * 1000;
        // A positive id means the rule was added; valid() checks exactly this.
        m_rule = m730sim_fault_add(&rule);
        // The thread captures this, so the destructor has to join it before the members go away.
        m_watchdog = std::thread([this] {
            for (int i = 0; i < 1200 && !m_released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release();
        });
    }
    ~HeldConnection()
    {
        // Releasing first ends the watchdog loop within one 100 ms sleep, so the join does not
        // wait out the full two minutes.
        release();
        m_watchdog.join();
    }
    bool valid() const { return m_rule > 0; }
    // True only while the rule has fired exactly once and has not yet been let go.
    bool held() const { return m730sim_fault_fired(m_rule) == 1 && !m_released; }
    void release()
    {
        // exchange lets only the first caller, whether the test thread or the watchdog, release
        // the rule; every later call does nothing.
        if (!m_released.exchange(true))
            m730sim_fault_release(m_rule);
    }

private:
    int m_rule = 0;
    std::atomic<bool> m_released{false};
    std::thread m_watchdog;
};

// DAC1 streams a 1 kHz sine at 100 kHz; one ADC channel at 100 kHz keeps
// the run going when the output fails.
bool setStreamOutput(const QSharedPointer<KvMeas::Device> &dev)
{
    // Changes a clone of the current config and applies it with configure(); the unique_ptr frees
    // the clone. A device whose config is not an m730Config gives false.
    std::unique_ptr<KvMeas::DeviceConfig> cfg(dev->currentConfig()->clone());
    auto *m730 = dynamic_cast<KvMeas::m730Config *>(cfg.get());
    if (!m730)
        return false;
    // Only ADC channel 0 stays enabled.
    for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch)
        m730->adcSetChEnabled(ch, ch == 0);
    m730->adcSetFreq(100000);
    m730->adcSetUseMaxChFreq(true);
    m730->setOutSyncGenFreq(100000);
    // Sine arguments: amplitude 1 V, offset 0, 1000 Hz, phase 0, as the dialog tests read these
    // same positions.
    m730->outSyncDacSetSignal(0, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalSin(1.0, 0, 1000, 0, false)));
    m730->outSyncDacChEnable(0, true);
    // configure() runs only if stream RAM mode was accepted.
    return m730->outSyncSetRamMode(KvMeas::DevOutSyncConfig::OutSyncRamModeStream).isSuccess()
           && dev->configure(cfg.get()).isSuccess();
}

// Returns the first visible WaitDialog among the top-level widgets, or null when none is shown.
WaitDialog *shownWaitBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<WaitDialog *>(w);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

// The main window's IP address and network browser actions, its start-up
// wait for remembered network modules and its browse error box, on the
// simulated bench (its N730 is on USB, at 127.0.0.1 and announced).
class TestNetworkMainWindow : public QObject {
    Q_OBJECT
private:
    // All three helpers are made in init and deleted in cleanup in reverse order, after the
    // window; m_win is null between tests and after closeApp.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    // Its count() and last() record the message boxes the application shows, so a count of 0 means
    // no error box appeared.
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;

    // A failed exposure check returns from this helper only; the test records the failure but
    // carries on.
    void startApp()
    {
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
    }

    // close() runs before delete so the window's close handling happens; nulling m_win keeps
    // cleanup from closing it a second time.
    void closeApp()
    {
        m_win->close();
        delete m_win;
        m_win = nullptr;
    }

    QAction *action(const char *name) const { return KvTest::namedChild<QAction>(m_win, name); }
    QTreeWidget *tree() const { return KvTest::namedChild<QTreeWidget>(m_win, "devicesTree"); }
    // Tests use a devlist index as the top-level row of the devices tree, so they rely on the two
    // being in the same order.
    static DeviceTree *devTree() { return Environment::instance()->deviceTree(); }

    // The tree item of the first listed device attached through `iface`.
    int itemOf(const QString &name, KvMeas::Device::DeviceInterface iface) const
    {
        const QList<QSharedPointer<KvMeas::Device> > devs = devTree()->devlist();
        for (int i = 0; i < devs.size(); ++i) {
            if (devs.at(i)->name() == name && devs.at(i)->iface() == iface)
                return i;
        }
        return -1;
    }

    // Adds an address through the IP address dialog, closed with OK.
    void addAddressInDialog(const QString &devname, const QString &addr)
    {
        // Each driver runs its queued step when its dialog opens modally. The list dialog's
        // addAddr click opens the add dialog, which types the address, picks the type and presses
        // OK; the list dialog then presses OK. All of this runs inside trigger(). The count shows
        // that the add dialog really opened, and a failed check here returns only from this
        // helper, which is why callers test currentTestFailed.
        KvTest::ModalDialogDriver<IpAddrConfigDialog> listDialog;
        KvTest::ModalDialogDriver<IpAddrAddDialog> addDialog;
        addDialog.queue([devname, addr](IpAddrAddDialog *add) {
            QTest::keyClicks(KvTest::namedChild<QLineEdit>(add, "ipAddrEdit"), addr);
            KvTest::namedChild<QComboBox>(add, "devType")->setCurrentText(devname);
            okButton(add)->click();
        });
        listDialog.queue([](IpAddrConfigDialog *dlg) {
            KvTest::namedChild<QToolButton>(dlg, "addAddr")->click();
            okButton(dlg)->click();
        });
        action("actIpAddrConfig")->trigger();
        QCOMPARE(addDialog.count(), 1);
    }

    // Serials of the bench's three modules, for the manual clock and feedClock.
    static QStringList serials() { return {"N7300117", "R3600042", "P7300009"}; }

    // On the manual clock (see init) the module runs until it is stopped,
    // however long the test is starved.
    static bool n730Running()
    {
        // A nonzero return, for example when the module is not found, counts as not running.
        m730sim_state st;
        return m730sim_get_state(m730sim_module_find("N7300117"), &st) == 0 && st.running;
    }

private slots:
    void initTestCase()
    {
        qunsetenv("M730SIM_BENCH");
        AppIdentity::apply();
    }

    void init()
    {
        // A fresh sandbox keeps addresses and names written by one test out of the next one.
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
        QVERIFY(KvTest::loadBuiltInBench());
        QVERIFY(KvTest::useManualClock(serials()));
    }

    // The window closes first, while the log spy and answerer still exist. fault_clear removes
    // rules a test left behind, such as the browse error rule.
    void cleanup()
    {
        if (m_win)
            closeApp();
        m730sim_fault_clear();
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
    }

    void moduleAddedByAddressIsListedBesideItsUsbItemAndRuns()
    {
        startApp();
        // The bench's three modules, with no address added yet.
        QCOMPARE(tree()->topLevelItemCount(), 3);

        addAddressInDialog("N730", "127.0.0.1");
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(tree()->topLevelItemCount(), 4);
        const int usb = itemOf("N730", KvMeas::Device::InterfaceUSB);
        const int eth = itemOf("N730", KvMeas::Device::InterfaceEthernet);
        // The Ethernet entry of the same N730 is listed after its USB entry, with the same serial
        // and a dark green item.
        QVERIFY(usb >= 0 && eth > usb);
        QTreeWidgetItem *usbItem = tree()->topLevelItem(usb);
        QTreeWidgetItem *ethItem = tree()->topLevelItem(eth);
        QCOMPARE(devTree()->devlist().at(eth)->serial(), QString("N7300117"));
        QCOMPARE(ethItem->foreground(0), QBrush(Qt::darkGreen));
        QCOMPARE(usbItem->checkState(0), Qt::Checked);
        QCOMPARE(ethItem->checkState(0), Qt::Unchecked);

        // Checking the Ethernet item unchecks the USB item of the same module, so only the
        // Ethernet device is selected.
        ethItem->setCheckState(0, Qt::Checked);
        QCOMPARE(usbItem->checkState(0), Qt::Unchecked);
        const QSharedPointer<KvMeas::Device> ethDev = devTree()->devlist().at(eth);
        QVERIFY(devTree()->selectedList().contains(ethDev));

        action("actionStart")->trigger();
        // The run starts with no message box, and the module and the Ethernet device are both
        // running.
        QCOMPARE(m_answerer->count(), 0);
        QVERIFY(n730Running());
        QVERIFY(ethDev->isOpened());
        QTableWidget *table = Environment::instance()->chSignalParamsPanel()->table();
        QCOMPARE(table->rowCount(), 3);
        // Each poll feeds the manual clock so data flows; the wait ends once every row of the
        // three-row table shows a first parameter.
        QTRY_VERIFY_WITH_TIMEOUT(
            [table] {
                KvTest::feedClock(serials());
                for (int r = 0; r < table->rowCount(); ++r) {
                    QTableWidgetItem *item = table->item(r, ChannelSignalParamPanel::column_par_first);
                    if (!item || item->text().isEmpty())
                        return false;
                }
                return true;
            }(),
            60000);
        action("actionStop")->trigger();
        QVERIFY(!n730Running());
        QCOMPARE(m_answerer->count(), 0);

        closeApp();
        QSettings store;
        // After closing, the added address is found as the AddrList entry with index 1.
        QCOMPARE(store.value("KvMeasEnviroment/IpAddrConfig/AddrList/1/IpAddr").toString(), QString("127.0.0.1"));
    }

    // Remembered addresses are connected once the window is up and running
    // its event loop; the tree takes their modules in one refresh at the end.
    void rememberedAddressesConnectAfterTheWindowIsUp()
    {
        storeAddresses({{"R36", "10.9.9.1"}, {"N730", "127.0.0.1"}, {"R36", "10.9.9.2"}});
        HeldConnection hold;
        QVERIFY(hold.valid());
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(hold.held(), 60000);
        int ticks = 0;
        // Three ticks of a 10 ms timer while the connection is still held show that the event loop
        // runs during the wait; the tree and the three address rows are unchanged meanwhile.
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&ticks] { ++ticks; });
        probe.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 60000);
        QVERIFY(hold.held());
        QCOMPARE(tree()->topLevelItemCount(), 3);
        QCOMPARE(Environment::instance()->ipConfig()->rowCount(), 3);
        // Baseline for counting the USB list calls made by the refresh after release.
        const int listCalls = m730sim_trace_calls("N730_UsbGetDevRecordsList");

        hold.release();
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), 4, 60000);
        QVERIFY(itemOf("N730", KvMeas::Device::InterfaceEthernet) >= 0);
        for (const char *addr : {"10.9.9.1", "10.9.9.2"})
            QCOMPARE(m_log->matching(KvMeas::LogLevel::Warning, QString("IP address %1").arg(addr)).size(), 1);
        // One refresh: a count and a list of the USB modules.
        QCOMPARE(m730sim_trace_calls("N730_UsbGetDevRecordsList") - listCalls, 2);
    }

    // A refresh would close the running modules: connections that end
    // during a run bring their modules in when it stops.
    void addressesConnectedDuringARunJoinAfterIt()
    {
        // Run started while the connection is held; after connectionsDone the tree stays at three
        // and the module keeps running, and only stopping brings the Ethernet item in.
        storeAddresses({{"N730", "127.0.0.1"}});
        HeldConnection hold;
        QVERIFY(hold.valid());
        startApp();
        QTRY_VERIFY_WITH_TIMEOUT(hold.held(), 60000);
        action("actionStart")->trigger();
        QVERIFY(n730Running());

        QSignalSpy done(Environment::instance()->ipConfig(), SIGNAL(connectionsDone()));
        hold.release();
        QVERIFY(done.wait(60000));
        QCOMPARE(tree()->topLevelItemCount(), 3);
        QVERIFY(n730Running());

        action("actionStop")->trigger();
        QCOMPARE(tree()->topLevelItemCount(), 4);
        QVERIFY(itemOf("N730", KvMeas::Device::InterfaceEthernet) >= 0);
        QCOMPARE(m_answerer->count(), 0);
    }

    // Adding an address waits for its connection behind the wait box, with
    // the event loop running; the result is as before.
    void addingAnAddressWaitsBehindTheBox()
    {
        startApp();
        // The hold is made after startApp, so it catches the connection of the address added in
        // the dialog.
        HeldConnection hold;
        QVERIFY(hold.valid());
        int ticks = 0;
        QString boxText;
        QTimer probe;
        // Every 20 ms: once the wait box is visible while the connection is held, keep its label
        // text and release the hold. This proves the box was shown during the pending connection,
        // with the event loop running.
        connect(&probe, &QTimer::timeout, [&] {
            ++ticks;
            WaitDialog *box = shownWaitBox();
            if (box && hold.held()) {
                boxText = box->findChild<QLabel *>("label")->text();
                hold.release();
            }
        });
        probe.start(20);

        KvTest::ModalDialogDriver<IpAddrConfigDialog> listDialog;
        KvTest::ModalDialogDriver<IpAddrAddDialog> addDialog;
        addDialog.queue([](IpAddrAddDialog *add) {
            QTest::keyClicks(KvTest::namedChild<QLineEdit>(add, "ipAddrEdit"), "10.9.9.3");
            KvTest::namedChild<QComboBox>(add, "devType")->setCurrentText("R36");
            okButton(add)->click();
        });
        int rowsAfterAdd = -1;
        listDialog.queue([&rowsAfterAdd](IpAddrConfigDialog *dlg) {
            KvTest::namedChild<QToolButton>(dlg, "addAddr")->click();
            rowsAfterAdd = KvTest::namedChild<QTableView>(dlg, "ipAddrTable")->model()->rowCount();
            okButton(dlg)->click();
        });
        action("actIpAddrConfig")->trigger();
        // trigger() returns only when both dialogs are closed, so the probe has done its work by
        // then.
        probe.stop();

        QVERIFY(ticks > 0);
        QVERIFY2(boxText.contains("10.9.9.3"), qPrintable(boxText));
        QVERIFY(!shownWaitBox());
        QCOMPARE(rowsAfterAdd, 1);
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Warning, "IP address 10.9.9.3").size(), 1);
        QCOMPARE(tree()->topLevelItemCount(), 3);
    }

    // A module reached by IP address reports its output errors and
    // underflows as the USB one does: the device, made in a connection
    // thread, comes to the GUI thread with everything it owns.
    void outputReportsOfAnAddressModuleArrive_data()
    {
        // usb uses the USB N730 directly; remembered seeds the address before start; added goes
        // through the dialogs after start.
        QTest::addColumn<QString>("reached");
        QTest::newRow("USB") << "usb";
        QTest::newRow("remembered address") << "remembered";
        QTest::newRow("address added in the dialog") << "added";
    }

    void outputReportsOfAnAddressModuleArrive()
    {
        QFETCH(QString, reached);
        if (reached == "remembered")
            storeAddresses({{"N730", "127.0.0.1"}});
        startApp();
        if (reached == "added") {
            addAddressInDialog("N730", "127.0.0.1");
            if (QTest::currentTestFailed())
                return;
        }
        const KvMeas::Device::DeviceInterface iface =
            reached == "usb" ? KvMeas::Device::InterfaceUSB : KvMeas::Device::InterfaceEthernet;
        // A remembered address connects after the window is up, so the item may appear only later.
        QTRY_VERIFY_WITH_TIMEOUT(itemOf("N730", iface) >= 0, 60000);
        const int row = itemOf("N730", iface);
        const QSharedPointer<KvMeas::Device> dev = devTree()->devlist().at(row);
        QVERIFY(dev->isOpened());
        // Only the found row is checked, so selectedList holds exactly this one device.
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            tree()->topLevelItem(i)->setCheckState(0, i == row ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(devTree()->selectedList(), QList<QSharedPointer<KvMeas::Device> >{dev});

        QVERIFY(setStreamOutput(dev));
        action("actionStart")->trigger();
        QCOMPARE(m_answerer->count(), 0);
        // Exactly one device is generating output.
        QCOMPARE(Environment::instance()->outGenerator()->runningDevs(), 1);
        const int module = m730sim_module_find("N7300117");

        // The underflow warning is expected to begin with the device's devStr.
        QCOMPARE(m730sim_inject_underflow(module), 0);
        const QString underflow = dev->devStr() + ": Output generation buffer underflow occured";
        // One bounded wait: a missing report fails after 60 s, not after a retry.
        QVERIFY2(QTest::qWaitFor([&] { return m_log->contains(KvMeas::LogLevel::Warning, underflow); }, 60000),
                 "no underflow warning");

        m730sim_fault rule;
        // One M730_Send failure with M730_ERR_IO on this module only; it must bring one critical
        // box whose text starts with the device, the error code and a colon.
        m730sim_fault_init(&rule, "M730_Send", M730_ERR_IO);
        rule.module_id = module;
        rule.count = 1;
        QVERIFY(m730sim_fault_add(&rule) > 0);
        QVERIFY(m_answerer->waitForCount(1, 60000));
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Data generation error"));
        const QString prefix = dev->devStr() + ": Error occured during data generation ("
                               + QString::number(M730_ERR_IO) + "): ";
        QVERIFY2(m_answerer->last().text.startsWith(prefix), qPrintable(m_answerer->last().text));

        action("actionStop")->trigger();
        QVERIFY(!n730Running());
        // Stopping adds no second box.
        QCOMPARE(m_answerer->count(), 1);

        // The device, its status tracker and all its QObject children must live in the GUI thread,
        // whichever path created the device.
        QThread *gui = QCoreApplication::instance()->thread();
        QCOMPARE(dev->thread(), gui);
        QCOMPARE(dev->devOutSync()->outSyncStatusTracker()->thread(), gui);
        for (const QObject *part : dev->findChildren<QObject *>())
            QCOMPARE(part->thread(), gui);
    }

    // A remembered address that connects while the window closes brings no
    // refresh: nothing is opened once closing has begun.
    void closingWhileARememberedAddressConnectsOpensNoModule()
    {
        storeAddresses({{"N730", "127.0.0.1"}});
        HeldConnection hold;
        QVERIFY(hold.valid());
        startApp();
        // The hold is waited for with 10 s here instead of 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(hold.held(), 10000);

        m730sim_trace_clear();
        // Let go inside the close's wait for the connection.
        QTimer::singleShot(ThreadsEndWait::graceMs, [&hold] { hold.release(); });
        // close() must return true, and no module is opened by OpenByDevRecord after the trace was
        // cleared.
        QVERIFY(m_win->close());
        QCOMPARE(m730sim_trace_calls("M730_OpenByDevRecord"), 0);
        // The connection did end during the close.
        QCOMPARE(m730sim_trace_calls("N730_MakeDevRecordByIpAddr"), 1);
        delete m_win;
        m_win = nullptr;
    }

    void browsedModuleIsRememberedAcrossRestarts()
    {
        startApp();
        KvTest::ModalDialogDriver<NetworkBrowserDialog> browseDialog;
        browseDialog.queue([](NetworkBrowserDialog *dlg) {
            // Waits up to 10 s for the announced module's row and checks its instance column. OK
            // is clicked even if the row never comes, so the dialog closes and the later checks
            // fail instead of hanging.
            QAbstractItemModel *rows = KvTest::namedChild<QTableView>(dlg, "devicesView")->model();
            if (QTest::qWaitFor([rows] { return rows->rowCount() == 1; }, 10000))
                rows->setData(rows->index(0, NetworkBrowserModel::COLUMN_INSTANCE), Qt::Checked, Qt::CheckStateRole);
            okButton(dlg)->click();
        });
        action("actionBrowseNetworkDevices")->trigger();
        // The browsed N730 joins as a fourth item, on Ethernet, with the bench serial.
        QCOMPARE(tree()->topLevelItemCount(), 4);
        const int eth = itemOf("N730", KvMeas::Device::InterfaceEthernet);
        QVERIFY(eth >= 0);
        QCOMPARE(devTree()->devlist().at(eth)->serial(), QString("N7300117"));
        closeApp();
        QCOMPARE(storedNames(), QStringList{benchInstance});

        // One more remembered module, which is not on the network any more.
        storeNames({benchInstance, "Gone module"}, true);
        m_log->clear();
        startApp();
        NetworkBrowserModel *browser = Environment::instance()->netBrowser();
        QCOMPARE(browser->rowCount(), 1);
        QCOMPARE(browser->data(browser->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Info, benchInstance).size(), 1);
        QCOMPARE(tree()->topLevelItemCount(), 4);
        QVERIFY(itemOf("N730", KvMeas::Device::InterfaceEthernet) >= 0);
        QVERIFY(browser->allEnabledDevsPresent());
        closeApp();
        // Closing saves only the name that was found, so the missing one is dropped.
        QCOMPARE(storedNames(), QStringList{benchInstance});
    }

    void browsingSwitchedOffSkipsTheWaitAndKeepsTheNames()
    {
        // With browsing off, no browse is started and no module is added, and the stored name and
        // flag come back unchanged after closing.
        storeNames({"Gone module"}, false);
        startApp();
        QCOMPARE(m730sim_trace_calls("N730_EthSvcBrowseStart"), 0);
        QCOMPARE(Environment::instance()->netBrowser()->rowCount(), 0);
        QCOMPARE(tree()->topLevelItemCount(), 3);
        closeApp();
        bool enabled = true;
        QCOMPARE(storedNames(&enabled), QStringList{"Gone module"});
        QVERIFY(!enabled);
    }

    void browseErrorShowsOneBox()
    {
        m730sim_fault rule;
        // Every browse event read fails with M730_ERR_NETWORK; no count is set on this rule.
        m730sim_fault_init(&rule, "N730_EthSvcBrowseGetEvent", M730_ERR_NETWORK);
        QVERIFY(m730sim_fault_add(&rule) > 0);
        startApp();
        QVERIFY(m_answerer->waitForCount(1));
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Device discovery error"));
        QVERIFY2(m_answerer->last().text.startsWith(QString("Error occured during device discovery (%1): ")
                                                         .arg(M730_ERR_NETWORK)),
                 qPrintable(m_answerer->last().text));
        // 300 ms later there is still only one box, although the failing calls may go on.
        QTest::qWait(300);
        QCOMPARE(m_answerer->count(), 1);
    }
};

QTEST_MAIN(TestNetworkMainWindow)
#include "tst_NetworkMainWindow.moc"
