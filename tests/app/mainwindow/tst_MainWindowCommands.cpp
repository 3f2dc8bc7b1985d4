/*
 * Checks that each main-window command, reached the way a user would reach it on the built-in
 * bench, produces its visible effect. Each row of the commands table names how the command is
 * reached and what effect proves it ran. everyCommandLeadsToItsBehaviour sets up each row's
 * precondition (a selected device, a running acquisition, a saved file, or the other language),
 * then reaches the command and checks the effect. DialogWatch records the application's own
 * dialogs and rejects the modal ones so the slot can continue, while message boxes and file
 * dialogs go to the answerer. Other slots check that the table covers every act* action, that
 * menus carry unique mnemonics in both languages and open with Alt, and that dock titles have no
 * '&'.
 */
#include <QtTest>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "NamedChild.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"
#include "log/Log.h"
#include "../network/NetworkBench.h"

using namespace KvMeasStudio;

namespace {

// Every dialog of the application's own that is shown (message boxes and
// file dialogs are the answerer's), by class name. Each modal one is rejected,
// except the wait box, which closes by itself when its work is done.
class DialogWatch : public QObject {
public:
    // The application-wide filter sees every Show event. The 10 ms timer keeps firing inside a
    // modal dialog's own event loop, which lets poll close a dialog that would otherwise block the
    // slot.
    DialogWatch()
    {
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, &DialogWatch::poll);
        m_timer.start(10);
    }
    QStringList seen;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() == QEvent::Show && ours(qobject_cast<QDialog *>(obj)))
            seen.append(QString::fromLatin1(obj->metaObject()->className()));
        // Returning false lets every event continue to its target.
        return false;
    }

private:
    static bool ours(QDialog *dlg)
    {
        // A null dialog, message boxes and file dialogs all count as not ours.
        return dlg && !qobject_cast<QMessageBox *>(dlg) && !qobject_cast<QFileDialog *>(dlg);
    }

    void poll()
    {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A WaitDialog is left open, since rejecting it would cut short the work whose effect the
        // slot checks.
        if (ours(dlg) && dlg->isVisible() && QLatin1String(dlg->metaObject()->className()) != "WaitDialog")
            dlg->reject();
    }

    QTimer m_timer;
};

// How the user reaches a command.
enum class Reach { Trigger, Shortcut, Button, DoubleClick };
// What shows that it did something.
enum class Effect { Runs, Stops, Dialog, Modal, Closes, Toggles, Language, ForgetsFile };

struct Command {
    const char *label;
    Reach reach;
    const char *how;  // action or button object name, or the key sequence
    Effect effect;
    const char *what; // dialog class, modal title or text, dock object name, language
};

// Each command once from its menu or tool bar, and again by every other way
// the window offers: shortcuts, the refresh button, a double click.
const Command commands[] = {
    {"Start", Reach::Trigger, "actionStart", Effect::Runs, ""},
    {"Start by Ctrl+R", Reach::Shortcut, "Ctrl+R", Effect::Runs, ""},
    {"Stop", Reach::Trigger, "actionStop", Effect::Stops, ""},
    {"Stop by Ctrl+T", Reach::Shortcut, "Ctrl+T", Effect::Stops, ""},
    {"Refresh device list", Reach::Trigger, "actionRefreshDevList", Effect::Dialog, "WaitDialog"},
    {"Refresh by Ctrl+Shift+R", Reach::Shortcut, "Ctrl+Shift+R", Effect::Dialog, "WaitDialog"},
    {"Refresh by the panel's button", Reach::Button, "refreshDevButton", Effect::Dialog, "WaitDialog"},
    {"Application settings", Reach::Trigger, "actionSettingsDialog", Effect::Dialog, "SettingsDialog"},
    {"Save data block", Reach::Trigger, "actionSaveDataBlock", Effect::Modal, "No data to save!"},
    {"Save screenshot", Reach::Trigger, "actionSaveImage", Effect::Modal, "Saving screen image"},
    {"Close application", Reach::Trigger, "actionQuit", Effect::Closes, ""},
    {"Close by Ctrl+Q", Reach::Shortcut, "Ctrl+Q", Effect::Closes, ""},
    {"New configuration", Reach::Trigger, "actionNewConfig", Effect::ForgetsFile, ""},
    {"Save configuration", Reach::Trigger, "actionConfigSave", Effect::Modal, "Save application configuration"},
    {"Save by Ctrl+S", Reach::Shortcut, "Ctrl+S", Effect::Modal, "Save application configuration"},
    {"Load configuration", Reach::Trigger, "actionConfigLoad", Effect::Modal, "Load application configuration"},
    {"Load by Ctrl+O", Reach::Shortcut, "Ctrl+O", Effect::Modal, "Load application configuration"},
    {"IP addresses", Reach::Trigger, "actIpAddrConfig", Effect::Dialog, "IpAddrConfigDialog"},
    {"Browse the local network", Reach::Trigger, "actionBrowseNetworkDevices", Effect::Dialog, "NetworkBrowserDialog"},
    {"Device configuration", Reach::Trigger, "actionDevCfg", Effect::Dialog, "M730ConfigDialog"},
    {"Device configuration by double click", Reach::DoubleClick, "", Effect::Dialog, "M730ConfigDialog"},
    {"Interface settings", Reach::Trigger, "actionDevIfaceSettings", Effect::Dialog, "DevIfaceConfigDialog"},
    {"Firmware update", Reach::Trigger, "actionDevUpdateFirmware", Effect::Modal, "Choice of firmware file"},
    {"Asynchronous I/O", Reach::Trigger, "actionAsyncIO", Effect::Dialog, "M730AsyncIoDialog"},
    {"Devices panel", Reach::Trigger, "actionShowDevsPanel", Effect::Toggles, "devicePanel"},
    {"Signal parameters panel", Reach::Trigger, "actionShowSigParamsPanel", Effect::Toggles, "SignalParamsPanel"},
    {"Log panel", Reach::Trigger, "actionShowLogPanel", Effect::Toggles, "KvMeasLogPanel"},
    {"Russian", Reach::Trigger, "actionLangRussian", Effect::Language, "ru"},
    {"English", Reach::Trigger, "actionLangEnglish", Effect::Language, "en"},
    {"System language", Reach::Trigger, "actionLangSystem", Effect::Language, ""},
};

