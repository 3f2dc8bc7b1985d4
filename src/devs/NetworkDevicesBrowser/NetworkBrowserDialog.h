#ifndef NETWORKBROWSERDIALOG_H
#define NETWORKBROWSERDIALOG_H

#include <QDialog>

class Ui_NetworkBrowserDialog;

// Shows the registry's network browser model and switches browsing on and
// off; ticks and the switch take effect at once.
class NetworkBrowserDialog : public QDialog {
    Q_OBJECT
public:
    explicit NetworkBrowserDialog(QWidget *parent = nullptr);
    ~NetworkBrowserDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_browseEnable_stateChanged(int state);

private:
    Ui_NetworkBrowserDialog *ui;
};

#endif
