#ifndef KVMEAS_LOGPANEL_H
#define KVMEAS_LOGPANEL_H

#include <QDockWidget>
#include <QHash>
#include <QModelIndex>
#include "LogLevel.h"

class QAction;
class QMenu;
class QTableView;
class TableCopyAction;

namespace KvMeas {

class LogModel;

// Dock with the log's messages: a read-only table filtered by level, with a
// context menu to copy, select, clear, choose the level and fit row heights.
// While the user is at the end of the table, new messages scroll into view.
class LogPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit LogPanel(QWidget *parent = nullptr);

public slots:
    void clear();
    void resizeRows();
    void showContextMenu(QPoint point);
    void lvlActTriggered(QAction *act);
    void retranslateUi();
    void checkScroll();
    void onInserted(QModelIndex parent, int first, int last);

protected:
    void changeEvent(QEvent *event) override;

private:
    QTableView *m_logbox;
    QAction *m_actClear;
    QAction *m_actSelectAll;
    QAction *m_actResize;
    TableCopyAction *m_actCopy;
    QMenu *m_contextMenu;
    QMenu *m_levelMenu;
    QHash<QAction *, LogLevel::Number> m_logLvlActMap;
    LogModel *m_model;
};

} // namespace KvMeas

#endif