// A row needs a selected device when it double-clicks the tree or triggers an actionDev* action or
// actionAsyncIO. These are the actions that start disabled without a selection.
bool needsDevice(const Command &c)
{
    return c.reach == Reach::DoubleClick || QByteArray(c.how).startsWith("actionDev")
           || QByteArray(c.how) == "actionAsyncIO";
}

} // namespace

// Every command of the main window, reached the way a user reaches it, on the
// built-in bench: none of them may do nothing while it is enabled.
class TestMainWindowCommands : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    MainWindow *m_win = nullptr;

    QAction *action(const char *name) const { return KvTest::namedChild<QAction>(m_win, name); }
    QTreeWidget *tree() const { return KvTest::namedChild<QTreeWidget>(m_win, "devicesTree"); }
    QString configFileField() const { return m_win->findChild<QToolBar *>("toolBar")->findChild<QLineEdit *>()->text(); }

    // Delivering the posted LanguageChange events at once means the texts are already translated
    // when this returns.
    void switchLanguage(const char *actionName)
    {
        action(actionName)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

    // An empty code means the system language, which is Russian only when the system locale is. On
    // an English system, "" gives "&Start".
    static QString startText(const QString &lang)
    {
        const bool russian = lang == "ru" || (lang.isEmpty() && QLocale::system().language() == QLocale::Russian);
        return russian ? QString::fromUtf8("&Запуск") : QString("&Start");
    }

    void reach(const Command &c)
    {
        switch (c.reach) {
        case Reach::Trigger: {
            QAction *act = action(c.how);
            // A disabled action fails the row here, not later in the effect check.
            QVERIFY2(act->isEnabled(), c.how);
            act->trigger();
            break;
        }
        case Reach::Shortcut:
            // The shortcuts are window shortcuts, so the window is made active before the keys are
            // sent.
            m_win->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_win));
            QTest::keySequence(m_win, QKeySequence(QString::fromLatin1(c.how)));
            break;
        case Reach::Button:
            QTest::mouseClick(KvTest::namedChild<QToolButton>(m_win, c.how), Qt::LeftButton);
            break;
        case Reach::DoubleClick: {
            QTreeWidgetItem *item = tree()->currentItem();
            QVERIFY(item);
            QWidget *viewport = tree()->viewport();
            // The clicks land on the centre of the current item, so they hit that item.
            const QPoint at = tree()->visualItemRect(item).center();
            // A double click is a press and release followed by a second one.
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            break;
        }
        }
    }

    // Each menu's titles carry one mnemonic each, none twice in the menu.
    static void checkMnemonics(const QString &where, const QList<QAction *> &entries)
    {
        QSet<QString> keys;
        for (QAction *entry : entries) {
            if (entry->isSeparator())
                continue;
            // QKeySequence::mnemonic gives Alt plus the letter after '&', or an empty sequence
            // when there is none; "&File" gives Alt+F. Separators carry no text and are skipped.
            const QKeySequence key = QKeySequence::mnemonic(entry->text());
            QVERIFY2(!key.isEmpty(), qPrintable(where + ": no mnemonic in " + entry->text()));
            QVERIFY2(!keys.contains(key.toString()), qPrintable(where + ": " + key.toString() + " twice"));
            keys.insert(key.toString());
        }
    }

    // Alt and the letter marked in `text`, Cyrillic ones too.
    static void pressMnemonic(QWidget *widget, const QString &text)
    {
        // Masking off the modifiers leaves only the key code. "&Файл" yields the code of Ф, which
        // is sent with the text "ф" and Alt held.
        const int key = QKeySequence::mnemonic(text)[0] & ~Qt::KeyboardModifierMask;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(key), QString(QChar(key)).toLower(), Qt::AltModifier);
    }

