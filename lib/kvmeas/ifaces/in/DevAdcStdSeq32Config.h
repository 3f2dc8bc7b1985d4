#ifndef KVMEAS_DEVADCSTDSEQ32CONFIG_H
#define KVMEAS_DEVADCSTDSEQ32CONFIG_H

#include "DevAdcConfig.h"
#include "../../Error.h"

class QSettings;

namespace KvMeas {

// ADC configuration of a sequential 32-channel ADC whose first 16 channels can
// also work as differential pairs. Kept in the settings subgroup "Adc".
class DevAdcStdSeq32Config : public DevAdcConfig {
public:
    static constexpr int adc_channels_cnt = 32;
    static constexpr int adc_diff_channels_cnt = 16;

    enum AdcChMode {
        AdcChModeComm = 0,
        AdcChModeDiff = 1,
        AdcChModeZero = 2
    };

    explicit DevAdcStdSeq32Config(const DevAdcInfo *info);
    explicit DevAdcStdSeq32Config(const DevAdcStdSeq32Config *other);

    double adcFreq() const override { return results.AdcFreq; }
    double adcChFreq() const override { return results.AdcChFreq; }
    bool adcChEnabled(int ch) const override;
    int adcChRangeNum(int ch) const override;
    // Replaces both frequencies by the ones the device can realise; an error
    // when the device cannot say.
    virtual Error adcAdjustFreq(double *adcFreq, double *chFreq) const = 0;

    AdcChMode adcChMode(int ch) const;
    bool adcUseMaxChFreq() const { return adc_params.UseMaxChFreq; }
    double adcReqFreq() const { return adc_params.FreqAdc; }
    double adcReqChFreq() const { return adc_params.FreqCh; }

    void adcSetChEnabled(int ch, bool en);
    void adcSetChMode(int ch, AdcChMode mode);
    void adcSetChRangeNum(int ch, int range);
    void adcSetFreq(double freq) { adc_params.FreqAdc = freq; }
    void adcSetChFreq(double freq) { adc_params.FreqCh = freq; }
    void adcSetUseMaxChFreq(bool use) { adc_params.UseMaxChFreq = use; }
    // The frequencies the device set when this configuration was applied.
    void adcSetRealisedFreq(double adcFreq, double chFreq)
    {
        results.AdcFreq = adcFreq;
        results.AdcChFreq = chFreq;
    }

    static bool adcChValid(int ch) { return ch >= 0 && ch < adc_channels_cnt; }

protected:
    ~DevAdcStdSeq32Config() = default;
    DevAdcStdSeq32Config(const DevAdcStdSeq32Config &) = default;

    Error protAdcLoadConfig(QSettings &set);
    Error protAdcSaveConfig(QSettings &set) const;
    Error protAdcUpdateConfig();

private:
    struct ChParams {
        bool Enabled = false;
        AdcChMode Mode = AdcChModeComm;
        int Range = 0;
    };

    struct {
        ChParams Ch[adc_channels_cnt];
        double FreqAdc = 0;
        double FreqCh = 0;
        bool UseMaxChFreq = false;
    } adc_params;

    struct {
        double AdcFreq = 0;
        double AdcChFreq = 0;
    } results;

    double freqMax() const;
};

} // namespace KvMeas

#endif
