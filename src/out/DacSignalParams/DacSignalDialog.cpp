/*
 * Lets the user edit one DAC channel's signal, and its preset where the device supports presets.
 * There is one editor per signal kind, listed in the type box. Switching the kind frees the old
 * editor's rows, which come after the form's fixed rows, and builds the new editor's rows.
 * accept() turns the current editor's rows into a new signal and writes the signal and the preset
 * into the configuration.
 */
#include "DacSignalDialog.h"
#include "ui_DacSignalDialog.h"

#include "DacSignalParamUiConst.h"
#include "DacSignalParamUiPulse.h"
#include "DacSignalParamUiRamp.h"
#include "DacSignalParamUiSin.h"
#include "ifaces/out/DevOutInfo.h"
#include "ifaces/out/DevOutSyncConfig.h"
#include "units/Unit.h"

using DacPreset = KvMeas::DevOutSyncConfig::DacPreset;

DacSignalDialog::DacSignalDialog(QWidget *parent, const KvMeas::DevOutInfo *info, KvMeas::DevOutSyncConfig *cfg,
                                 int ch)
    : QDialog(parent), ui(new Ui::DacSignalDialog), m_cfg(cfg), m_info(info), m_ch(ch)
{
    ui->setupUi(this);
    // The configured signal, possibly null; it only seeds the editor of its own kind.
    m_curSignal = m_cfg->outSyncDacSignal(m_ch);

    m_sigUi << new DacSignalParamUiConst << new DacSignalParamUiSin << new DacSignalParamUiPulse
            << new DacSignalParamUiRamp;
    // The rows present before any editor adds its own; every row from this count on belongs to the
    // current editor.
    m_const_item_cnt = ui->paramsLout->rowCount();

    // Stays 0, the first kind, when there is no signal or no editor matches its type.
    int curIdx = 0;
    for (DacSignalParamUi *sigUi : qAsConst(m_sigUi)) {
        if (m_curSignal && m_curSignal->typeName() == sigUi->typeName()) {
            sigUi->setSignal(m_curSignal);
            // The item count before this addItem is the new item's index.
            curIdx = ui->signalTypeBox->count();
        }
        ui->signalTypeBox->addItem(sigUi->showName(), sigUi->typeName());
    }
    ui->signalTypeBox->setCurrentIndex(curIdx);
    // Called directly because the connection is made only afterwards, so setting the index above
    // reached no slot.
    setUiByIdx(curIdx);
    connect(ui->signalTypeBox, SIGNAL(currentIndexChanged(int)), this, SLOT(setUiByIdx(int)));

    if (m_info->outSyncPresetSupport()) {
        ui->presetType->addItem(tr("First signal point"), int(DacPreset::TypeFirstPoint));
        ui->presetType->addItem(tr("Specified value"), int(DacPreset::TypeSpecValue));
        ui->presetType->addItem(tr("Don't change"), int(DacPreset::TypeDontChange));

        const DacPreset preset = m_cfg->outSyncDacPreset(m_ch);
        // findData gives -1 for a stored type that is not listed; qMax then falls back to the
        // first entry.
        ui->presetType->setCurrentIndex(qMax(0, ui->presetType->findData(int(preset.type))));
        // The range is set before the value, so a stored value outside the channel's DAC range
        // shows clamped.
        ui->presetValue->setRange(m_info->outDacMinVal(m_ch), m_info->outDacMaxVal(m_ch));
        ui->presetValue->setSuffix(QStringLiteral(" ") + m_info->outDacUnit(m_ch)->name());
        ui->presetValue->setValue(preset.value);

        updatePresetValState();
        connect(ui->presetType, SIGNAL(currentIndexChanged(int)), this, SLOT(updatePresetValState()));
    } else {
        ui->presetGroup->hide();
    }
}

DacSignalDialog::~DacSignalDialog()
{
    qDeleteAll(m_sigUi);
    delete ui;
}

void DacSignalDialog::setUiByIdx(int idx)
{
    if (m_curSigUi) {
        m_curSigUi->freeUi();
        // Rows are removed from the last one down, so the row numbers still to be removed stay
        // valid.
        for (int row = ui->paramsLout->rowCount() - 1; row >= m_const_item_cnt; --row)
            removeRow(row);
        m_curSigUi = nullptr;
    }

    // idx is -1 when the box is empty; then no editor is current.
    if (idx >= 0) {
        const QString typeName = ui->signalTypeBox->itemData(idx).toString();
        for (DacSignalParamUi *sigUi : qAsConst(m_sigUi)) {
            if (sigUi->typeName() == typeName) {
                m_curSigUi = sigUi;
                m_curSigUi->createUi(m_info, m_ch, ui->paramsLout);
                break;
            }
        }
    }
}

void DacSignalDialog::removeRow(int row)
{
    // Deletes the row's widgets and the row itself, so the next editor's rows
    // follow the form's own rows directly.
    ui->paramsLout->removeRow(row);
}

void DacSignalDialog::updatePresetValState()
{
    // The value box is enabled only for the specified-value preset.
    ui->presetValue->setEnabled(ui->presetType->currentData().toInt() == int(DacPreset::TypeSpecValue));
}

QSharedPointer<KvMeas::DacSignal> DacSignalDialog::getSignal() const
{
    // Null when no editor is current.
    return m_curSigUi ? m_curSigUi->createSignal() : QSharedPointer<KvMeas::DacSignal>();
}

void DacSignalDialog::accept()
{
    // The stored signal is a new object made from the rows, not the signal the dialog started
    // with.
    m_cfg->outSyncDacSetSignal(m_ch, getSignal());
    // Without preset support the stored preset is left as it was.
    if (m_info->outSyncPresetSupport()) {
        DacPreset preset;
        preset.type = static_cast<DacPreset::Type>(ui->presetType->currentData().toInt());
        preset.value = ui->presetValue->value();
        m_cfg->outSyncDacSetPreset(m_ch, preset);
    }
    QDialog::accept();
}
