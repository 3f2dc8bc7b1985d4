/*
 * Builds a channel's fixed description from its device's current ADC configuration, gives it a
 * display name made unique by the device, and tracks whether it is shown.
 */
#include "ChannelInfo.h"

#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "ifaces/in/DevAdcConfig.h"

namespace KvMeasStudio {

ChannelInfo::ChannelInfo(int num, QSharedPointer<KvMeas::Device> dev, int dev_ch_idx, QString name, QColor color)
    : m_ch_num(num), m_dev_ch_idx(dev_ch_idx), m_dev(dev), m_name(name), m_color(color), m_timeShift(0),
      m_rangeMaxVal(0), m_freq(0), m_visible(true)
{
    // Without a device, configuration or ADC configuration, the time shift, range and frequency
    // keep their zeros, which mean unknown.
    const KvMeas::DeviceConfig *cfg = m_dev ? m_dev->currentConfig() : nullptr;
    const KvMeas::DevAdcConfig *adcCfg = cfg ? cfg->adcConfig() : nullptr;
    if (!adcCfg)
        return;
    // The channel's index among the enabled channels maps to the module's channel number; the
    // range is read only when that number is not negative.
    const int adcCh = adcCfg->adcChNum(m_dev_ch_idx);
    m_timeShift = adcCfg->adcChTimeShift(adcCh);
    // One frequency for all channels of the configuration.
    m_freq = adcCfg->adcChFreq();
    if (adcCh >= 0)
        m_rangeMaxVal = adcCfg->adcChRangeMaxVal(adcCh);
}

QString ChannelInfo::uniqueName() const
{
    // The device string comes first, so equal names on two devices differ; without a device the
    // result starts with the separator.
    return (m_dev ? m_dev->devStr() : QString()) + QStringLiteral(" - ") + m_name;
}

void ChannelInfo::setVisible(bool visible)
{
    // Only a real change notifies listeners.
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibilityChanged(visible);
}

} // namespace KvMeasStudio
