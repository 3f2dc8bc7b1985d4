/*
 * Holds one module's measurement settings in a single nested m_params record. The record covers
 * per-channel ADC averaging, the frequency and start synchronisation modes, the internal and
 * external reference, ADC-level synchronisation on one channel, input pullups, the sync output
 * generator frequency, the asynchronous digital output and DSP firmware loading. The object is
 * itself its ADC and synchronous-output configuration, so adcConfig() and outSyncConfig() lead
 * back to it. Inline accessors read and write m_params fields directly, while loading, saving and
 * updating go through the protected prot* overrides.
 */
#ifndef KVMEAS_M730CONFIG_H
#define KVMEAS_M730CONFIG_H

#include <QCoreApplication>
#include <QString>
#include "devs/DeviceConfig.h"
#include "ifaces/in/DevAdcStdSeq32Config.h"
#include "ifaces/out/DevOutSyncConfig.h"
#include "m730ModuleApi.h"

namespace KvMeas {

// Configuration of one family module: the ADC channel table, the output
// configuration and the family's own synchronisation, reference, input and
// firmware settings.
class m730Config : public DeviceConfig, public DevAdcStdSeq32Config, public DevOutSyncConfig {
    // Gives the class tr() for translated texts without making it a QObject.
    Q_DECLARE_TR_FUNCTIONS(KvMeas::m730Config)
public:
    static constexpr int adc_avg_max = 128;
    // Highest external reference frequency the modules accept.
    static constexpr double ext_ref_freq_max = 2000000.;
    static constexpr double ext_ref_freq_default = 1500000.;

    m730Config();
    explicit m730Config(const m730Config *cfg);
    ~m730Config() override = default;

    static QString typeConfigName();

    using DeviceConfig::adcConfig;
    using DeviceConfig::outSyncConfig;
    // Both return this: the object itself implements the ADC and sync-output configuration
    // interfaces, so there is no separate sub-object.
    const DevAdcConfig *adcConfig() const override { return this; }
    const DevOutSyncConfig *outSyncConfig() const override { return this; }
    QString configDevTypeName() const override;
    DeviceConfig *clone() const override;

    bool adcExternalStart() const override;
    double outSyncGenFreq() const override;
    Error adcAdjustFreq(double *adcFreq, double *adcChFreq) const override;

    int adcChAvg(int ch) const;
    // The inline getters below return the stored m_params value unchanged, with no conversion or
    // check.
    t_m730_sync_mode freqMode() const { return m_params.Sync.FreqMode; }
    t_m730_sync_mode startMode() const { return m_params.Sync.StartMode; }
    t_m730_ref_freq refFreqInternal() const;
    double refFreqExternal() const { return m_params.Sync.RefFreqExternal; }
    int adcSyncChannel() const { return m_params.Sync.AdcSyncChannel; }
    int adcSyncChannelMode() const { return m_params.Sync.AdcSyncChannelMode; }
    int adcSyncChannelRange() const { return m_params.Sync.AdcSyncChannelRange; }
    double adcSyncValue() const { return m_params.Sync.AdcSyncValue; }
    unsigned pullups() const { return m_params.Pullups; }
    bool bfIsEnabled() const { return m_params.Blackfin.Enabled; }
    QString bfFirmwareFilename() const { return m_params.Blackfin.FileName; }
    bool doutAsyncEnabled() const { return m_params.Out.doutAsyncEn; }
    unsigned doutAsyncValue() const { return m_params.Out.doutAsyncVal; }
    // The reference in use: the external one in any synchronised frequency mode.
    double refFreq() const;

    void adcSetChAvg(int ch, int avg);
    // The inline setters store the value as given, with no range check; setAdcSyncValue,
    // setRefFreqInternal, setRefFreqExternal and adcSetChAvg are not inline.
    void setFreqMode(t_m730_sync_mode mode) { m_params.Sync.FreqMode = mode; }
    void setStartMode(t_m730_sync_mode mode) { m_params.Sync.StartMode = mode; }
    void setAdcSyncValue(int ch, int mode, int range, double val);
    void setRefFreqInternal(t_m730_ref_freq val);
    void setRefFreqExternal(double val);
    void setOutSyncGenFreq(double val) { m_params.Out.Freq = val; }
    void setPullups(unsigned val) { m_params.Pullups = val; }
    void setBfEnalbed(bool en) { m_params.Blackfin.Enabled = en; }
    void setBfFirmwareFilename(const QString &name) { m_params.Blackfin.FileName = name; }
    void setDoutAsyncEnabled(bool en) { m_params.Out.doutAsyncEn = en; }
    void setDoutAsyncValue(unsigned val) { m_params.Out.doutAsyncVal = val; }

protected:
    Error protLoadConfig(QSettings &set) override;
    Error protSaveConfig(QSettings &set) const override;
    Error protUpdateConfig() override;

private:
    bool adcTypeHasR36Ref() const;

    // The settings behind every accessor above. Adc.Ch holds one averaging entry per ADC channel
    // index.
    struct {
        struct {
            struct {
                int Avg;
            } Ch[adc_channels_cnt];
        } Adc;
        // AdcSyncChannel, AdcSyncChannelMode, AdcSyncChannelRange and AdcSyncValue are set
        // together by setAdcSyncValue and read back one by one.
        struct {
            t_m730_sync_mode FreqMode;
            t_m730_sync_mode StartMode;
            t_m730_ref_freq RefFreqInternal;
            double RefFreqExternal;
            int AdcSyncChannel;
            int AdcSyncChannelMode;
            int AdcSyncChannelRange;
            double AdcSyncValue;
        } Sync;
        quint32 Pullups;
        struct {
            double Freq;
            bool doutAsyncEn;
            quint32 doutAsyncVal;
        } Out;
        struct {
            bool Enabled;
            QString FileName;
        } Blackfin;
    } m_params;

    struct {
        double OutFreq;
    } m_results;
};

} // namespace KvMeas

#endif
