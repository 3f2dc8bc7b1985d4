/*
 * Edits the constant signal: one value row spanning the channel's DAC range, read back into a new
 * constant signal.
 */
#include "DacSignalParamUiConst.h"

#include <QDoubleSpinBox>
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DevOutInfo.h"

QString DacSignalParamUiConst::showName() const
{
    return KvMeas::DacSignalConst::signalName();
}

QString DacSignalParamUiConst::typeName() const
{
    return KvMeas::DacSignalConst::signalTypeName();
}

void DacSignalParamUiConst::createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout)
{
    const auto sig = curSignal<KvMeas::DacSignalConst>();
    // Starts at the held signal's amplitude, or at 0 without one, and is clamped into the range; 6
    // decimals.
    m_val = addRow(lout, tr("Value"), info->outDacMinVal(ch), info->outDacMaxVal(ch), 6, dacSuffix(info, ch),
                   sig ? sig->amplitude() : 0.);
}

QSharedPointer<KvMeas::DacSignal> DacSignalParamUiConst::createSignal()
{
    // Reads the row built by createUi, so createUi must have run before this.
    return QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalConst(m_val->value()));
}
