/*
 * Builds the ramp signal's parameter rows and turns them back into a signal. createUi reads the
 * channel's DAC range and unit from the device info and adds a frequency row and two amplitude
 * rows, starting from the current ramp's values. createSignal reads those three boxes into a new
 * DacSignalRamp, so it must run after createUi.
 */
#include "DacSignalParamUiRamp.h"

#include <QDoubleSpinBox>
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DevOutInfo.h"

QString DacSignalParamUiRamp::showName() const
{
    return KvMeas::DacSignalRamp::signalName();
}

QString DacSignalParamUiRamp::typeName() const
{
    return KvMeas::DacSignalRamp::signalTypeName();
}

void DacSignalParamUiRamp::createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout)
{
    // A null sig means there is no current ramp to start from, and every row takes its default.
    const auto sig = curSignal<KvMeas::DacSignalRamp>();
    const double min = info->outDacMinVal(ch);
    const double max = info->outDacMaxVal(ch);
    const QString unit = dacSuffix(info, ch);

    m_freqBox = addFreqRow(lout, tr("Frequency"), info, sig.data());
    // Without a current ramp the ramp falls across the whole channel range: on a -10..10 channel
    // it goes from 10 to -10.
    m_initialAmpBox = addRow(lout, tr("Initial Amplitude"), min, max, 3, unit, sig ? sig->initAmplitude() : max);
    m_endAmpBox = addRow(lout, tr("End Amplitude"), min, max, 3, unit, sig ? sig->endAmplitude() : min);
}

QSharedPointer<KvMeas::DacSignal> DacSignalParamUiRamp::createSignal()
{
    // The constructor takes the start amplitude, then the end amplitude, then the frequency.
    return QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalRamp(
        m_initialAmpBox->value(), m_endAmpBox->value(), m_freqBox->value()));
}
