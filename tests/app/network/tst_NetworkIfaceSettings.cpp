/*
 * Drives the full MainWindow through interface-settings changes on the simulated bench. The module
 * is ticked in the network browser dialog, then its interface dialog and the password prompt are
 * answered, and the message boxes that ModalAnswerer records are checked. Each ModalDialogDriver
 * queues one handler per expected showing of its dialog type and counts the showings. The bench
 * text defines an Ethernet N730 with its own password and a USB-only R36. A chained Qt message
 * handler collects the debug output, so the final check can search it together with the log,
 * message boxes, API trace and files for any of the three passwords.
 */
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "ConfigPasswordDialog.h"
#include "DevIfaceConfigDialog.h"
#include "Environment.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ModalDialogDriver.h"
#include "NamedChild.h"
#include "NetworkBench.h"
#include "SettingsSandbox.h"
#include "TypeText.h"
#include "devs/Device.h"
#include "devs/DeviceTree.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserDialog.h"
#include "devs/NetworkDevicesBrowser/NetworkBrowserModel.h"

using namespace KvMeasStudio;

namespace {

// The three passwords differ from each other, and the end of the test checks that none is kept
// anywhere.
const QString currentPassword = QStringLiteral("Cur-Pa55-7q");
const QString newPassword = QStringLiteral("N3w-Pa55-9z");
const QString wrongPassword = QStringLiteral("Wr0ng-Pa55-4x");

// The built-in bench's Ethernet N730, with a password of its own, and a
// USB-only R36.
const char *const bench = R"([N730]
model = N730
variant = DspEthDac
serial = N7300117
location = usb 1-1.2
ip = 127.0.0.1
mask = 255.0.0.0
gate = 0.0.0.0
instance_name = N730 bench module
factory_mac = 02:73:00:00:01:17
password = Cur-Pa55-7q

[R36]
model = R36
variant = UsbDac
serial = R3600042
location = usb 1-1.3
)";

// Everything the process prints through Qt's message handlers.
QMutex debugLock;
// Appended to by recordMessage, possibly from several threads, so it is guarded by debugLock.
QStringList debugOutput;
// The handler that was installed before ours; cleanupTestCase puts it back.
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    {
        // The inner scope holds the lock only for the append, not while forwarding.
        QMutexLocker lock(&debugLock);
        debugOutput << msg;
    }
    // Forwarding keeps the normal output going while it is also recorded.
    if (previousHandler)
        previousHandler(type, context, msg);
}

QPushButton *okButton(QWidget *dlg)
{
    return KvTest::namedChild<QDialogButtonBox>(dlg, "buttonBox")->button(QDialogButtonBox::Ok);
}

QString field(QWidget *dlg, const char *name)
{
    return KvTest::namedChild<QLineEdit>(dlg, name)->text();
}

void retype(QWidget *dlg, const char *name, const QString &text)
{
    // retypeText replaces the field's current text.
    KvTest::retypeText(KvTest::namedChild<QLineEdit>(dlg, name), text);
}

// Renames the module, moves it to another address and gives it a new password.
void editModule(DevIfaceConfigDialog *dlg)
{
    // The dialog opens showing the values read from the module.
    QCOMPARE(field(dlg, "instanceNameEdit"), QString("N730 bench module"));
    QCOMPARE(field(dlg, "ipAddrEdit"), QString("127.0.0.1"));
    retype(dlg, "instanceNameEdit", "Renamed bench");
    retype(dlg, "ipAddrEdit", "127.0.0.2");
    KvTest::namedChild<QCheckBox>(dlg, "newPassSetCheck")->setChecked(true);
    retype(dlg, "newPassEdit", newPassword);
    retype(dlg, "newPassRepeatEdit", newPassword);
    // Accepting is what leads to the password prompt, which the test queues next.
    okButton(dlg)->click();
}

