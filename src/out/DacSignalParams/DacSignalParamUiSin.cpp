/*
 * Builds the sine signal's parameter rows and turns them back into a signal. The amplitude, offset
 * and phase rows are bounded by the channel's DAC range. The phase is stored in radians but edited
 * in degrees, so it is converted on the way into the form and again on the way out.
 */
#include "DacSignalParamUiSin.h"

#include <QDoubleSpinBox>
#include <cmath>
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DevOutInfo.h"
#include "units/Units.h"

namespace {

const double pi = 3.141592653589793;

// A phase in degrees within the row's 0..360; a sine's phase read from a
// file may lie outside, and clamping it would change the signal.
double phaseDegrees(double rad)
{
    // fmod keeps the sign of its argument. For -pi/2 it gives -90, and the next line shifts that
    // to 270. For 7pi/2, which is 630 degrees, it gives 270 directly.
    const double deg = std::fmod(rad * 180 / pi, 360.);
    return deg < 0 ? deg + 360. : deg;
}

} // namespace

QString DacSignalParamUiSin::showName() const
{
    return KvMeas::DacSignalSin::signalName();
}

QString DacSignalParamUiSin::typeName() const
{
    return KvMeas::DacSignalSin::signalTypeName();
}

void DacSignalParamUiSin::createUi(const KvMeas::DevOutInfo *info, int ch, QFormLayout *lout)
{
    const auto sig = curSignal<KvMeas::DacSignalSin>();
    const double min = info->outDacMinVal(ch);
    const double max = info->outDacMaxVal(ch);
    const QString unit = dacSuffix(info, ch);
    // Half the channel span: a -10..10 channel allows amplitudes from 0 to 10.
    const double ampMax = (max - min) / 2;

    m_freqBox = addFreqRow(lout, tr("Frequency"), info, sig.data());
    m_ampBox = addRow(lout, tr("Amplitude"), 0., ampMax, 6, unit, sig ? sig->amplitude() : ampMax);
    // Without a current sine, the offset defaults to the centre of the range, 0 on a -10..10
    // channel, so the default amplitude fills the range exactly.
    m_offsBox = addRow(lout, tr("Offset"), min, max, 6, unit, sig ? sig->offset() : (min + max) / 2);
    m_phaBox = addRow(lout, tr("Phase"), 0., 360., 2, KvMeas::Units::degree()->name(),
                      sig ? phaseDegrees(sig->phase()) : 0.);
}

QSharedPointer<KvMeas::DacSignal> DacSignalParamUiSin::createSignal()
{
    // The phase box's degrees go back to radians: 270 becomes 3pi/2.
    return QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalSin(
        m_ampBox->value(), m_offsBox->value(), m_freqBox->value(), m_phaBox->value() * pi / 180, false));
}
