#ifndef WAITDIALOG_H
#define WAITDIALOG_H

#include <QDialog>

class Ui_WaitDialog;

// A message box without buttons, shown while the GUI thread does blocking
// work. The caller shows it and lets it draw before the work starts.
class WaitDialog : public QDialog {
    Q_OBJECT
public:
    explicit WaitDialog(QWidget *parent = nullptr);
    ~WaitDialog() override;

    void setText(QString text);

private:
    Ui_WaitDialog *ui;
};

#endif
