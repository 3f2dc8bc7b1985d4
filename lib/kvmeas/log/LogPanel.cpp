/*
 * Builds a dockable, read-only table over a LogModel and wires up its context menu and shortcuts.
 * New rows are scrolled into view only while the view sits at the bottom. Before each insertion,
 * checkScroll reads the scroll bar and connects or disconnects the model's rowsInserted to
 * scrollToBottom, while onInserted sizes just the new rows. The level submenu holds one checkable
 * action per level from the Log singleton, mapped to level numbers. A choice then sets the model's
 * filter, and a language change can re-read the level names.
 */
#include "LogPanel.h"

#include "Log.h"
#include "LogModel.h"
#include "actions/TableCopyAction.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

namespace KvMeas {

LogPanel::LogPanel(QWidget *parent) : QDockWidget(parent, Qt::WindowFlags())
{
    // The main window's saved dock state refers to this name.
    setObjectName(QStringLiteral("KvMeasLogPanel"));

    m_model = new LogModel(this);
    m_logbox = new QTableView();
    m_logbox->horizontalHeader()->hide();
    m_logbox->verticalHeader()->hide();
    m_logbox->horizontalHeader()->setStretchLastSection(true);
    m_logbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_logbox->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_logbox->setMinimumWidth(320);
    m_logbox->setStyleSheet(QStringLiteral("QTableView::item { padding: 3px;}"));
    m_logbox->setModel(m_model);
    m_logbox->setColumnWidth(LogModel::COLUMN_TIME, 175);
    m_logbox->setColumnWidth(LogModel::COLUMN_LEVEL, 135);

    // This signal comes before the model grows, so checkScroll reads the bar where the user left
    // it rather than at the new maximum.
    connect(m_model, SIGNAL(rowsAboutToBeInserted(const QModelIndex &, int, int)), this, SLOT(checkScroll()));
    // This is connected ahead of any scrollToBottom connection, so Qt runs it first: new rows get
    // their height before the view scrolls to the end.
    connect(m_model, SIGNAL(rowsInserted(const QModelIndex &, int, int)), this,
            SLOT(onInserted(QModelIndex, int, int)));
    // Sets the follow-the-end connection from the bar's starting position, before any rows arrive.
    checkScroll();

    m_actClear = new QAction(m_logbox);
    m_actClear->setIcon(QIcon(QStringLiteral(":/icons/clear.png")));
    connect(m_actClear, SIGNAL(triggered()), this, SLOT(clear()));
    m_actClear->setShortcut(QKeySequence(tr("Ctrl+D")));
    // Added to the table so Ctrl+D works without opening the menu; the same action is placed in
    // the menu later.
    m_logbox->addAction(m_actClear);

    m_logbox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_logbox, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(showContextMenu(QPoint)));

    m_contextMenu = new QMenu(this);

    m_actCopy = new TableCopyAction(m_logbox);
    m_actCopy->setIcon(QIcon(QStringLiteral(":/icons/copy.png")));
    m_logbox->addAction(m_actCopy);
    m_contextMenu->addAction(m_actCopy);

    m_actSelectAll = new QAction(this);
    m_actSelectAll->setIcon(QIcon(QStringLiteral(":/icons/select_all.png")));
    m_actSelectAll->setShortcut(QKeySequence::SelectAll);
    m_logbox->addAction(m_actSelectAll);
    m_contextMenu->addAction(m_actSelectAll);
    connect(m_actSelectAll, SIGNAL(triggered()), m_logbox, SLOT(selectAll()));

    m_contextMenu->addAction(m_actClear);

    // Owned by the context menu so it goes with the panel.
    m_levelMenu = new QMenu(m_contextMenu);
    m_contextMenu->addMenu(m_levelMenu);
    // The group is exclusive, so checking one level unchecks the others; the first check mirrors
    // the model's current level.
    QActionGroup *lvlGroup = new QActionGroup(m_levelMenu);
    lvlGroup->setExclusive(true);
    const LogLevel::Number curLvl = m_model->curLogLevel().number();
    const QList<LogLevel> levels = Log::instance()->logLevels();
    for (const LogLevel &lvl : levels) {
        QAction *act = new QAction(lvl.name(), lvlGroup);
        act->setCheckable(true);
        act->setChecked(lvl.number() == curLvl);
        // The map is the only link from an action back to its level number; lvlActTriggered and
        // retranslateUi both rely on it.
        m_logLvlActMap.insert(act, lvl.number());
    }
    connect(lvlGroup, SIGNAL(triggered(QAction *)), this, SLOT(lvlActTriggered(QAction *)));
    m_levelMenu->addActions(lvlGroup->actions());

    m_actResize = new QAction(this);
    connect(m_actResize, SIGNAL(triggered()), this, SLOT(resizeRows()));
    m_contextMenu->addAction(m_actResize);

    retranslateUi();

    setWidget(m_logbox);
    // Row heights are recomputed whenever the dock is shown or hidden.
    connect(this, SIGNAL(visibilityChanged(bool)), this, SLOT(resizeRows()));
}

void LogPanel::clear()
{
    m_model->clear();
}

void LogPanel::resizeRows()
{
    m_logbox->resizeRowsToContents();
    m_logbox->viewport()->update();
}

void LogPanel::showContextMenu(QPoint point)
{
    m_contextMenu->popup(m_logbox->mapToGlobal(point));
}

void LogPanel::lvlActTriggered(QAction *act)
{
    const auto it = m_logLvlActMap.constFind(act);
    // An action that is not from the level menu is ignored.
    if (it == m_logLvlActMap.constEnd())
        return;
    m_model->setLogLevel(Log::instance()->level(it.value()));
}

void LogPanel::retranslateUi()
{
    setWindowTitle(tr("Log"));
    m_levelMenu->setTitle(tr("Show log level"));
    m_actClear->setText(tr("Clear"));
    m_actSelectAll->setText(tr("Select All"));
    m_actResize->setText(tr("Recalculate rows size"));
    m_actCopy->retranslate();
    // Level names are fetched from the Log singleton again so they follow the new language.
    for (auto it = m_logLvlActMap.constBegin(); it != m_logLvlActMap.constEnd(); ++it)
        it.key()->setText(Log::instance()->level(it.value()).name());
}

void LogPanel::checkScroll()
{
    // Follow the end only while the user is at the end; once scrolled up, stay put.
    const QScrollBar *bar = m_logbox->verticalScrollBar();
    if (bar->value() == bar->maximum()) {
        // UniqueConnection stops repeated calls, one per insertion, from stacking extra scrolls;
        // disconnecting leaves the view where the user scrolled.
        connect(m_model, SIGNAL(rowsInserted(const QModelIndex &, int, int)), m_logbox, SLOT(scrollToBottom()),
                Qt::UniqueConnection);
    } else {
        disconnect(m_model, SIGNAL(rowsInserted(const QModelIndex &, int, int)), m_logbox, SLOT(scrollToBottom()));
    }
}

void LogPanel::onInserted(QModelIndex, int first, int last)
{
    // Only the inserted range is measured, so a batch inserted as rows 10 to 12 resizes three
    // rows, not the whole table.
    for (int row = first; row <= last; ++row)
        m_logbox->resizeRowToContents(row);
}

void LogPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base handler still runs for every event, LanguageChange included.
    QDockWidget::changeEvent(event);
}

} // namespace KvMeas
