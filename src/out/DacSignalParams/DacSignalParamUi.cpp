/*
 * Gives the signal editors what they share: the signal to show, and helpers that append labelled
 * number rows to the dialog's form.
 */
#include "DacSignalParamUi.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include "ifaces/out/DevOutInfo.h"
#include "units/Units.h"

void DacSignalParamUi::setSignal(QSharedPointer<KvMeas::DacSignal> sig)
{
    // Only stored here; a concrete editor's createUi reads it when it builds its rows.
    m_curSignal = sig;
}

QDoubleSpinBox *DacSignalParamUi::addRow(QFormLayout *lout, const QString &label, double min, double max,
                                         int decimals, const QString &suffix, double value)
{
    auto *box = new QDoubleSpinBox;
    // Decimals first: the box rounds its range and value to them.
    box->setDecimals(decimals);
    box->setRange(min, max);
    box->setSuffix(suffix);
    box->setValue(value);
    lout->addRow(label, box);
    return box;
}

QDoubleSpinBox *DacSignalParamUi::addFreqRow(QFormLayout *lout, const QString &label, const KvMeas::DevOutInfo *info,
                                             const KvMeas::DacSignal *sig)
{
    // For example, with a highest generation frequency of 1000 Hz and no signal, the row admits
    // 0.001 to 1000 and starts at 100 Hz.
    const double max = info->outSyncGenFreqMax();
    return addRow(lout, label, freqMin, max, 3, QStringLiteral(" ") + KvMeas::Units::Hz()->name(),
                  sig ? sig->signalFreq() : max / 10);
}

QString DacSignalParamUi::dacSuffix(const KvMeas::DevOutInfo *info, int ch)
{
    // The unit is looked up per channel, so two channels of one device may differ.
    return QStringLiteral(" ") + info->outDacUnit(ch)->name();
}
