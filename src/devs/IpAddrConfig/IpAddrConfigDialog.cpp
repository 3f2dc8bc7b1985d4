/*
 * Shows the shared IpAddrConfig model in the address table and wires the add and remove actions to
 * it. The actions appear in the table's context menu and on the two buttons. Remove is enabled
 * only while a row is current. Each action calls the model at once, so nothing depends on how the
 * dialog is closed.
 */
#include "IpAddrConfigDialog.h"
#include "ui_IpAddrConfigDialog.h"

#include "IpAddrAddDialog.h"
#include "IpAddrConfig.h"

IpAddrConfigDialog::IpAddrConfigDialog(KvMeasStudio::IpAddrConfig *cfg, QWidget *parent)
    : QDialog(parent), ui(new Ui_IpAddrConfigDialog), m_cfg(cfg)
{
    ui->setupUi(this);
    connect(ui->actionAddIpAddr, SIGNAL(triggered()), this, SLOT(addIpAddr()));
    connect(ui->actionRemIPAddr, SIGNAL(triggered()), this, SLOT(remIpAddr()));
    ui->ipAddrTable->setModel(m_cfg);
    // With ActionsContextMenu, the actions added below form the table's context menu.
    ui->ipAddrTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui->ipAddrTable->addAction(ui->actionAddIpAddr);
    ui->ipAddrTable->addAction(ui->actionRemIPAddr);
    ui->addAddr->setDefaultAction(ui->actionAddIpAddr);
    ui->remAddr->setDefaultAction(ui->actionRemIPAddr);
    connect(ui->ipAddrTable->selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), this,
            SLOT(updateActionEn()));
    updateActionEn();
}

IpAddrConfigDialog::~IpAddrConfigDialog()
{
    delete ui;
}

void IpAddrConfigDialog::addIpAddr()
{
    IpAddrAddDialog dlg(m_cfg->supportedDevs(), this);
    // Only an accepted dialog adds an entry. The new entry is enabled, so it connects at once
    // unless connections are held.
    if (dlg.exec() == QDialog::Accepted)
        m_cfg->addRecord(dlg.devname(), dlg.addr(), true);
}

void IpAddrConfigDialog::remIpAddr()
{
    const QModelIndex cur = ui->ipAddrTable->currentIndex();
    // An invalid index means no row is current, and nothing is removed.
    if (cur.isValid())
        m_cfg->remRecord(unsigned(cur.row()));
}

void IpAddrConfigDialog::updateActionEn()
{
    ui->actionRemIPAddr->setEnabled(ui->ipAddrTable->currentIndex().isValid());
}
