/*
 * Edits the pulse signal through rows for frequency, duty cycle in percent, and pulse and pause
 * levels, which are read back into a new pulse signal.
 */
#include "DacSignalParamUiPulse.h"

#include <QDoubleSpinBox>
#include "ifaces/out/DacSignals/DacSignalPulse.h"
#include "ifaces/out/DevOutInfo.h"
#include "units/Units.h"

QString DacSignalParamUiPulse::showName() const
{
    return KvMeas::DacSignalPulse::signalName();
}

QString DacSignalParamUiPulse::typeName() const
{
    return KvMeas::DacSignalPulse::signalTypeName();
}

void DacSignalParamUiPulse::createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout)
{
    const auto sig = curSignal<KvMeas::DacSignalPulse>();
    const double min = info->outDacMinVal(ch);
    const double max = info->outDacMaxVal(ch);
    const QString unit = dacSuffix(info, ch);

    // sig.data() is null without a held pulse signal, and the frequency row then takes its
    // default.
    m_freqBox = addFreqRow(lout, tr("Frequency"), info, sig.data());
    // The signal keeps the duty cycle as a fraction and the row shows percent: 0.25 shows as 25;
    // the default is 50.
    m_dutyBox = addRow(lout, tr("Duty Cycle"), 0., 100., 3, QStringLiteral(" ") + KvMeas::Units::percentage()->name(),
                       sig ? sig->dutyCycle() * 100 : 50.);
    // The defaults put the pulse at the top of the DAC range and the pause at the bottom.
    m_pulseAmpBox = addRow(lout, tr("Pulse amplitude"), min, max, 3, unit, sig ? sig->pulseAmplitude() : max);
    m_pauseAmpBox = addRow(lout, tr("Pause amplitude"), min, max, 3, unit, sig ? sig->pauseAmplitude() : min);
}

QSharedPointer<KvMeas::DacSignal> DacSignalParamUiPulse::createSignal()
{
    // The percentage is divided by 100 to give the fraction back, so 25 becomes 0.25.
    return QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalPulse(
        m_pulseAmpBox->value(), m_pauseAmpBox->value(), m_freqBox->value(), m_dutyBox->value() / 100));
}
