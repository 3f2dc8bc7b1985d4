#ifndef CONFIGPASSWORDDIALOG_H
#define CONFIGPASSWORDDIALOG_H

#include <QDialog>

namespace Ui {
class ConfigPasswordDialog;
}

// Asks for the module's current password before its interface settings are
// written. The typed text is wiped when the dialog goes.
class ConfigPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigPasswordDialog(QWidget *parent = nullptr);
    ~ConfigPasswordDialog() override;

    QString passwd() const;

private:
    Ui::ConfigPasswordDialog *ui;
};

#endif
