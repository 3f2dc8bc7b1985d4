#ifndef TABLECOPYACTION_H
#define TABLECOPYACTION_H

#include <QAction>

class QTableView;

// Copies the selected cells of a table view to the clipboard: cells of a row
// separated by tabs, rows by newlines. Hidden rows and columns are left out.
class TableCopyAction : public QAction {
    Q_OBJECT
public:
    explicit TableCopyAction(QTableView *view);

public slots:
    void copy();
    void retranslate();

private:
    QTableView *m_view;
};

#endif
