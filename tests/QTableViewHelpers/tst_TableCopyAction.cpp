/*
 * Tests TableCopyAction on a 3x3 QStandardItemModel shown in a QTableView. They check the action's
 * text, status tip, shortcut and shortcut context. Triggering it must put the selected visible
 * cells on the clipboard, with rows joined by newlines and cells by tabs, in row and column order
 * whatever the selection order. A selection with no visible cell must leave the clipboard
 * untouched, and the Copy key sequence must work while the view has focus. Each test builds its
 * own Table, so no selection or hidden row or column carries over between tests.
 */
#include <QtTest>
#include <QClipboard>
#include <QStandardItemModel>
#include <QTableView>

#include "actions/TableCopyAction.h"

using Cells = QList<QPoint>; // x is the column, y the row

// Lets cell lists serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Cells)

// A 3x3 table whose cells read "r<row>c<col>".
class Table {
public:
    Table() : model(3, 3)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
        view.setModel(&model);
        // Parented to the view, which owns and deletes it; setup checks that parent.
        action = new TableCopyAction(&view);
    }

    void select(const Cells &cells)
    {
        // Select adds to the selection, so earlier cells stay selected. QPoint{2, 0} means row 0,
        // column 2.
        for (const QPoint &p : cells)
            view.selectionModel()->select(model.index(p.y(), p.x()), QItemSelectionModel::Select);
    }

    QStandardItemModel model;
    QTableView view;
    TableCopyAction *action;
};

class TestTableCopyAction : public QObject {
    Q_OBJECT
private slots:
    void setup()
    {
        Table t;
        QCOMPARE(t.action->parent(), &t.view);
        QCOMPARE(t.action->text(), QString("&Copy"));
        QCOMPARE(t.action->statusTip(), QString("Copy selected text"));
        QCOMPARE(t.action->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(t.action->shortcutContext(), Qt::WidgetShortcut);
    }

    void copies_data()
    {
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<QList<int> >("hiddenRows");
        QTest::addColumn<QList<int> >("hiddenColumns");
        QTest::addColumn<QString>("expected");
        // Rows 0 and 1, all three columns.
        const Cells rows01 = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
        QTest::newRow("two full rows") << rows01 << QList<int>() << QList<int>()
                                       << "r0c0\tr0c1\tr0c2\nr1c0\tr1c1\tr1c2";
        QTest::newRow("one cell") << Cells{{1, 2}} << QList<int>() << QList<int>() << "r2c1";
        // The cells are r1c1, r2c0 and r1c0. Sorted, row 1 gives "r1c0\tr1c1" and row 2 gives
        // "r2c0", with no empty field for the unselected r2c1.
        QTest::newRow("selected in any order") << Cells{{1, 1}, {0, 2}, {0, 1}} << QList<int>() << QList<int>()
                                               << "r1c0\tr1c1\nr2c0";
        // An unselected column between two selected ones leaves no empty field: two cells, one
        // tab.
        QTest::newRow("gaps in a row") << Cells{{0, 0}, {2, 0}} << QList<int>() << QList<int>() << "r0c0\tr0c2";
        // Hidden cells are dropped even when they are selected.
        QTest::newRow("hidden column") << rows01 << QList<int>() << QList<int>{1} << "r0c0\tr0c2\nr1c0\tr1c2";
        QTest::newRow("hidden first column") << rows01 << QList<int>() << QList<int>{0}
                                             << "r0c1\tr0c2\nr1c1\tr1c2";
        QTest::newRow("hidden row") << Cells{{0, 0}, {0, 1}, {0, 2}} << QList<int>{1} << QList<int>()
                                    << "r0c0\nr2c0";
        QTest::newRow("hidden first row") << Cells{{0, 0}, {0, 1}, {0, 2}} << QList<int>{0} << QList<int>()
                                          << "r1c0\nr2c0";
    }

    void copies()
    {
        QFETCH(Cells, cells);
        QFETCH(QList<int>, hiddenRows);
        QFETCH(QList<int>, hiddenColumns);
        QFETCH(QString, expected);
        Table t;
        for (int r : hiddenRows)
            t.view.setRowHidden(r, true);
        for (int c : hiddenColumns)
            t.view.setColumnHidden(c, true);
        t.select(cells);
        // Cleared so that only the trigger can produce the expected text.
        QGuiApplication::clipboard()->clear();
        t.action->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void nothingSelectedLeavesClipboard_data()
    {
        QTest::addColumn<Cells>("cells");
        QTest::newRow("no selection") << Cells();
        // Column 2 is hidden by the test below, so every one of these cells is hidden.
        QTest::newRow("only hidden cells") << Cells{{2, 0}, {2, 1}};
    }

    void nothingSelectedLeavesClipboard()
    {
        QFETCH(Cells, cells);
        Table t;
        t.view.setColumnHidden(2, true);
        t.select(cells);
        // A sentinel: any write by the action, even an empty one, would replace it.
        QGuiApplication::clipboard()->setText("kept");
        t.action->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("kept"));
    }

    void shortcutWorksWhileViewHasFocus()
    {
        Table t;
        // A WidgetShortcut action is reached only through a widget it was added to. The view is
        // also shown and exposed so that it can take focus and receive key events.
        t.view.addAction(t.action);
        t.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.view));
        t.view.setFocus();
        t.select({{1, 1}});
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&t.view, QKeySequence(QKeySequence::Copy));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("r1c1"));
    }
};

QTEST_MAIN(TestTableCopyAction)
#include "tst_TableCopyAction.moc"
