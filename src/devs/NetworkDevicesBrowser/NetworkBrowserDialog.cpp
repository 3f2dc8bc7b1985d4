/*
 * Shows the environment's shared network browser model in a table and mirrors its browse switch in
 * a check box. Toggling the box switches browsing at once. The dialog keeps no state of its own,
 * and it retranslates its form when the language changes.
 */
#include "NetworkBrowserDialog.h"
#include "ui_NetworkBrowserDialog.h"

#include "Environment.h"
#include "NetworkBrowserModel.h"

#include <QHeaderView>
#include <QSignalBlocker>

using KvMeasStudio::Environment;

NetworkBrowserDialog::NetworkBrowserDialog(QWidget *parent) : QDialog(parent), ui(new Ui_NetworkBrowserDialog)
{
    ui->setupUi(this);
    KvMeasStudio::NetworkBrowserModel *model = Environment::instance()->netBrowser();
    {
        // Showing the current switch is no request to switch.
        const QSignalBlocker blocker(ui->browseEnable);
        // Blocking the box's signals keeps the slot below from switching browsing while the box is
        // being set.
        ui->browseEnable->setChecked(model->browseIsEnabled());
    }
    ui->devicesView->setModel(model);
    // Instance names are the user's own and often longer than the column.
    ui->devicesView->horizontalHeader()->setSectionResizeMode(KvMeasStudio::NetworkBrowserModel::COLUMN_INSTANCE,
                                                              QHeaderView::ResizeToContents);
}

NetworkBrowserDialog::~NetworkBrowserDialog()
{
    delete ui;
}

void NetworkBrowserDialog::on_browseEnable_stateChanged(int state)
{
    // Any state but Checked switches browsing off, which also clears the listed records.
    Environment::instance()->netBrowser()->browseEnable(state == Qt::Checked);
}

void NetworkBrowserDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
