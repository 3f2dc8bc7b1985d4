/*
 * Drives a shown MainWindow through start-up, closing, the run commands, error reports, remembered
 * configuration files and language switching, and checks what reaches the settings store, the log
 * and the modal answerer. Before each slot, init creates a new settings sandbox, modal answerer
 * and log spy. After each slot, cleanup deletes them together with any window still open. startApp
 * must come before any use of m_win. closeApp closes and deletes the window so that the settings
 * it wrote can be read back, and a slot may then call startApp again to see them restored.
 * JournalPlugin objects record the order in which the window calls the plug-in life-cycle methods.
 */
#include <QtTest>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>

#include "AppIdentity.h"
#include "ChannelSignalParamPanel.h"
#include "Environment.h"
#include "FakeDevice.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ProcessPlugin.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"
#include "log/Log.h"
#include "log/LogPanel.h"
#include "plot/BlockTimeGraphPlugin.h"
#include "plot/KvMeasStudioPlot.h"
#include "plot/SpectrumGraphPlugin.h"

using namespace KvMeasStudio;
using KvTest::ModalSeen;

namespace {

// Writes each life-cycle call into a journal shared by all fakes.
class JournalPlugin : public ProcessPlugin {
public:
    // The journal is borrowed, not owned, and is shared by every JournalPlugin given the same
    // pointer.
    JournalPlugin(const QString &name, QStringList *journal, QObject *parent)
        : ProcessPlugin(name, true, parent), m_journal(journal) {}
    void procStartPrepare() override { note("prepare"); }
    void procStart() override { note("start"); }
    void procStopRequest() override { note("stopRequest"); }
    void procStop() override { note("stop"); }
    void procClear() override { note("clear"); }
    void retranslate() override { note("retranslate"); }

private:
    // Each entry is "<objectName>.<call>", so plug-in "A" in procStart appends "A.start". A
    // journal shared by A and B therefore shows how the window interleaves its calls to them.
    void note(const QString &what) { m_journal->append(objectName() + "." + what); }
    QStringList *m_journal;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;

    // Waiting for exposure means the start-up work, such as the log line and the action states,
    // has happened before the slot checks it.
    void startApp()
    {
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
    }

    // Closing before deleting lets the window's close handling write its settings. Resetting m_win
    // turns the delete in cleanup into a no-op.
    void closeApp()
    {
        m_win->close();
        delete m_win;
        m_win = nullptr;
    }

    // A missing action ends the whole run with qFatal rather than failing one check, because every
    // caller dereferences the result.
    QAction *action(const char *name) const
    {
        QAction *act = m_win->findChild<QAction *>(name);
        if (!act)
            qFatal("no action %s", name);
        return act;
    }

    // Returns the text of the first line edit inside the tool bar named toolBar. It is empty when
    // no configuration file is in use.
    QString configFileField() const { return m_win->findChild<QToolBar *>("toolBar")->findChild<QLineEdit *>()->text(); }

private slots:
    // Runs once, before the first sandbox or window of any slot is created.
    void initTestCase() { AppIdentity::apply(); }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
    }

    // Runs after every slot, including failed ones. The sandbox is deleted last, after the window,
    // so anything written while the window is destroyed still goes into it.
    void cleanup()
    {
        delete m_win;
        m_win = nullptr;
        KvMeas::Log::instance()->retranslate();
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
    }

    void startUp()
    {
        startApp();
        QCOMPARE(m_win->windowTitle(), QString("m730studio - " KVMEASSTUDIO_VERSION));
        QVERIFY(m_log->contains(KvMeas::LogLevel::Info, "Application started"));

        KvMeas::LogPanel *panel = m_win->findChild<KvMeas::LogPanel *>();
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        QAbstractItemModel *model = panel->findChild<QTableView *>()->model();
        // The panel's model may fill later than the spy, so the slot waits up to 60 s for a row.
        // In the last row, column 1 holds the level name and column 2 the message.
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > 0, 60000);
        const int last = model->rowCount() - 1;
        QCOMPARE(model->index(last, 1).data().toString(), QString("Info"));
        QCOMPARE(model->index(last, 2).data().toString(), QString("Application started"));