std::function<void(ConfigPasswordDialog *)> typePassword(const QString &pass)
{
    // pass is captured by value, so the queued handler still has it after the caller's string is
    // gone.
    return [pass](ConfigPasswordDialog *prompt) {
        KvTest::typeText(KvTest::namedChild<QLineEdit>(prompt, "passEdit"), pass);
        okButton(prompt)->click();
    };
}

// The browser's row for an instance, or -1.
int browserRow(const QString &instance)
{
    NetworkBrowserModel *browser = Environment::instance()->netBrowser();
    // A linear scan that returns the first row whose instance matches.
    for (int r = 0; r < browser->rowCount(); ++r) {
        if (browser->data(browser->index(r, NetworkBrowserModel::COLUMN_INSTANCE)).toString() == instance)
            return r;
    }
    return -1;
}

QString browserAddress(int row)
{
    NetworkBrowserModel *browser = Environment::instance()->netBrowser();
    return browser->data(browser->index(row, NetworkBrowserModel::COLUMN_IPADDR)).toString();
}

// Every place a text could have been kept: what it finds of `secret`.
QStringList placesHolding(const QString &secret, const QStringList &dirs, const QStringList &texts)
{
    QStringList found;
    // Searches for the UTF-8 bytes and for the raw UTF-16 code units in host order. For example,
    // the 11-character "Cur-Pa55-7q" gives a 22-byte second form.
    const QList<QByteArray> forms{secret.toUtf8(),
                                  QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)};
    for (const QString &dir : dirs) {
        // Hidden and system files are included, recursing into subdirectories.
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // Files that cannot be opened are skipped.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray content = f.readAll();
            for (const QByteArray &form : forms) {
                // A file holding both forms is listed twice.
                if (content.contains(form))
                    found << f.fileName();
            }
        }
    }
    for (const QString &text : texts) {
        // The whole matching text is returned, so the failure message shows where the secret
        // turned up.
        if (text.contains(secret))
            found << text;
    }
    return found;
}

} // namespace

// The interface settings of a module as a user changes them in the main
// window: the Ethernet-attached N730 reached through the network browser,
// renamed and moved with the right password, refused with a wrong one, a
// USB-only module that has no such settings, and no password left behind.
class TestNetworkIfaceSettings : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;

    QAction *action(const char *name) const { return KvTest::namedChild<QAction>(m_win, name); }
    QTreeWidget *tree() const { return KvTest::namedChild<QTreeWidget>(m_win, "devicesTree"); }

    // Relies on the tree's top-level items following devlist's order, since the devlist index
    // selects the tree item.
    QTreeWidgetItem *itemOf(const QString &name, KvMeas::Device::DeviceInterface iface) const
    {
        const QList<QSharedPointer<KvMeas::Device> > devs = Environment::instance()->deviceTree()->devlist();
        for (int i = 0; i < devs.size(); ++i) {
            if (devs.at(i)->name() == name && devs.at(i)->iface() == iface)
                return tree()->topLevelItem(i);
        }
        return nullptr;
    }

    // Ticks the browser's row of `instance` in the network browser dialog.
    void tickInBrowser(const QString &instance)
    {
        // Handles the next NetworkBrowserDialog shown by the action below.
        KvTest::ModalDialogDriver<NetworkBrowserDialog> browseDialog;
        browseDialog.queue([instance](NetworkBrowserDialog *dlg) {
            QAbstractItemModel *rows = KvTest::namedChild<QTableView>(dlg, "devicesView")->model();
            // Waits up to 10 s for the row. If it never appears, OK is pressed without a tick, and
            // the caller's later itemOf check fails.
            if (QTest::qWaitFor([instance] { return browserRow(instance) >= 0; }, 10000))
                rows->setData(rows->index(browserRow(instance), NetworkBrowserModel::COLUMN_INSTANCE), Qt::Checked,
                              Qt::CheckStateRole);
            okButton(dlg)->click();
        });
        // trigger returns only after the modal dialog is closed, so the count is already final.
        action("actionBrowseNetworkDevices")->trigger();
        QCOMPARE(browseDialog.count(), 1);
    }

