/*
 * Copies the table view's visible selected cells to the clipboard as text, triggered by the copy
 * shortcut while the view has focus. copy() filters and sorts the selection, then joins the
 * display texts.
 */
#include "TableCopyAction.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

// Parented to the view, so the action is deleted with it.
TableCopyAction::TableCopyAction(QTableView *view) : QAction(view), m_view(view)
{
    setShortcut(QKeySequence::Copy);
    // Only while the table has focus, so it never takes Ctrl+C from other widgets.
    setShortcutContext(Qt::WidgetShortcut);
    connect(this, SIGNAL(triggered()), this, SLOT(copy()));
    // Sets the texts; it can be called again to apply a new language.
    retranslate();
}

void TableCopyAction::retranslate()
{
    setText(tr("&Copy"));
    setStatusTip(tr("Copy selected text"));
}

void TableCopyAction::copy()
{
    const QItemSelectionModel *selection = m_view->selectionModel();
    if (!selection)
        return;

    QModelIndexList indexes;
    for (const QModelIndex &idx : selection->selectedIndexes()) {
        if (!m_view->isColumnHidden(idx.column()) && !m_view->isRowHidden(idx.row()))
            indexes.append(idx);
    }
    if (indexes.isEmpty())
        return;

    // Row-major order, so each row's cells come together from left to right.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });

    QString text;
    QModelIndex prev = indexes.takeFirst();
    for (const QModelIndex &cur : qAsConst(indexes)) {
        text += prev.data(Qt::DisplayRole).toString();
        // The next cell picks the separator: cells (0,0), (0,1), (1,1) holding a, b, c give
        // "a\tb\nc". Gaps are not padded.
        text += cur.row() != prev.row() ? QLatin1Char('\n') : QLatin1Char('\t');
        prev = cur;
    }
    // The last cell gets no trailing separator.
    text += prev.data(Qt::DisplayRole).toString();

    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
