/*
 * Shared logic of ADC configurations. Rates and time shifts are derived from the device's ADC
 * type, range limits and units are delegated to the ADC info, and the enabled-channel index list
 * maps frame positions to channel numbers.
 */
#include "DevAdcConfig.h"
#include "DevAdcInfo.h"
#include "../../units/Units.h"

namespace KvMeas {

DevAdcConfig::DevAdcConfig(const DevAdcInfo *info) : m_adc_info(info)
{
}

DevAdcConfig::DevAdcConfig(const DevAdcConfig *other)
    : m_adc_info(other ? other->m_adc_info : nullptr), m_ch_indexes(other ? other->m_ch_indexes : QVector<int>())
{
}

double DevAdcConfig::adcChFreq() const
{
    const unsigned cnt = adcEnabledChCnt();
    // A sequential ADC shares its rate among the enabled channels: 1000000 with 4 enabled gives
    // 250000 each, and zero enabled leaves the full rate.
    if (m_adc_info && m_adc_info->adcType() == DevAdcInfo::AdcTypeSequential && cnt > 0)
        return adcFreq() / cnt;
    return adcFreq();
}

double DevAdcConfig::adcChTimeShift(int ch) const
{
    if (!m_adc_info || m_adc_info->adcType() != DevAdcInfo::AdcTypeSequential)
        return 0;
    const int idx = adcChIdx(ch);
    const double freq = adcFreq();
    // A channel that takes no part in the frame, or no frequency yet, has no delay.
    if (idx < 0 || !(freq > 0))
        return 0;
    // The position in the frame over the ADC rate: the channel at index 2 with a rate of 1000000
    // gives 2e-6.
    return idx / freq;
}

double DevAdcConfig::adcChRangeMaxVal(int ch) const
{
    return m_adc_info ? m_adc_info->adcRangeMaxVal(adcChRangeNum(ch), adcUnitMode(ch)) : 0;
}

double DevAdcConfig::adcChRangeMinVal(int ch) const
{
    return m_adc_info ? m_adc_info->adcRangeMinVal(adcChRangeNum(ch), adcUnitMode(ch)) : 0;
}

int DevAdcConfig::adcUnitMode(int ch) const
{
    Q_UNUSED(ch)
    return 0;
}

const Unit *DevAdcConfig::adcChUnit(int ch) const
{
    // Volts when no ADC info is set.
    return m_adc_info ? m_adc_info->adcChUnit(ch, adcUnitMode(ch)) : Units::V();
}

int DevAdcConfig::adcChNum(int idx) const
{
    return (idx >= 0 && idx < m_ch_indexes.size()) ? m_ch_indexes.at(idx) : -1;
}

int DevAdcConfig::adcChIdx(int ch) const
{
    // -1 for a disabled or unknown channel.
    return m_ch_indexes.indexOf(ch);
}

void DevAdcConfig::adcUpdateConfig() const
{
    // Keeps ascending channel order, so index i is the i-th enabled channel.
    m_ch_indexes.clear();
    const int cnt = m_adc_info ? m_adc_info->adcChannelsCnt() : 0;
    for (int ch = 0; ch < cnt; ++ch) {
        if (adcChEnabled(ch))
            m_ch_indexes.append(ch);
    }
}

void DevAdcConfig::adcUpdateDevInfo(const DevAdcInfo *info)
{
    m_adc_info = info;
    adcUpdateConfig();
}

} // namespace KvMeas