private slots:
    void initTestCase()
    {
        qunsetenv("M730SIM_BENCH");
        AppIdentity::apply();
        // Installed for the whole test case, so every test's output is recorded.
        previousHandler = qInstallMessageHandler(recordMessage);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
    }

    void init()
    {
        // Deletes the file M730SIM_STATE names, so each test starts without whatever an earlier
        // run wrote to it.
        QFile::remove(QString::fromLocal8Bit(qgetenv("M730SIM_STATE")));
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
        QVERIFY(KvTest::loadBench(bench));
    }

    void cleanup()
    {
        // m_win is null when the test has already closed and deleted the window itself.
        if (m_win) {
            m_win->close();
            delete m_win;
            m_win = nullptr;
        }
        m730sim_fault_clear();
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
    }

    void ethernetModuleRenamedAndMoved()
    {
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        tickInBrowser("N730 bench module");
        QTreeWidgetItem *eth = itemOf("N730", KvMeas::Device::InterfaceEthernet);
        QVERIFY(eth);
        tree()->setCurrentItem(eth);
        QVERIFY(action("actionDevIfaceSettings")->isEnabled());

        KvTest::ModalDialogDriver<DevIfaceConfigDialog> ifaceDialog;
        KvTest::ModalDialogDriver<ConfigPasswordDialog> prompt;

        // A wrong password: refused by the module, the dialog comes back
        // with the edits but no password, and Cancel there changes nothing.
        ifaceDialog.queue(editModule);
        // The prompt appears after the first dialog's OK; the module refuses the wrong password
        // and the dialog is shown again.
        prompt.queue(typePassword(wrongPassword));
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "instanceNameEdit"), QString("Renamed bench"));
            QCOMPARE(field(dlg, "ipAddrEdit"), QString("127.0.0.2"));
            QCOMPARE(field(dlg, "newPassEdit"), QString());
            dlg->reject();
        });
        // Refusal must not refresh the device list; after the successful write the count must
        // grow.
        int refreshes = m730sim_trace_calls("N730_UsbGetDevRecordsList");
        action("actionDevIfaceSettings")->trigger();
        // Two showings: the edit, then the reopened dialog after refusal.
        QCOMPARE(ifaceDialog.count(), 2);
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Write interface configuration"));
        QCOMPARE(m_answerer->last().text, QString("Cannot write interface configuration: Error %1: %2")
                                               .arg(M730_ERR_WRONG_PASSWORD)
                                               .arg(M730_GetErrorString(M730_ERR_WRONG_PASSWORD)));
        QCOMPARE(m730sim_trace_calls("N730_UsbGetDevRecordsList"), refreshes);
        // Gives a rename time to be announced; after a refusal the old name must remain.
        QTest::qWait(300);
        QVERIFY(browserRow("N730 bench module") >= 0);
        QCOMPARE(browserRow("Renamed bench"), -1);

        // The right one: written, the tree is rebuilt and the browser sees
        // the module under its new name at its new address.
        ifaceDialog.queue(editModule);
        prompt.queue(typePassword(currentPassword));
        action("actionDevIfaceSettings")->trigger();
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Information);
        QCOMPARE(m_answerer->last().title, QString("Write interface configuration"));
        QCOMPARE(m_answerer->last().text, QString("Interface configuration was written successfully"));
        QVERIFY(m730sim_trace_calls("N730_UsbGetDevRecordsList") > refreshes);
        // The module is announced again under its new name and address; the old name drops out.
        QTRY_VERIFY_WITH_TIMEOUT(browserRow("Renamed bench") >= 0, 60000);
        QCOMPARE(browserAddress(browserRow("Renamed bench")), QString("127.0.0.2"));
        QTRY_COMPARE_WITH_TIMEOUT(browserRow("N730 bench module"), -1, 60000);

        // Ticked under its new name it is listed again, and the new password
        // is the one it asks for.
        tickInBrowser("Renamed bench");
        eth = itemOf("N730", KvMeas::Device::InterfaceEthernet);
        QVERIFY(eth);
        // The rebuilt tree lists the module again, its text including the serial.
        QVERIFY(eth->text(0).contains("N7300117"));
        tree()->setCurrentItem(eth);
        ifaceDialog.queue([](DevIfaceConfigDialog *dlg) {
            QCOMPARE(field(dlg, "instanceNameEdit"), QString("Renamed bench"));
            QCOMPARE(field(dlg, "ipAddrEdit"), QString("127.0.0.2"));
            // The current password is typed, but the module now holds newPassword, so this write
            // is refused, as checked below.
            KvTest::namedChild<QCheckBox>(dlg, "autoIPEnCheck")->setChecked(true);
            okButton(dlg)->click();
        });
        prompt.queue(typePassword(currentPassword));
        action("actionDevIfaceSettings")->trigger();
        QCOMPARE(m_answerer->count(), 3);
        QCOMPARE(m_answerer->last().text, QString("Cannot write interface configuration: Error %1: %2")
                                               .arg(M730_ERR_WRONG_PASSWORD)
                                               .arg(M730_GetErrorString(M730_ERR_WRONG_PASSWORD)));

        // A USB-only module has no interface settings to read.
        QTreeWidgetItem *r36 = itemOf("R36", KvMeas::Device::InterfaceUSB);
        QVERIFY(r36);
        tree()->setCurrentItem(r36);
        QVERIFY(action("actionDevIfaceSettings")->isEnabled());
        action("actionDevIfaceSettings")->trigger();
        // The count is cumulative over the test: 2 + 1 + 1 + this one gives 5.
        QCOMPARE(ifaceDialog.count(), 5);
        QCOMPARE(m_answerer->count(), 4);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Read interface configuration"));
        QCOMPARE(m_answerer->last().text, QString("Cannot read interface configuration: %1")
                                               .arg(M730_GetErrorString(M730_ERR_NOT_IMPLEMENTED)));

        // No password is left in a settings or configuration file, the
        // simulated modules' state, the log, a message, the module API's
        // trace or the debug output.
        {
            // The scope destroys the QSettings, which writes it to disk before the search.
            QSettings config(m_sandbox->filePath("after-write.ini"), QSettings::IniFormat);
            Environment::instance()->saveSettings(config);
        }
        // The window is gone before the search, so anything it writes on closing is on disk by
        // then.
        m_win->close();
        delete m_win;
        m_win = nullptr;

        QStringList texts;
        for (const QSharedPointer<KvMeas::LogMessage> &msg : m_log->messages())
            texts << msg->text() << msg->error().msg();
        // A non-empty log keeps the search from passing with nothing to search.
        QVERIFY(!texts.isEmpty());
        for (const KvTest::ModalSeen &seen : m_answerer->seen())
            texts << seen.title << seen.text;
        const int traced = m730sim_trace_count();
        QVERIFY(traced > 0);
        for (int i = 0; i < traced; ++i) {
            m730sim_trace_entry e;
            // Trace entries that cannot be read are skipped.
            if (m730sim_trace_get(unsigned(i), &e) == 0)
                texts << QString::fromLatin1(e.func) + ' ' + QString::fromLatin1(e.args);
        }
        {
            QMutexLocker lock(&debugLock);
            texts << debugOutput;
        }
        const QStringList dirs{m_sandbox->path(), QDir::homePath()};
        // The simulated state file lies under the home directory, so the home scan covers it.
        QVERIFY(QFileInfo(QString::fromLocal8Bit(qgetenv("M730SIM_STATE"))).absoluteFilePath().startsWith(
            QDir::homePath()));
        // The new name is found on disk, showing the search does find what was written.
        QVERIFY(!placesHolding("Renamed bench", dirs, QStringList()).isEmpty());
        for (const QString &secret : {currentPassword, newPassword, wrongPassword})
            QVERIFY2(placesHolding(secret, dirs, texts).isEmpty(),
                     qPrintable(placesHolding(secret, dirs, texts).join(", ")));
    }
};

QTEST_MAIN(TestNetworkIfaceSettings)
#include "tst_NetworkIfaceSettings.moc"
