#ifndef DEVIFACECONFIGDIALOG_H
#define DEVIFACECONFIGDIALOG_H

#include <QByteArray>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class Ipv4AddrValidator;
class MacAddrValidator;
class SvcInstanceNameValidator;

namespace Ui {
class DevIfaceConfigDialog;
}

// Edits the network interface settings stored in a module. The caller reads
// the module into a Config, picks the rows and the confirmation with the
// feature flags, runs the dialog and, once it was accepted, writes back what
// the getters return. The dialog itself never talks to the module.
//
// Passwords (the new one and the current one asked for on accepting) are
// kept only until the dialog goes, and wiped then.
class DevIfaceConfigDialog : public QDialog {
    Q_OBJECT
public:
    // Any value can come from a module; one that names no item shows as unknown.
    enum DevIfaces : int { DevIfaceUnknown = 0, DevIfaceUSB = 1, DevIfaceTCP = 2 };

    enum FeaturesFlags {
        FlagPasswordRequired = 1,
        // Kept for callers that pass it; there is no row for it.
        FlagShowDeviceReset = 2,
        FlagShowFactoryMac = 4,
        FlagShowUserMac = 8,
        FlagShowAutoIP = 16,
        FlagShowSetPassword = 32,
        FlagShowInterface = 64,
        FlagShowEthEnable = 128,
        FlagShowSvcInstanceName = 256
    };

    // The settings shown. Addresses are IPv4 numbers with the first dotted
    // part in the most significant byte; MAC addresses first byte first.
    struct Config {
        static const int MAC_ADDR_LEN = 6;

        bool eth_en = false;
        DevIfaces iface = DevIfaceUnknown;
        quint32 ip_addr = 0;
        quint32 ip_netmask = 0;
        quint32 ip_gateway = 0;
        bool auto_ip_en = false;
        quint8 factory_mac[MAC_ADDR_LEN] = {};
        bool user_mac_en = false;
        quint8 user_mac[MAC_ADDR_LEN] = {};
        QString instance_name;
    };

    DevIfaceConfigDialog(const Config &cfg, QWidget *parent, int flags);
    ~DevIfaceConfigDialog() override;

    // The values shown are edits that the module has not taken yet (a write
    // was refused): OK writes them even when they are left as they are.
    void markAsEdited();

    // Valid after exec() returned Accepted. A value whose row is not shown
    // is 0, false or empty (ethIfaceEnabled(): true).
    int devIface() const;
    // 0 for text that is not a complete address.
    quint32 ipAddr() const;
    quint32 ipMask() const;
    quint32 ipGate() const;
    bool ethIfaceEnabled() const;
    bool autoIPEnabled() const;
    bool userMacEnabled() const;
    // Six bytes, or empty unless the text has exactly six hexadecimal parts.
    QByteArray userMac() const;
    QString instanceName() const;
    bool setNewPassReq() const;
    QString newPass() const;
    // The current password typed on accepting; empty when none was asked for.
    QString passwd() const;

    static QChar macSeparator();
    // Lower-case hexadecimal pairs joined by the separator.
    static QString macStr(const quint8 *mac);

public slots:
    void accept() override;
    void dataChanged();

private:
    void addRows(const Config &cfg);
    QLineEdit *addAddressRow(const QString &label, quint32 addr);
    QLineEdit *addMacRow(const QString &label, const quint8 *mac);
    QCheckBox *addCheckRow(bool additional, const QString &label, bool checked);
    static quint32 addressOf(const QLineEdit *edit);

    bool m_modified;
    int m_flags;
    QString m_pass;
    Ui::DevIfaceConfigDialog *ui;
    QComboBox *devIfaceBox = nullptr;
    QLineEdit *ipAddrEdit = nullptr;
    QLineEdit *ipNetmaskEdit = nullptr;
    QLineEdit *ipGateEdit = nullptr;
    QLineEdit *newPassEdit = nullptr;
    QLineEdit *newPassRepeatEdit = nullptr;
    QLineEdit *userMacEdit = nullptr;
    QLineEdit *factoryMacEdit = nullptr;
    QLineEdit *instanceNameEdit = nullptr;
    QCheckBox *enableEthernetCheck = nullptr;
    QCheckBox *userMacCheck = nullptr;
    QCheckBox *autoIPEnCheck = nullptr;
    QCheckBox *newPassSetCheck = nullptr;

    Ipv4AddrValidator *m_addrValidator;
    MacAddrValidator *m_macValidator;
    SvcInstanceNameValidator *m_nameValidator;
};

#endif
