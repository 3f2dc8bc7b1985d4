/*
 * Builds the add-address dialog. The type box is filled from the given names, and the address edit
 * gets an IPv4 validator. Every text change re-checks the edit and enables OK to match. addr() and
 * devname() read the fields after exec().
 */
#include "IpAddrAddDialog.h"
#include "ui_IpAddrAddDialog.h"

#include "Ipv4AddrValidator.h"

#include <QPushButton>

IpAddrAddDialog::IpAddrAddDialog(QStringList devlist, QWidget *parent)
    : QDialog(parent), ui(new Ui_IpAddrAddDialog), m_validator(nullptr)
{
    ui->setupUi(this);
    ui->devType->addItems(devlist);
    m_validator = new Ipv4AddrValidator(this);
    ui->ipAddrEdit->setValidator(m_validator);
    connect(ui->ipAddrEdit, SIGNAL(textChanged(QString)), this, SLOT(ipTextChanged(QString)));
    // Runs the check once by hand, because setting up the form emits no textChanged; without it OK
    // would start enabled whatever the initial text holds.
    ipTextChanged(ui->ipAddrEdit->text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

IpAddrAddDialog::~IpAddrAddDialog()
{
    delete ui;
}

QHostAddress IpAddrAddDialog::addr() const
{
    return Ipv4AddrValidator::toAddress(ui->ipAddrEdit->text());
}

QString IpAddrAddDialog::devname() const
{
    return ui->devType->currentText();
}

void IpAddrAddDialog::ipTextChanged(QString text)
{
    Q_UNUSED(text)
    const bool ok = m_validator->markEdit(ui->ipAddrEdit);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ok);
}
