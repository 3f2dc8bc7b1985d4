#include "NetworkBrowserDialog.h"
#include "ui_NetworkBrowserDialog.h"

#include "Environment.h"
#include "NetworkBrowserModel.h"

#include <QSignalBlocker>

using KvMeasStudio::Environment;

NetworkBrowserDialog::NetworkBrowserDialog(QWidget *parent) : QDialog(parent), ui(new Ui_NetworkBrowserDialog)
{
    ui->setupUi(this);
    KvMeasStudio::NetworkBrowserModel *model = Environment::instance()->netBrowser();
    {
        // Showing the current switch is no request to switch.
        const QSignalBlocker blocker(ui->browseEnable);
        ui->browseEnable->setChecked(model->browseIsEnabled());
    }
    ui->devicesView->setModel(model);
}

NetworkBrowserDialog::~NetworkBrowserDialog()
{
    delete ui;
}

void NetworkBrowserDialog::on_browseEnable_stateChanged(int state)
{
    Environment::instance()->netBrowser()->browseEnable(state == Qt::Checked);
}

void NetworkBrowserDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
