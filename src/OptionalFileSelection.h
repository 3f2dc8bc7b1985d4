#ifndef OPTIONALFILESELECTION_H
#define OPTIONALFILESELECTION_H

#include <QObject>

class QCheckBox;
class QLineEdit;
class QWidget;

// Ties a check box that turns an optional file on and a read-only path field
// to an open-file dialog. The derived class names the dialog's caption and
// filters and the settings key that remembers the last chosen file.
class OptionalFileSelection : public QObject {
    Q_OBJECT
public:
    // Without change_enabled the box is disabled and the path cannot be changed.
    OptionalFileSelection(QWidget *parent, QCheckBox *enBox, QLineEdit *edt, bool change_enabled);

    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual QString fileDlgCaption() const = 0;
    // Filters as the open-file dialog takes them, separated by ";;".
    virtual QString fileDlgFilters() const = 0;
    // Top-level key of the application settings store; empty for none.
    virtual QString fileLastdirSettingsEntry() const = 0;

public slots:
    void onEnabledChanged(int state);
    void startFileSelection();

private:
    QWidget *m_parentWgt;
    QCheckBox *m_enBox;
    QLineEdit *m_edt;
};

#endif