private slots:
    void initTestCase()
    {
        // The built-in bench: one module of each model.
        qunsetenv("M730SIM_BENCH");
        AppIdentity::apply();
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        // The bench is loaded before the window is created, on every slot.
        QVERIFY(KvTest::loadBuiltInBench());
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
    }

    void cleanup()
    {
        m_win->close();
        delete m_win;
        m_win = nullptr;
        KvMeas::Log::instance()->retranslate();
        delete m_answerer;
        delete m_sandbox;
    }

    void everyCommandLeadsToItsBehaviour_data()
    {
        QTest::addColumn<int>("row");
        // There is one row per table entry, named by its label and holding its index.
        for (int i = 0; i < int(sizeof(commands) / sizeof(commands[0])); ++i)
            QTest::newRow(commands[i].label) << i;
    }

    void everyCommandLeadsToItsBehaviour()
    {
        QFETCH(int, row);
        const Command &c = commands[row];
        DeviceTree *devTree = Environment::instance()->deviceTree();

        if (needsDevice(c)) {
            // The N730 on USB: every device action is open to it.
            QCOMPARE(tree()->topLevelItem(0)->text(0).left(4), QString("N730"));
            // Making the N730 current enables the device actions and gives the double click its
            // target.
            tree()->setCurrentItem(tree()->topLevelItem(0));
        }
        if (c.effect == Effect::Stops) {
            // A Stop row first needs a running acquisition.
            action("actionStart")->trigger();
            QVERIFY(devTree->runInProgress());
        }
        if (c.effect == Effect::ForgetsFile) {
            // The queued path answers the save dialog, so a file is remembered that New
            // configuration can then forget.
            m_answerer->queueFile(m_sandbox->filePath("bench.kvmeascfg"));
            action("actionConfigSave")->trigger();
            QVERIFY(!configFileField().isEmpty());
        }
        // Language rows other than Russian start from Russian, so their switch has a visible
        // effect. The Russian row starts from whatever language the window opened in.
        if (c.effect == Effect::Language && QByteArray(c.how) != "actionLangRussian")
            switchLanguage("actionLangRussian");
        QDockWidget *dock = c.effect == Effect::Toggles ? KvTest::namedChild<QDockWidget>(m_win, c.what) : nullptr;
        // The dock's visibility before the command tells which way the toggle must go.
        const bool dockShown = dock && dock->isVisible();
        // Clearing the answerer first means the counts below cover only modals raised by the
        // command itself.
        m_answerer->clear();
        // The watch is created just before the command is reached, so it records only that
        // command's dialogs.
        DialogWatch dialogs;

        reach(c);

        switch (c.effect) {
        case Effect::Runs:
            QVERIFY(devTree->runInProgress());
            // The built-in bench has three modules, and all of them must be running.
            QCOMPARE(Environment::instance()->inLauncher()->runningDevs(), 3);
            QVERIFY(!action("actionStart")->isEnabled());
            break;
        case Effect::Stops:
            QVERIFY(!devTree->runInProgress());
            QCOMPARE(Environment::instance()->inLauncher()->runningDevs(), 0);
            QVERIFY(action("actionStart")->isEnabled());
            break;
        case Effect::Dialog:
            // Exactly one dialog of the named class is expected, nothing more.
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.seen, QStringList(c.what), 60000);
            break;
        case Effect::Modal:
            QTRY_COMPARE_WITH_TIMEOUT(m_answerer->count(), 1, 60000);
            // Some rows match on the modal's title and others on its text.
            QVERIFY2(m_answerer->last().title == c.what || m_answerer->last().text == c.what,
                     qPrintable(m_answerer->last().title + " / " + m_answerer->last().text));
            break;
        case Effect::Closes:
            QTRY_VERIFY_WITH_TIMEOUT(!m_win->isVisible(), 60000);
            QVERIFY(QSettings().contains("MainWindow/size"));
            break;
        case Effect::Toggles:
            QTRY_COMPARE_WITH_TIMEOUT(dock->isVisible(), !dockShown, 60000);
            QCOMPARE(action(c.how)->isChecked(), !dockShown);
            // Triggering the action a second time must restore the dock's original visibility.
            action(c.how)->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(dock->isVisible(), dockShown, 60000);
            QCOMPARE(action(c.how)->isChecked(), dockShown);
            break;
        case Effect::Language:
            QTRY_COMPARE_WITH_TIMEOUT(action("actionStart")->text(), startText(c.what), 60000);
            QVERIFY(action(c.how)->isChecked());
            break;
        case Effect::ForgetsFile:
            QCOMPARE(configFileField(), QString());
            break;
        }
        // A row that does not expect a modal must raise no message box and no file dialog.
        if (c.effect != Effect::Modal)
            QCOMPARE(m_answerer->count(), 0);
    }

    // A new action of the form gets its row above.
    void everyActionOfTheFormIsCovered()
    {
        QSet<QString> covered;
        for (const Command &c : commands)
            covered.insert(QString::fromLatin1(c.how));
        // The "^act" pattern also catches actions named act..., such as actIpAddrConfig.
        const QList<QAction *> actions = m_win->findChildren<QAction *>(QRegularExpression("^act"));
        // Requiring at least 22 matches keeps a failed search from passing with no actions.
        QVERIFY(actions.size() >= 22);
        for (QAction *act : actions)
            QVERIFY2(covered.contains(act->objectName()), qPrintable(act->objectName()));
    }

    void menusAreReachableByKeyboard_data()
    {
        QTest::addColumn<QString>("languageAction");
        QTest::newRow("English") << "actionLangEnglish";
        QTest::newRow("Russian") << "actionLangRussian";
    }

    void menusAreReachableByKeyboard()
    {
        QFETCH(QString, languageAction);
        switchLanguage(qPrintable(languageAction));
        QMenuBar *bar = m_win->menuBar();
        checkMnemonics("menu bar", bar->actions());
        // Each menu-bar entry's own menu is checked separately, since mnemonics only need to be
        // unique within one menu.
        for (QAction *entry : bar->actions())
            checkMnemonics(entry->text(), entry->menu()->actions());
        // The device actions share the tree's context menu.
        checkMnemonics("device context menu", {action("actionDevCfg"), action("actionDevIfaceSettings"),
                                               action("actionDevUpdateFirmware")});

        // Alt and the mnemonic open each menu.
        for (QAction *entry : bar->actions()) {
            // The offscreen platform leaves a closed menu the active window.
            m_win->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_win));
            // The mnemonic comes from the entry's text in the language just chosen.
            pressMnemonic(m_win, entry->text());
            QTRY_VERIFY2_WITH_TIMEOUT(entry->menu()->isVisible(), qPrintable(entry->text()), 60000);
            // Out of the menu, then out of the menu bar.
            QTest::keyClick(entry->menu(), Qt::Key_Escape);
            QTest::keyClick(bar, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!entry->menu()->isVisible(), 60000);
        }
    }

    void dockTitlesShowNoMnemonic_data()
    {
        QTest::addColumn<QString>("languageAction");
        QTest::addColumn<QString>("devicesTitle");
        QTest::newRow("English") << "actionLangEnglish" << "Devices panel";
        QTest::newRow("Russian") << "actionLangRussian" << QString::fromUtf8("Панель устройств");
    }

    void dockTitlesShowNoMnemonic()
    {
        QFETCH(QString, languageAction);
        QFETCH(QString, devicesTitle);
        switchLanguage(qPrintable(languageAction));
        QCOMPARE(KvTest::namedChild<QDockWidget>(m_win, "devicePanel")->windowTitle(), devicesTitle);
        // The check covers every dock, not only devicePanel.
        for (QDockWidget *dock : m_win->findChildren<QDockWidget *>())
            QVERIFY2(!dock->windowTitle().contains('&'), qPrintable(dock->windowTitle()));
    }
};

// QTEST_MAIN creates the QApplication that DialogWatch filters and polls.
QTEST_MAIN(TestMainWindowCommands)
#include "tst_MainWindowCommands.moc"
