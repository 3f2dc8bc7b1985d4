/*
 * Fills the dialog from the block receiver and spectrum plug-ins of the environment's registry and
 * hands the edited values back to them on OK. Each plug-in is looked up again on every use, and
 * the controls of a missing plug-in are disabled.
 */
#include "SettingsDialog.h"
#include "ui_SettingsDialog.h"

#include "Environment.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/SpectrumPlugin.h"
#include "units/Units.h"

using KvMeasStudio::AdcBlockReceivePlugin;
using KvMeasStudio::Environment;
using KvMeasStudio::ProcessPlugin;

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent), ui(new Ui_SettingsDialog)
{
    ui->setupUi(this);
    // Both times are shown in milliseconds, with the unit's name after a space.
    const QString suffix = QStringLiteral(" ") + KvMeas::Units::msec()->name();
    ui->procBlockTime->setSuffix(suffix);
    ui->procIntervaltime->setSuffix(suffix);

    // When no plug-in of the receiver's type is registered, the fields keep their form defaults
    // and cannot be edited.
    if (AdcBlockReceivePlugin *receiver = blockReceiver()) {
        ui->procBlockTime->setValue(receiver->blockTime());
        ui->procIntervaltime->setValue(receiver->blockInterval());
    } else {
        ui->procBlockTime->setEnabled(false);
        ui->procIntervaltime->setEnabled(false);
    }

    if (ProcessPlugin *spectrumPlugin = spectrum()) {
        // The box shows the effective state, so it is unchecked when a dependency is disabled,
        // even if the plug-in is switched on.
        ui->enSpectralProcessing->setChecked(spectrumPlugin->procEnabled());
    } else {
        ui->enSpectralProcessing->setChecked(false);
        ui->enSpectralProcessing->setEnabled(false);
    }
}

SettingsDialog::~SettingsDialog()
{
    delete ui;
}

void SettingsDialog::accept()
{
    // The receiver validates the values and raises the interval to the
    // block time; its settings are never written here directly.
    if (AdcBlockReceivePlugin *receiver = blockReceiver())
        receiver->setBlockTime(ui->procBlockTime->value(), ui->procIntervaltime->value());
    // procSetEnabled ignores this for a plug-in that is not optional.
    if (ProcessPlugin *spectrumPlugin = spectrum())
        spectrumPlugin->procSetEnabled(ui->enSpectralProcessing->isChecked());
    QDialog::accept();
}

AdcBlockReceivePlugin *SettingsDialog::blockReceiver()
{
    return qobject_cast<AdcBlockReceivePlugin *>(
        Environment::instance()->plugin(AdcBlockReceivePlugin::typePluginName()));
}

ProcessPlugin *SettingsDialog::spectrum()
{
    return Environment::instance()->plugin(KvMeasStudio::SpectrumPlugin::typePluginName());
}
