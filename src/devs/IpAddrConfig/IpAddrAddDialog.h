#ifndef IPADDRADDDIALOG_H
#define IPADDRADDDIALOG_H

#include <QDialog>
#include <QHostAddress>
#include <QStringList>

class Ipv4AddrValidator;
class Ui_IpAddrAddDialog;

// Asks for one IPv4 address and the device type expected there. OK stays
// disabled until the address is complete.
class IpAddrAddDialog : public QDialog {
    Q_OBJECT
public:
    IpAddrAddDialog(QStringList devlist, QWidget *parent = nullptr);
    ~IpAddrAddDialog() override;

    QHostAddress addr() const;
    QString devname() const;

private slots:
    void ipTextChanged(QString text);

private:
    Ui_IpAddrAddDialog *ui;
    Ipv4AddrValidator *m_validator;
};

#endif
