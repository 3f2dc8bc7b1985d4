/*
 * Starts the main window in a chosen language and checks its keyboard access. Every visible
 * menu-bar menu must have a mnemonic of its own that really opens it on Alt and that letter. Every
 * visible entry inside a menu must have a mnemonic unique within that menu. init gives each test a
 * fresh settings sandbox and modal answerer. startApp writes "lang" before building the window,
 * and cleanup also copes with a test that skipped before any window existed.
 */
#include <QtTest>
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "AppIdentity.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "log/Log.h"

using namespace KvMeasStudio;

// The menus in each language: every menu opens with Alt and a letter of its
// own, and every entry of a menu has a letter of its own within it.
class TestMainWindowKeyboard : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    MainWindow *m_win = nullptr;

    void startApp(const QString &lang)
    {
        // The language is written to settings before the window is constructed.
        QSettings().setValue("lang", lang);
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        // Making the window active lets the Alt key events below reach its menu bar.
        QApplication::setActiveWindow(m_win);
        // The language change reaches the form through posted events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

    // Only menus behind visible bar actions are returned, since a hidden one cannot be opened from
    // the keyboard.
    static QList<QMenu *> menus(QMenuBar *bar)
    {
        QList<QMenu *> found;
        for (QAction *act : bar->actions()) {
            if (act->menu() && act->isVisible())
                found << act->menu();
        }
        return found;
    }

private slots:
    void initTestCase() { AppIdentity::apply(); }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
    }

    void cleanup()
    {
        // m_win is still null when qtOwnTextsInRussian skips before startApp.
        if (m_win)
            m_win->close();
        delete m_win;
        m_win = nullptr;
        KvMeas::Log::instance()->retranslate();
        delete m_answerer;
        delete m_sandbox;
    }

    void menuMnemonics_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("fileMenu");
        QTest::newRow("English") << "en" << "&File";
        QTest::newRow("Russian") << "ru" << QString::fromUtf8("&Файл");
    }

    void menuMnemonics()
    {
        QFETCH(QString, lang);
        QFETCH(QString, fileMenu);
        startApp(lang);
        QMenuBar *bar = m_win->menuBar();
        const QList<QMenu *> barMenus = menus(bar);
        QVERIFY(!barMenus.isEmpty());
        QCOMPARE(barMenus.first()->title(), fileMenu);

        QMap<QKeySequence, QString> barKeys;
        for (QMenu *menu : barMenus) {
            // The mnemonic comes from the letter after "&" in the title, so "&File" gives Alt+F.
            const QKeySequence key = QKeySequence::mnemonic(menu->title());
            QVERIFY2(!key.isEmpty(), qPrintable("no mnemonic: " + menu->title()));
            QVERIFY2(!barKeys.contains(key), qPrintable(menu->title() + " and " + barKeys.value(key) + " share a mnemonic"));
            barKeys.insert(key, menu->title());

            // Entry mnemonics are unique per menu only, so entries of different menus may share a
            // letter.
            QMap<QKeySequence, QString> entryKeys;
            for (QAction *act : menu->actions()) {
                if (act->isSeparator() || !act->isVisible())
                    continue;
                const QKeySequence entryKey = QKeySequence::mnemonic(act->text());
                QVERIFY2(!entryKey.isEmpty(), qPrintable(menu->title() + ": no mnemonic: " + act->text()));
                QVERIFY2(!entryKeys.contains(entryKey),
                         qPrintable(menu->title() + ": " + act->text() + " and " + entryKeys.value(entryKey) + " share a mnemonic"));
                entryKeys.insert(entryKey, act->text());
            }

            // The menu bar really opens it on Alt and that letter.
            const Qt::Key letter = Qt::Key(key[0] & ~Qt::KeyboardModifierMask);
            QTest::sendKeyEvent(QTest::Click, m_win, letter, QString(QChar(letter)).toLower(), Qt::AltModifier);
            // QTRY keeps retrying until the popup appears, because the menu opens through queued
            // events.
            QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(menu));
            menu->hide();
            // The menu is closed before the next one, so each Alt press starts with no popup open.
            QTRY_VERIFY(!QApplication::activePopupWidget());
            // The offscreen platform does not hand the focus back by itself.
            QApplication::setActiveWindow(m_win);
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(m_win));
        }
    }

    // Qt's own texts (standard buttons, file dialogs) follow the language
    // where the system has Qt's translation.
    void qtOwnTextsInRussian()
    {
        // Qt's own Russian texts need its qtbase_ru.qm in the translations folder; without it the
        // test is skipped.
        const QString qtRu = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm";
        if (!QFileInfo::exists(qtRu))
            QSKIP("Qt's Russian translation is not installed");
        startApp("ru");
        QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Ok | QMessageBox::Cancel, m_win);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("Отмена"));
    }
};

QTEST_MAIN(TestMainWindowKeyboard)
#include "tst_MainWindowKeyboard.moc"
