/*
 * Holds the requested settings of a 32-channel sequential ADC and the frequencies the device
 * actually realised. Setters and the load routine write the requested values in adc_params, while
 * adcFreq and adcChFreq report results. protAdcUpdateConfig clamps the requested frequencies to
 * the device maximum and passes them through the subclass's adcAdjustFreq; only a success replaces
 * results. Save and load cover only the requested values, so after a load an update is needed to
 * refresh the realised frequencies.
 */
#include "DevAdcStdSeq32Config.h"
#include "DevAdcInfo.h"

#include <QSettings>

namespace KvMeas {

namespace {
const char *const groupAdc = "Adc";
const char *const arrChannels = "Channels";
const char *const keyEnabled = "Enabled";
const char *const keyRange = "Range";
const char *const keyMode = "Mode";
const char *const keyFreqAdc = "FreqAdc";
const char *const keyFreqCh = "FreqCh";
const char *const keyUseMaxFreqCh = "UseMaxFreqCh";
} // namespace

// A new configuration samples only channel 0 at the device's maximum frequency and reports that
// maximum as realised until an update; without device info the maximum is 0.
DevAdcStdSeq32Config::DevAdcStdSeq32Config(const DevAdcInfo *info) : DevAdcConfig(info)
{
    adc_params.Ch[0].Enabled = true;
    adc_params.FreqAdc = freqMax();
    adc_params.UseMaxChFreq = true;
    results.AdcFreq = freqMax();
    results.AdcChFreq = freqMax();
}

DevAdcStdSeq32Config::DevAdcStdSeq32Config(const DevAdcStdSeq32Config *other)
    : DevAdcConfig(other), adc_params(other->adc_params), results(other->results)
{
}

double DevAdcStdSeq32Config::freqMax() const
{
    return adcInfo() ? adcInfo()->adcFreqMax() : 0;
}

bool DevAdcStdSeq32Config::adcChEnabled(int ch) const
{
    return adcChValid(ch) && adc_params.Ch[ch].Enabled;
}

int DevAdcStdSeq32Config::adcChRangeNum(int ch) const
{
    return adcChValid(ch) ? adc_params.Ch[ch].Range : 0;
}

DevAdcStdSeq32Config::AdcChMode DevAdcStdSeq32Config::adcChMode(int ch) const
{
    return adcChValid(ch) ? adc_params.Ch[ch].Mode : AdcChModeComm;
}

void DevAdcStdSeq32Config::adcSetChEnabled(int ch, bool en)
{
    if (adcChValid(ch))
        adc_params.Ch[ch].Enabled = en;
}

void DevAdcStdSeq32Config::adcSetChMode(int ch, AdcChMode mode)
{
    if (adcChValid(ch))
        adc_params.Ch[ch].Mode = mode;
}

void DevAdcStdSeq32Config::adcSetChRangeNum(int ch, int range)
{
    if (adcChValid(ch))
        adc_params.Ch[ch].Range = range;
}

Error DevAdcStdSeq32Config::protAdcUpdateConfig()
{
    const double max = freqMax();
    const double reqFreq = adc_params.FreqAdc;
    // A request outside 0 < f <= max, NaN included, is replaced by max: with a 1 MHz maximum, a
    // request of 2 MHz or of 0 becomes 1 MHz.
    double adcFreq = (reqFreq > 0 && reqFreq <= max) ? reqFreq : max;

    const double reqChFreq = adc_params.FreqCh;
    const double chCnt = adcEnabledChCnt();
    double chFreq = max;
    // The requested channel frequency is used only when the maximum is turned off and the request
    // fits the ADC frequency shared by the enabled channels: at 400 kHz with 4 channels, up to 100
    // kHz. Otherwise max is passed on.
    if (!adc_params.UseMaxChFreq && reqChFreq > 0 && reqChFreq <= adcFreq / chCnt)
        chFreq = reqChFreq;

    // Frequencies the device cannot confirm never replace the ones held.
    const Error err = adcAdjustFreq(&adcFreq, &chFreq);
    if (err.isSuccess()) {
        results.AdcFreq = adcFreq;
        results.AdcChFreq = chFreq;
    }
    return err;
}

Error DevAdcStdSeq32Config::protAdcSaveConfig(QSettings &set) const
{
    set.beginGroup(groupAdc);
    set.beginWriteArray(arrChannels, adc_channels_cnt);
    for (int ch = 0; ch < adc_channels_cnt; ++ch) {
        set.setArrayIndex(ch);
        set.setValue(keyEnabled, adc_params.Ch[ch].Enabled);
        set.setValue(keyRange, adc_params.Ch[ch].Range);
        set.setValue(keyMode, static_cast<int>(adc_params.Ch[ch].Mode));
    }
    set.endArray();
    set.setValue(keyFreqAdc, adc_params.FreqAdc);
    set.setValue(keyFreqCh, adc_params.FreqCh);
    set.setValue(keyUseMaxFreqCh, adc_params.UseMaxChFreq);
    set.endGroup();
    return Error::Success();
}

// Values from a settings file are kept only when they are valid (the checks
// are written so that NaN fails them); anything else falls back to a default.
Error DevAdcStdSeq32Config::protAdcLoadConfig(QSettings &set)
{
    // The range count reported for channel 0 bounds the stored range of every channel.
    const int rangesCnt = adcInfo() ? adcInfo()->adcRangesCnt(0) : 0;
    const double max = freqMax();

    set.beginGroup(groupAdc);
    int n = set.beginReadArray(arrChannels);
    // Array entries past the 32nd are ignored.
    const int readCnt = qMin(n, static_cast<int>(adc_channels_cnt));
    for (int ch = 0; ch < readCnt; ++ch) {
        set.setArrayIndex(ch);
        ChParams &p = adc_params.Ch[ch];
        p.Enabled = set.value(keyEnabled, false).toBool();

        bool ok = false;
        const int range = set.value(keyRange, 0).toInt(&ok);
        p.Range = (ok && range >= 0 && range < rangesCnt) ? range : 0;

        // A missing mode key defaults to differential, which is kept only on the first 16
        // channels; other channels and unknown values fall back to common mode.
        const int mode = set.value(keyMode, static_cast<int>(AdcChModeDiff)).toInt(&ok);
        if (ok && (mode == AdcChModeComm || mode == AdcChModeZero
                   || (mode == AdcChModeDiff && ch < adc_diff_channels_cnt)))
            p.Mode = static_cast<AdcChMode>(mode);
        else
            p.Mode = AdcChModeComm;
    }
    set.endArray();

    // An absent or empty array still loads one channel: channel 0, enabled, with default range and
    // mode.
    if (n <= 0) {
        adc_params.Ch[0] = ChParams();
        adc_params.Ch[0].Enabled = true;
        n = 1;
    }
    // Channels not in the file are reset rather than keeping earlier values; with more than 32
    // stored entries nothing is reset.
    for (int ch = n; ch < adc_channels_cnt; ++ch)
        adc_params.Ch[ch] = ChParams();

    bool ok = false;
    const double freqAdc = set.value(keyFreqAdc, max).toDouble(&ok);
    adc_params.FreqAdc = (ok && freqAdc > 0 && freqAdc <= max) ? freqAdc : max;

    const QVariant freqChVal = set.value(keyFreqCh);
    const double freqCh = freqChVal.toDouble(&ok);
    // The channel frequency may be 0 but not above the ADC frequency just loaded; a missing key
    // gives 0.
    adc_params.FreqCh = (freqChVal.isValid() && ok && freqCh >= 0 && freqCh <= adc_params.FreqAdc) ? freqCh : 0;

    adc_params.UseMaxChFreq = set.value(keyUseMaxFreqCh, true).toBool();
    set.endGroup();
    return Error::Success();
}

} // namespace KvMeas
