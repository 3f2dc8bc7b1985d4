/*
 * Tests LogPanel, the widget that holds a table view over its own LogModel. It has a context menu
 * and a submenu with one checkable action per log level. The Panel helper finds these parts among
 * the panel's children, so each case can trigger actions and read the model. init() clears the
 * stored filter before each case. The cases check the layout, the menus, the filter and clear
 * actions, copying to the clipboard, renaming on a language change, and whether the view keeps
 * scrolling to the end.
 */
#include <QtTest>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

#include "actions/TableCopyAction.h"
#include "log/Log.h"
#include "log/LogModel.h"
#include "log/LogPanel.h"

using KvMeas::Error;
using KvMeas::Log;
using KvMeas::LogLevel;
using KvMeas::LogModel;
using KvMeas::LogPanel;

// A panel shown as its own window, with handles on its parts.
class Panel {
public:
    Panel()
    {
        // The fixed size keeps the row count small enough that 40 lines need a scrollbar in
        // followsTheEndUntilUserScrollsUp.
        panel.resize(500, 200);
        view = panel.findChild<QTableView *>();
        model = panel.findChild<LogModel *>();
        const QList<QMenu *> menus = panel.findChildren<QMenu *>();
        // The menu whose parent is the panel is taken as the context menu, and any other is taken
        // as the level submenu. If several match, the last one found wins.
        for (QMenu *m : menus)
            (m->parent() == &panel ? contextMenu : levelMenu) = m;
    }

    QStringList contextTexts() const
    {
        QStringList ret;
        // A submenu is listed as its title in brackets, so the context menu reads as one flat
        // list.
        for (QAction *a : contextMenu->actions())
            ret << (a->menu() ? "[" + a->text() + "]" : a->text());
        return ret;
    }

    QAction *contextAction(int i) const { return contextMenu->actions().at(i); }

    // If checked is given, it receives the text of the last checked action and is left alone when
    // none is checked.
    QStringList levelTexts(QString *checked = nullptr) const
    {
        QStringList ret;
        for (QAction *a : levelMenu->actions()) {
            ret << a->text();
            if (checked && a->isChecked())
                *checked = a->text();
        }
        return ret;
    }

    LogPanel panel;
    QTableView *view = nullptr;
    LogModel *model = nullptr;
    QMenu *contextMenu = nullptr;
    QMenu *levelMenu = nullptr;
};

// The level names in table order, which is also the order of the level submenu.
const QStringList kLevelNames = {"Critical Errors", "Errors", "Warnings", "Info", "Details", "Debug 1", "Debug 2", "Debug 3"};

class TestLogPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("m730studio-tests");
        QCoreApplication::setApplicationName("test_kvmeas_logpanel");
    }

    void init() { QSettings().clear(); }

    void layout()
    {
        Panel p;
        QCOMPARE(p.panel.objectName(), QString("KvMeasLogPanel"));
        QCOMPARE(p.panel.windowTitle(), QString("Log"));
        QVERIFY(p.view && p.model && p.contextMenu && p.levelMenu);
        QCOMPARE(p.panel.widget(), p.view);
        QCOMPARE(p.view->model(), p.model);
        QVERIFY(p.view->horizontalHeader()->isHidden());
        QVERIFY(p.view->verticalHeader()->isHidden());
        QCOMPARE(p.view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(p.view->selectionBehavior(), QAbstractItemView::SelectRows);

        QCOMPARE(p.contextTexts(),
                 (QStringList{"&Copy", "Select All", "Clear", "[Show log level]", "Recalculate rows size"}));
        QVERIFY(qobject_cast<TableCopyAction *>(p.contextAction(0)));
        // The Clear action is third in the menu and uses Ctrl+D. Select All uses the platform's
        // standard key sequence.
        QCOMPARE(p.contextAction(2)->shortcut(), QKeySequence("Ctrl+D"));
        QCOMPARE(p.contextAction(1)->shortcut(), QKeySequence(QKeySequence::SelectAll));
        // The icon set holds no clear, copy or select-all images.
        for (int i = 0; i < 3; ++i)
            QVERIFY(p.contextAction(i)->icon().pixmap(16, 16).isNull());

        QString checked;
        QCOMPARE(p.levelTexts(&checked), kLevelNames);
        // The default filter is 5, so Details is the checked entry.
        QCOMPARE(checked, QString("Details"));
    }

    void storedLevelOutsideTableChecksNoAction()
    {
        // 9 lies outside the table, so the model's filter becomes Invalid and no level action is
        // checked.
        QSettings().setValue("LogModel/loglvl", 9);
        Panel p;
        QString checked;
        p.levelTexts(&checked);
        QCOMPARE(checked, QString());
        QCOMPARE(p.model->curLogLevel().number(), LogLevel::Invalid);
    }

    void levelActionSetsFilter()
    {
        Panel p;
        Log::instance()->info("i");
        Log::instance()->error("e", Error(-1, "x", Error::ERRTYPE_KVMEAS));
        QCOMPARE(p.model->rowCount(), 2);
        // The second action in the submenu is Errors. Triggering it sets filter 2, which hides the
        // Info row and moves the check mark.
        p.levelMenu->actions().at(1)->trigger();
        QCOMPARE(p.model->curLogLevel().number(), LogLevel::Error);
        QCOMPARE(p.model->rowCount(), 1);
        QString checked;
        p.levelTexts(&checked);
        QCOMPARE(checked, QString("Errors"));
    }

    void clearActionEmptiesLog()
    {
        Panel p;
        Log::instance()->info("i");
        p.contextAction(2)->trigger();
        QCOMPARE(p.model->rowCount(), 0);
    }

    void selectAllAndCopyGivesLogLines()
    {
        Panel p;
        Log::instance()->info("Started");
        Log::instance()->error("Open failed", Error(-5, "Broken", Error::ERRTYPE_DEVNATIVE_M730));
        p.contextAction(1)->trigger();
        // The clipboard is emptied first, so old text cannot make the checks pass.
        QGuiApplication::clipboard()->clear();
        p.contextAction(0)->trigger();

        // Copying gives one line per selected row and three tab-separated cells per line. The
        // Errors row keeps its error parts, "(-5)" and ": Broken".
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(lines.size(), 2);
        const QStringList first = lines[0].split('\t');
        const QStringList second = lines[1].split('\t');
        QCOMPARE(first.size(), 3);
        QCOMPARE(first[0], p.model->index(0, 0).data().toString());
        QCOMPARE(first.mid(1), (QStringList{"Info", "Started"}));
        QCOMPARE(second.mid(1), (QStringList{"Errors (-5)", "Open failed: Broken"}));
    }

    void languageChangeRenamesMenuNotRows()
    {
        Panel p;
        Log::instance()->warning("w");

        QTranslator ru;
        QVERIFY(ru.load("kvmeas_ru", QCoreApplication::applicationDirPath() + "/../../bin/translations"));
        QCoreApplication::installTranslator(&ru);
        // The main window renames the levels before the widgets see the change.
        Log::instance()->retranslate();
        // The panel picks up the change asynchronously, so the title is polled.
        QTRY_COMPARE_WITH_TIMEOUT(p.panel.windowTitle(), QString::fromUtf8("Журнал"), 60000);
        QCOMPARE(p.levelTexts().at(2), QString::fromUtf8("Предупреждения"));
        QCOMPARE(p.contextAction(0)->text(), QString::fromUtf8("&Копировать"));
        // Rows that already exist keep the level name they were logged with. Only the menus and
        // the title change.
        QCOMPARE(p.model->index(0, LogModel::COLUMN_LEVEL).data().toString(), QString("Warnings"));

        QCoreApplication::removeTranslator(&ru);
        Log::instance()->retranslate();
        QTRY_COMPARE_WITH_TIMEOUT(p.panel.windowTitle(), QString("Log"), 60000);
        QCOMPARE(p.levelTexts(), kLevelNames);
    }

    void followsTheEndUntilUserScrollsUp()
    {
        Panel p;
        p.panel.show();
        // Scroll positions only make sense once the window is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&p.panel));
        QScrollBar *bar = p.view->verticalScrollBar();

        for (int i = 0; i < 40; ++i)
            Log::instance()->info(QString("line %1").arg(i));
        // Polls until the rows have been laid out and overflow the view. The bar must then be at
        // its end.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 60000);
        QCOMPARE(bar->value(), bar->maximum());

        // The user scrolls to the top, and new lines must not pull the view back down.
        bar->setValue(0);
        for (int i = 0; i < 5; ++i)
            Log::instance()->info("more");
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);

        // Back at the end, the view follows new lines again. The maximum grows and the value stays
        // on it.
        bar->setValue(bar->maximum());
        const int before = bar->maximum();
        Log::instance()->info("again");
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > before);
        QCOMPARE(bar->value(), bar->maximum());
    }
};

QTEST_MAIN(TestLogPanel)
#include "tst_LogPanel.moc"
