/*
 * Declares the ADC part of a device configuration: subclasses supply the rate, the enabled
 * channels and the ranges, and the base derives the rest from them and the ADC info.
 */
#ifndef KVMEAS_DEVADCCONFIG_H
#define KVMEAS_DEVADCCONFIG_H

#include <QVector>

namespace KvMeas {

class DevAdcInfo;
class Unit;

// The ADC part of a device configuration. The list of enabled channels is
// derived data: adcUpdateConfig() rebuilds it after any change.
class DevAdcConfig {
public:
    explicit DevAdcConfig(const DevAdcInfo *info);
    // Copies the info and the channel list; a null source gives no info and an empty list.
    explicit DevAdcConfig(const DevAdcConfig *other);

    virtual double adcFreq() const = 0;
    virtual double adcChFreq() const;
    virtual double adcChTimeShift(int ch) const;
    virtual bool adcChEnabled(int ch) const = 0;
    virtual bool adcExternalStart() const { return false; }
    // Counts the cached list, so the count is stale until adcUpdateConfig() runs.
    virtual unsigned adcEnabledChCnt() const { return static_cast<unsigned>(m_ch_indexes.size()); }
    virtual int adcChRangeNum(int ch) const = 0;
    virtual double adcChRangeMaxVal(int ch) const;
    virtual double adcChRangeMinVal(int ch) const;
    virtual int adcUnitMode(int ch) const;
    virtual const Unit *adcChUnit(int ch) const;
    virtual int adcChNum(int idx) const;
    virtual int adcChIdx(int ch) const;

    const DevAdcInfo *adcInfo() const { return m_adc_info; }
    // Const so it can run from const code; the list it rebuilds is mutable.
    void adcUpdateConfig() const;
    void adcUpdateDevInfo(const DevAdcInfo *info);

protected:
    ~DevAdcConfig() = default;
    DevAdcConfig(const DevAdcConfig &) = default;
    DevAdcConfig &operator=(const DevAdcConfig &) = default;

private:
    const DevAdcInfo *m_adc_info;
    mutable QVector<int> m_ch_indexes;
};

} // namespace KvMeas

#endif