        QVERIFY(action("actionStart")->isEnabled());
        QVERIFY(!action("actionStop")->isEnabled());
        QVERIFY(action("actionRefreshDevList")->isEnabled());
        QVERIFY(action("actionConfigLoad")->isEnabled());
        // With nothing selected, the device actions start disabled. The commands test enables them
        // by selecting a tree item.
        for (const char *dev : {"actionDevCfg", "actionDevIfaceSettings", "actionDevUpdateFirmware", "actionAsyncIO"})
            QVERIFY2(!action(dev)->isEnabled(), dev);
        QCOMPARE(action("actionConfigLoad")->shortcut(), QKeySequence("Ctrl+O"));
        QVERIFY(action("actionSettingsDialog")->shortcut().isEmpty());

        // The registry entry named DeviceTree must be the same object that deviceTree() returns.
        QCOMPARE(Environment::instance()->plugin("DeviceTree"), static_cast<ProcessPlugin *>(Environment::instance()->deviceTree()));
        // Start-up shows no message box and no file dialog.
        QCOMPARE(m_answerer->count(), 0);
    }

    // Blocks are processed in registration order, and each plug-in's
    // settings group is named after it.
    void registryRoster()
    {
        startApp();
        const QStringList roster{"InReceiveLauncher",  "OutSigGenaration",     "DeviceTree",     "AdcBlockReceivePlugin",
                                 "ACDCEstimatePlugin", "BlockTimeGraphPlugin", "SpectrumPlugin", "SpectrumGraphPlugin"};
        const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
        QStringList names;
        for (int i = 0; i < plugins.size(); ++i) {
            ProcessPlugin *p = plugins.at(i);
            names << p->objectName();
            // Entries at indices 0 to 3 are required and every later one is optional. Only
            // SpectrumGraphPlugin declares a dependency, and that dependency is SpectrumPlugin.
            QCOMPARE(p->procOptional(), i >= 4);
            QCOMPARE(p->procPluginDependencyNames(),
                     p->objectName() == "SpectrumGraphPlugin" ? QStringList("SpectrumPlugin") : QStringList());
        }
        QCOMPARE(names, roster);

        // A fresh INI file in the sandbox holds only what the environment saves, so its group list
        // can be compared exactly.
        QSettings file(m_sandbox->filePath("tree.ini"), QSettings::IniFormat);
        Environment::instance()->saveSettings(file);
        QCOMPARE(file.childGroups(), QStringList("KvMeasEnviroment"));
        file.beginGroup("KvMeasEnviroment");
        // No device is listed on the empty bench, so the tree writes no group.
        QCOMPARE(file.childGroups(), (QStringList{"IpAddrConfig", "NetworkBrowserModel", "ProcessPlugins"}));
        file.beginGroup("ProcessPlugins");
        // The roster is sorted before the comparison, matching how childGroups lists names here.
        QStringList sorted = roster;
        sorted.sort();
        QCOMPARE(file.childGroups(), sorted);
        // Every plug-in is saved as enabled by default.
        for (const QString &name : roster)
            QCOMPARE(file.value(name + "/Enabled"), QVariant(true));
    }

    void closingSavesWindowAndRegistry()
    {
        startApp();
        // If no plug-in named SpectrumPlugin is registered, a JournalPlugin takes that name, so
        // the disable below always has a target.
        if (!Environment::instance()->plugin("SpectrumPlugin"))
            Environment::instance()->addPlugin(new JournalPlugin("SpectrumPlugin", new QStringList, m_win));
        Environment::instance()->plugin("SpectrumPlugin")->procSetEnabled(false);
        m_win->resize(700, 500);
        // The size is read back after the resize, because the platform may adjust the requested
        // 700x500.
        const QSize size = m_win->size();
        closeApp();

        // A default QSettings reads the same store the window wrote to while closing.
        QSettings set;
        for (const char *key : {"MainWindow/state", "MainWindow/size", "MainWindow/pos", "lang", "LastConfigFile",
                                "ConfigFile", "KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled"})
            QVERIFY2(set.contains(key), key);
        QCOMPARE(set.value("MainWindow/size").toSize(), size);
        QCOMPARE(set.value("KvMeasEnviroment/ProcessPlugins/SpectrumPlugin/Enabled"), QVariant(false));
        // The ConfigFile key is written even though no file was loaded; its value is empty.
        QCOMPARE(set.value("ConfigFile").toString(), QString());

        // A second start restores the saved size.
        startApp();
        QCOMPARE(m_win->size(), size);
    }

    void startWithNothingToRun()
    {
        startApp();
        QStringList journal;
        Environment::instance()->addPlugin(new JournalPlugin("A", &journal, m_win));
        Environment::instance()->addPlugin(new JournalPlugin("B", &journal, m_win));

        // Start is triggered with no device available to run.
        action("actionStart")->trigger();

        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().kind, ModalSeen::MessageBox);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Start error"));
        QCOMPARE(m_answerer->last().text, QString("No device has been started"));
        // The window clears, prepares and starts every plug-in, then finds no device running and
        // stop-requests and stops them. Each stage covers all plug-ins in registration order, A
        // before B, before the next stage begins.
        QCOMPARE(journal, (QStringList{"A.clear", "B.clear", "A.prepare", "B.prepare", "A.start", "B.start",
                                       "A.stopRequest", "B.stopRequest", "A.stop", "B.stop"}));
        QVERIFY(action("actionStart")->isEnabled());
        QVERIFY(!action("actionStop")->isEnabled());
        QVERIFY(action("actionRefreshDevList")->isEnabled());
        QVERIFY(action("actionConfigLoad")->isEnabled());

        // Stop while idle does nothing.
        journal.clear();
        // Calling the slot by name bypasses the disabled action, so the handler itself must ignore
        // a stop while idle.
        action("actionStop")->activate(QAction::Trigger);
        QMetaObject::invokeMethod(m_win, "on_actionStop_triggered");
        QVERIFY(journal.isEmpty());
    }

    void errorReports()
    {
        startApp();
        auto dev = KvMeasTest::FakeDevice::create("N730", "21047");
        // The message joins the device name and serial, the caller's text, the code in parentheses
        // and the error text: "N730, 21047: ... (-5): Timeout".
        QVERIFY(QMetaObject::invokeMethod(
            m_win, "showDeviceError", Q_ARG(QSharedPointer<KvMeas::Device>, dev),
            Q_ARG(KvMeas::Error, KvMeas::Error(-5, "Timeout", KvMeas::Error::ERRTYPE_DEVNATIVE_M730)),
            Q_ARG(QString, "Data acquisition error"), Q_ARG(QString, "Error occured during data acquisition")));
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Data acquisition error"));
        QCOMPARE(m_answerer->last().text, QString("N730, 21047: Error occured during data acquisition (-5): Timeout"));
        // Plain text format keeps device and error strings from being read as markup.
        QCOMPARE(m_answerer->last().textFormat, Qt::PlainText);

        // A discovery error has no device, so its text has no name and serial prefix.
        QVERIFY(QMetaObject::invokeMethod(m_win, "onBrowseError",
                                          Q_ARG(KvMeas::Error, KvMeas::Error(-12, "No service", KvMeas::Error::ERRTYPE_DEVNATIVE_M730))));
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Device discovery error"));
        QCOMPARE(m_answerer->last().text, QString("Error occured during device discovery (-12): No service"));
        QCOMPARE(m_answerer->last().textFormat, Qt::PlainText);

        // An output underflow is only logged as a warning. The count stays at 2, so no message box
        // appeared.
        QVERIFY(QMetaObject::invokeMethod(m_win, "indicateOutGenUnderflow", Q_ARG(QSharedPointer<KvMeas::Device>, dev)));
        QVERIFY(m_log->contains(KvMeas::LogLevel::Warning, "N730, 21047: Output generation buffer underflow occured"));
        QCOMPARE(m_answerer->count(), 2);
    }

    void unreadableRememberedConfigFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "gone.kvmeascfg";
        // An empty name selects the sandbox directory itself, a path that exists but is not a
        // readable file.
        QTest::newRow("a directory") << "";
    }

    void unreadableRememberedConfigFile()
    {
        QFETCH(QString, name);
        const QString file = name.isEmpty() ? m_sandbox->path() : m_sandbox->filePath(name);
        {
            // The scope destroys this QSettings, which syncs it, before the window reads the
            // store.
            QSettings set;
            set.setValue("ConfigFile", file);
            set.setValue("Devices/N730, 7, USB/selected", false);
            set.setValue("KvMeasEnviroment/DeviceTree/Devices/N730, 7, USB/selected", false);
            set.setValue("KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled", false);
        }
        startApp();
        // Exactly one warning names the unreadable path.
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Warning, file).size(), 1);
        // The store's own tree was loaded instead, and nothing of it was lost.
        QVERIFY(!Environment::instance()->plugin("DeviceTree")->procEnabled());
        // The field stays empty because no file was loaded.
        QCOMPARE(configFileField(), QString());
        closeApp();

        QSettings set;
        // The remembered path survives its failed load, and the store's own values survive the
        // close.
        QCOMPARE(set.value("ConfigFile").toString(), file);
        QCOMPARE(set.value("Devices/N730, 7, USB/selected"), QVariant(false));
        QCOMPARE(set.value("KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled"), QVariant(false));
    }

    void rememberedConfigFileReplacesDeviceGroups()
    {
        const QString file = m_sandbox->filePath("bench.kvmeascfg");
        {
            // The file and the store disagree on purpose. The file holds an R36 device with
            // DeviceTree enabled, while the store holds an N730 device with DeviceTree disabled.
            QSettings cfg(file, QSettings::IniFormat);
            cfg.setValue("KvMeasEnviroment/DeviceTree/Devices/R36, 9, Ethernet/selected", true);
            cfg.setValue("KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled", true);
            QSettings set;
            set.setValue("ConfigFile", file);
            set.setValue("Devices/N730, 7, USB/selected", false);
            set.setValue("KvMeasEnviroment/ProcessPlugins/DeviceTree/Enabled", false);
        }
        startApp();
        QVERIFY(m_log->matching(KvMeas::LogLevel::Warning, file).isEmpty());
        // The file's value wins over the store's.
        QVERIFY(Environment::instance()->plugin("DeviceTree")->procEnabled());
        QCOMPARE(configFileField(), file);
        {
            QSettings set;
            set.beginGroup("Devices");
            // After the load, the store's Devices group holds only the file's device, and the N730
            // group is gone.
            QCOMPARE(set.childGroups(), QStringList("R36, 9, Ethernet"));
        }
        closeApp();
        QCOMPARE(QSettings().value("ConfigFile").toString(), file);
    }

    void languageSwitching()
    {
        startApp();
        QStringList journal;
        Environment::instance()->addPlugin(new JournalPlugin("A", &journal, m_win));
        const QString title = m_win->windowTitle();

        action("actionLangRussian")->trigger();
        // Installing translators posts the language change to the window.
        QTRY_COMPARE_WITH_TIMEOUT(action("actionStart")->text(), QString::fromUtf8("&Запуск"), 60000);
        QCOMPARE(m_win->findChild<QMenu *>("menuFile")->title(), QString::fromUtf8("&Файл"));
        QVERIFY(action("actionLangRussian")->isChecked());
        QVERIFY(!action("actionLangSystem")->isChecked());
        // The window title is not translated.
        QCOMPARE(m_win->windowTitle(), title);
        // Registered plug-ins receive retranslate as well.
        QVERIFY(journal.contains("A.retranslate"));
        KvMeas::Log::instance()->info("after switch");
        // The log's level names follow the new language too.
        QCOMPARE(m_log->messages().last()->level().name(), QString::fromUtf8("Информация"));
        // The panels and plots that joined the window follow the language.
        Environment *env = Environment::instance();
        QCOMPARE(env->chSignalParamsPanel()->windowTitle(), QString::fromUtf8("Параметры сигналов"));
        QCOMPARE(env->chSignalParamsPanel()->table()->horizontalHeaderItem(0)->text(), QString::fromUtf8("Устройство"));
        QCOMPARE(m_win->findChild<KvMeas::LogPanel *>()->windowTitle(), QString::fromUtf8("Журнал"));
        auto *timeGraph = qobject_cast<BlockTimeGraphPlugin *>(env->plugin("BlockTimeGraphPlugin"));
        auto *spectrumGraph = qobject_cast<SpectrumGraphPlugin *>(env->plugin("SpectrumGraphPlugin"));
        QCOMPARE(timeGraph->plot()->xAxis->label(), QString::fromUtf8("Время, мс"));
        QCOMPARE(spectrumGraph->plot()->xAxis->label(), QString::fromUtf8("Частота, Гц"));

        // The language in force again: nothing to do.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        journal.clear();
        // Choosing the language already in force calls no retranslate.
        action("actionLangRussian")->trigger();
        QVERIFY(journal.isEmpty());

        action("actionLangEnglish")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(action("actionStart")->text(), QString("&Start"), 60000);
        closeApp();
        // The choice is stored as a language code, here "en".
        QCOMPARE(QSettings().value("lang").toString(), QString("en"));

        // With "ru" already in the store, the next start comes up in Russian without any switch.
        QSettings().setValue("lang", "ru");
        startApp();
        QCOMPARE(action("actionStart")->text(), QString::fromUtf8("&Запуск"));
        QVERIFY(action("actionLangRussian")->isChecked());
    }
};

// QTEST_MAIN creates the application object and runs the private slots in order of declaration.
QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
