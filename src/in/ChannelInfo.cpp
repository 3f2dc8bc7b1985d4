#include "ChannelInfo.h"

#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "ifaces/in/DevAdcConfig.h"

namespace KvMeasStudio {

ChannelInfo::ChannelInfo(int num, QSharedPointer<KvMeas::Device> dev, int dev_ch_idx, QString name, QColor color)
    : m_ch_num(num), m_dev_ch_idx(dev_ch_idx), m_dev(dev), m_name(name), m_color(color), m_visible(true)
{
}

QString ChannelInfo::uniqueName() const
{
    return (m_dev ? m_dev->devStr() : QString()) + QStringLiteral(" - ") + m_name;
}

double ChannelInfo::timeShift() const
{
    if (!m_dev || !m_dev->currentConfig())
        return 0;
    const KvMeas::DevAdcConfig *adcCfg = m_dev->currentConfig()->adcConfig();
    if (!adcCfg)
        return 0;
    return adcCfg->adcChTimeShift(adcCfg->adcChNum(m_dev_ch_idx));
}

void ChannelInfo::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibilityChanged(visible);
}

} // namespace KvMeasStudio
