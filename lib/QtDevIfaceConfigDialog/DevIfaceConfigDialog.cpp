/*
 * Builds the interface settings form row by row from a Config and the feature flags. The OK button
 * stays enabled only while every shown field is valid, and accepting asks for confirmation or the
 * current password. addRows creates only the widgets whose flags are set; the other member
 * pointers stay null, and each getter checks for that. Every editable row is connected to
 * dataChanged(), which sets m_modified, colours the fields and enables OK; accept() uses
 * m_modified to decide whether anything is written.
 */
#include "DevIfaceConfigDialog.h"
#include "ui_DevIfaceConfigDialog.h"

#include "ConfigPasswordDialog.h"
#include "EditMarking.h"
#include "Ipv4AddrValidator.h"
#include "MacAddrValidator.h"
#include "SecretText.h"
#include "SvcInstanceNameValidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {

// Used for the repeat-password edit, in the same colours EditMarking applies.
const QString validStyle = QStringLiteral("QLineEdit { color: darkGreen }");
const QString invalidStyle = QStringLiteral("QLineEdit { color: darkRed }");

// The TypeWriter hint lets Qt fall back to any fixed-pitch font when no family named Monospace
// exists.
QFont monospace(const QFont &base)
{
    QFont font = base;
    font.setFamily(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace

DevIfaceConfigDialog::DevIfaceConfigDialog(const Config &cfg, QWidget *parent, int flags)
    : QDialog(parent), m_modified(false), m_flags(flags), ui(new Ui::DevIfaceConfigDialog),
      m_addrValidator(new Ipv4AddrValidator(this)), m_macValidator(new MacAddrValidator(this)),
      m_nameValidator(new SvcInstanceNameValidator(this))
{
    ui->setupUi(this);
    addRows(cfg);
    // The additional group is shown only when at least one of its rows is created.
    ui->additionalParams->setVisible(flags & (FlagShowFactoryMac | FlagShowUserMac | FlagShowSetPassword));
    // Colours the fields and sets OK before the user types. It also sets m_modified, which is why
    // the flag is reset below.
    dataChanged();
    // Opens at the smallest height its rows allow.
    resize(width(), 20);
    // Cleared last so that an untouched dialog's OK closes it without writing.
    m_modified = false;
}

DevIfaceConfigDialog::~DevIfaceConfigDialog()
{
    // Emptying the password edits must not run the field check on a dialog
    // that is going.
    for (QLineEdit *edit : {newPassEdit, newPassRepeatEdit}) {
        // Null when FlagShowSetPassword was not given.
        if (edit)
            edit->disconnect(this);
    }
    SecretText::wipe(m_pass);
    SecretText::wipe(newPassEdit);
    SecretText::wipe(newPassRepeatEdit);
    delete ui;
}

void DevIfaceConfigDialog::markAsEdited()
{
    m_modified = true;
}

void DevIfaceConfigDialog::addRows(const Config &cfg)
{
    if (m_flags & FlagShowEthEnable) {
        enableEthernetCheck = addCheckRow(false, tr("Enable Ethernet interface"), cfg.eth_en);
        enableEthernetCheck->setObjectName(QStringLiteral("enableEthernetCheck"));
    }
    if (m_flags & FlagShowInterface) {
        devIfaceBox = new QComboBox(this);
        devIfaceBox->setObjectName(QStringLiteral("devIfaceBox"));
        devIfaceBox->addItem(tr("USB"), int(DevIfaceUSB));
        devIfaceBox->addItem(tr("TCP/IP (Ethernet)"), int(DevIfaceTCP));
        devIfaceBox->addItem(tr("Unknown interface"), int(DevIfaceUnknown));
        const int index = devIfaceBox->findData(int(cfg.iface));
        // A value that no item carries, such as 7, selects Unknown; dataChanged() then keeps OK
        // disabled until a real interface is picked.
        devIfaceBox->setCurrentIndex(index >= 0 ? index : devIfaceBox->findData(int(DevIfaceUnknown)));
        ui->paramsLout->addRow(tr("Device interface"), devIfaceBox);
        connect(devIfaceBox, SIGNAL(currentIndexChanged(int)), this, SLOT(dataChanged()));
    }
    ipAddrEdit = addAddressRow(tr("Device IP address"), cfg.ip_addr);
    ipAddrEdit->setObjectName(QStringLiteral("ipAddrEdit"));
    ipNetmaskEdit = addAddressRow(tr("IP subnet mask"), cfg.ip_netmask);
    ipNetmaskEdit->setObjectName(QStringLiteral("ipNetmaskEdit"));
    ipGateEdit = addAddressRow(tr("IP Gateway"), cfg.ip_gateway);
    ipGateEdit->setObjectName(QStringLiteral("ipGateEdit"));
    if (m_flags & FlagShowAutoIP) {
        autoIPEnCheck = addCheckRow(false, tr("Get IP-paramtes automatically"), cfg.auto_ip_en);
        autoIPEnCheck->setObjectName(QStringLiteral("autoIPEnCheck"));
    }
    if (m_flags & FlagShowSvcInstanceName) {
        instanceNameEdit = new QLineEdit(this);
        instanceNameEdit->setObjectName(QStringLiteral("instanceNameEdit"));
        // The validator only restricts typing; the text set below is not checked.
        instanceNameEdit->setValidator(m_nameValidator);
        // As the module has it, even where the validator would refuse it.
        instanceNameEdit->setText(cfg.instance_name);
        ui->paramsLout->addRow(tr("Device instance name"), instanceNameEdit);
        connect(instanceNameEdit, SIGNAL(textChanged(QString)), this, SLOT(dataChanged()));
    }

    if (m_flags & FlagShowFactoryMac) {
        factoryMacEdit = new QLineEdit(this);
        factoryMacEdit->setObjectName(QStringLiteral("factoryMacEdit"));
        // Read-only and shown for reference: dataChanged() does not check it and no getter returns
        // it.
        factoryMacEdit->setReadOnly(true);
        factoryMacEdit->setValidator(m_macValidator);
        factoryMacEdit->setFont(monospace(factoryMacEdit->font()));
        factoryMacEdit->setText(macStr(cfg.factory_mac));
        ui->additionalParamsLout->addRow(tr("Factory MAC-address"), factoryMacEdit);
    }
    if (m_flags & FlagShowUserMac) {
        // The checkbox does not enable or disable the edit; it only sets userMacEnabled().
        userMacCheck = addCheckRow(true, tr("Enable user MAC-address"), cfg.user_mac_en);
        userMacCheck->setObjectName(QStringLiteral("userMacCheck"));
        userMacEdit = new QLineEdit(this);
        userMacEdit->setObjectName(QStringLiteral("userMacEdit"));
        userMacEdit->setValidator(m_macValidator);
        userMacEdit->setFont(monospace(userMacEdit->font()));
        userMacEdit->setText(macStr(cfg.user_mac));
        ui->additionalParamsLout->addRow(tr("User MAC-address"), userMacEdit);
        connect(userMacEdit, SIGNAL(textChanged(QString)), this, SLOT(dataChanged()));
    }
    if (m_flags & FlagShowSetPassword) {
        // Always starts unchecked, whatever the Config holds.
        newPassSetCheck = addCheckRow(true, tr("Set new password"), false);
        newPassSetCheck->setObjectName(QStringLiteral("newPassSetCheck"));
        const QString names[] = {QStringLiteral("newPassEdit"), QStringLiteral("newPassRepeatEdit")};
        const QString labels[] = {tr("New password"), tr("Repeat new password")};
        // Pointers to the members, so the loop fills both fields.
        QLineEdit **edits[] = {&newPassEdit, &newPassRepeatEdit};
        for (int i = 0; i < 2; ++i) {
            QLineEdit *edit = new QLineEdit(this);
            edit->setObjectName(names[i]);
            edit->setEchoMode(QLineEdit::Password);
            // Disabled until the checkbox is set; dataChanged() toggles both edits.
            edit->setEnabled(false);
            ui->additionalParamsLout->addRow(labels[i], edit);
            connect(edit, SIGNAL(textChanged(QString)), this, SLOT(dataChanged()));
            *edits[i] = edit;
        }
    }
}

QLineEdit *DevIfaceConfigDialog::addAddressRow(const QString &label, quint32 addr)
{
    QLineEdit *edit = new QLineEdit(this);
    edit->setValidator(m_addrValidator);
    edit->setText(QHostAddress(addr).toString());
    ui->paramsLout->addRow(label, edit);
    connect(edit, SIGNAL(textChanged(QString)), this, SLOT(dataChanged()));
    return edit;
}

QCheckBox *DevIfaceConfigDialog::addCheckRow(bool additional, const QString &label, bool checked)
{
    QCheckBox *check = new QCheckBox(this);
    check->setChecked(checked);
    (additional ? ui->additionalParamsLout : ui->paramsLout)->addRow(label, check);
    connect(check, SIGNAL(stateChanged(int)), this, SLOT(dataChanged()));
    return check;
}

void DevIfaceConfigDialog::dataChanged()
{
    m_modified = true;
    bool valid = true;
    // These three rows always exist, so no null check is needed here.
    for (QLineEdit *edit : {ipAddrEdit, ipNetmaskEdit, ipGateEdit}) {
        if (!m_addrValidator->markEdit(edit))
            valid = false;
    }
    // Unknown blocks OK, so the caller never gets it back from an accepted dialog.
    if ((m_flags & FlagShowInterface) && devIface() == DevIfaceUnknown)
        valid = false;
    // Checked even while the user MAC is off: it is written all the same.
    if ((m_flags & FlagShowUserMac) && !EditMarking::mark(userMacEdit, *m_macValidator))
        valid = false;
    if (m_flags & FlagShowSetPassword) {
        const bool set = newPassSetCheck->isChecked();
        newPassEdit->setEnabled(set);
        newPassRepeatEdit->setEnabled(set);
        // With the checkbox off, the repeat field loses its colour and the passwords are not
        // compared.
        if (!set) {
            newPassRepeatEdit->setStyleSheet(QString());
        } else if (newPassEdit->text() != newPassRepeatEdit->text()) {
            newPassRepeatEdit->setStyleSheet(invalidStyle);
            valid = false;
        } else {
            newPassRepeatEdit->setStyleSheet(validStyle);
        }
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(valid);
}

void DevIfaceConfigDialog::accept()
{
    // Nothing changed: the dialog is rejected, so the caller writes nothing.
    if (!m_modified) {
        reject();
        return;
    }
    if (m_flags & FlagPasswordRequired) {
        // Stack dialog; its destructor wipes its edit when this block ends.
        ConfigPasswordDialog passDlg(this);
        // A cancelled password prompt leaves the settings dialog open for more edits.
        if (passDlg.exec() != QDialog::Accepted)
            return;
        // Any earlier value is overwritten before m_pass is replaced.
        SecretText::wipe(m_pass);
        m_pass = passDlg.passwd();
        QDialog::accept();
        return;
    }
    // No rejects the dialog rather than returning to the form.
    QMessageBox box(QMessageBox::Information, tr("Changes saving"), tr("Write new device settings?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (box.exec() == QMessageBox::Yes)
        QDialog::accept();
    else
        reject();
}

int DevIfaceConfigDialog::devIface() const
{
    // Without the combo box this is Unknown (0).
    return devIfaceBox ? devIfaceBox->currentData().toInt() : int(DevIfaceUnknown);
}

quint32 DevIfaceConfigDialog::addressOf(const QLineEdit *edit)
{
    // Read as decimal parts, as the validator checked them.
    return Ipv4AddrValidator::toAddress(edit->text()).toIPv4Address();
}

quint32 DevIfaceConfigDialog::ipAddr() const
{
    return addressOf(ipAddrEdit);
}

quint32 DevIfaceConfigDialog::ipMask() const
{
    return addressOf(ipNetmaskEdit);
}

quint32 DevIfaceConfigDialog::ipGate() const
{
    return addressOf(ipGateEdit);
}

bool DevIfaceConfigDialog::ethIfaceEnabled() const
{
    // Without its row, Ethernet counts as enabled.
    return !enableEthernetCheck || enableEthernetCheck->isChecked();
}

bool DevIfaceConfigDialog::autoIPEnabled() const
{
    return autoIPEnCheck && autoIPEnCheck->isChecked();
}

bool DevIfaceConfigDialog::userMacEnabled() const
{
    return userMacCheck && userMacCheck->isChecked();
}

QByteArray DevIfaceConfigDialog::userMac() const
{
    if (!userMacEdit)
        return QByteArray();
    // Example: "00:1a:2B:00:00:01" splits into six parts.
    const QStringList parts = userMacEdit->text().split(macSeparator());
    if (parts.size() != Config::MAC_ADDR_LEN)
        return QByteArray();
    QByteArray mac;
    for (const QString &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        // An empty part fails the conversion, and a part such as "1ab" (427) is over 0xFF; either
        // gives an empty result.
        if (!ok || value > 0xFF)
            return QByteArray();
        // Appended in text order, so the first pair becomes the first byte.
        mac.append(char(value));
    }
    return mac;
}

QString DevIfaceConfigDialog::instanceName() const
{
    return instanceNameEdit ? instanceNameEdit->text() : QString();
}

bool DevIfaceConfigDialog::setNewPassReq() const
{
    return newPassSetCheck && newPassSetCheck->isChecked();
}

QString DevIfaceConfigDialog::newPass() const
{
    return newPassEdit ? newPassEdit->text() : QString();
}

QString DevIfaceConfigDialog::passwd() const
{
    return m_pass;
}

QChar DevIfaceConfigDialog::macSeparator()
{
    return QLatin1Char(':');
}

QString DevIfaceConfigDialog::macStr(const quint8 *mac)
{
    QStringList parts;
    // Each byte is zero-padded to two lower-case digits: 0x0A, 0xFF gives "0a:ff".
    for (int i = 0; i < Config::MAC_ADDR_LEN; ++i)
        parts << QStringLiteral("%1").arg(uint(mac[i]), 2, 16, QLatin1Char('0'));
    return parts.join(macSeparator());
}
