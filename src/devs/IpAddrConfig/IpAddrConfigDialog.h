#ifndef IPADDRCONFIGDIALOG_H
#define IPADDRCONFIGDIALOG_H

#include <QDialog>

class Ui_IpAddrConfigDialog;

namespace KvMeasStudio {
class IpAddrConfig;
}

// Edits the IP address list in place: every change reaches the resolvers at
// once, whichever way the dialog is closed.
class IpAddrConfigDialog : public QDialog {
    Q_OBJECT
public:
    IpAddrConfigDialog(KvMeasStudio::IpAddrConfig *cfg, QWidget *parent = nullptr);
    ~IpAddrConfigDialog() override;

private slots:
    void addIpAddr();
    void remIpAddr();
    void updateActionEn();

private:
    Ui_IpAddrConfigDialog *ui;
    KvMeasStudio::IpAddrConfig *m_cfg;
};

#endif
