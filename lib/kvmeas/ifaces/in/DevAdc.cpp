/*
 * ADC start, stop and channel status shared by devices. Statuses live in an atomic array sized at
 * construction. adcStart() resets them from the current configuration before enabling and starting
 * the device, and adcStop() disables and stops it; both log the outcome. The receiver sets
 * statuses, and readers fetch and optionally clear them.
 */
#include "DevAdc.h"
#include "DevAdcConfig.h"
#include "../../devs/Device.h"
#include "../../devs/DeviceConfig.h"
#include "../../log/Log.h"

#include <QCoreApplication>

namespace KvMeas {

// A zero or negative count gives no channels, and every channel index is then rejected.
DevAdc::DevAdc(Device *dev, int chCnt)
    : m_ch_status(new std::atomic<int>[chCnt > 0 ? chCnt : 0]), m_ch_cnt(chCnt > 0 ? chCnt : 0), m_run(false),
      m_dev(dev)
{
    for (int ch = 0; ch < m_ch_cnt; ++ch)
        m_ch_status[ch].store(ChStatusOk);
}

DevAdc::~DevAdc() = default;

const DevAdcConfig *DevAdc::adcConfig() const
{
    const DeviceConfig *cfg = m_dev ? m_dev->currentConfig() : nullptr;
    return cfg ? cfg->adcConfig() : nullptr;
}

int DevAdc::adcChNum(int idx) const
{
    const DevAdcConfig *cfg = adcConfig();
    return cfg ? cfg->adcChNum(idx) : -1;
}

int DevAdc::adcChIdx(int ch) const
{
    const DevAdcConfig *cfg = adcConfig();
    return cfg ? cfg->adcChIdx(ch) : -1;
}

Error DevAdc::adcStart()
{
    Error err;
    const DevAdcConfig *cfg = adcConfig();
    // Reset before the device starts, so no status from the last run survives; without a
    // configuration every channel reads as disabled.
    for (int ch = 0; ch < m_ch_cnt; ++ch)
        m_ch_status[ch].store((cfg && cfg->adcChEnabled(ch)) ? ChStatusNoData : ChStatusDisabled);

    err = adcEnable();
    if (err.isSuccess())
        err = protAdcStart();

    if (err.isSuccess()) {
        m_run.store(true);
        Log::instance()->detail(QCoreApplication::translate("KvMeas::Device", "Data acquisition started successfully"),
                                m_dev);
    } else {
        Log::instance()->error(QCoreApplication::translate("KvMeas::Device", "Data acquisition start error"), err,
                               m_dev);
    }
    return err;
}

Error DevAdc::adcStop()
{
    // Both steps run even when the first fails, and the disable error is reported in preference.
    const Error disErr = adcDisable();
    const Error stopErr = protAdcStop();
    const Error err = !disErr.isSuccess() ? disErr : stopErr;

    if (err.isSuccess()) {
        // On any failure the ADC still counts as running.
        m_run.store(false);
        Log::instance()->detail(QCoreApplication::translate("KvMeas::Device", "Data acquisition stoped successfully"),
                                m_dev);
    } else {
        Log::instance()->error(QCoreApplication::translate("KvMeas::Device", "Data acquisition stop error"), err,
                               m_dev);
    }
    return err;
}

DevAdc::ChannelStatus DevAdc::adcGetChStatus(int ch, bool clear)
{
    if (ch < 0 || ch >= m_ch_cnt)
        return ChStatusError;
    const ChannelStatus st = static_cast<ChannelStatus>(m_ch_status[ch].load());
    // Clearing returns the channel to NoData but leaves a disabled channel disabled.
    if (clear && st != ChStatusDisabled)
        m_ch_status[ch].store(ChStatusNoData);
    return st;
}

void DevAdc::adcSetChStatus(int ch, ChannelStatus status)
{
    if (ch < 0 || ch >= m_ch_cnt)
        return;
    // An Ok report never hides an error or a disabled channel; an error always shows.
    if (m_ch_status[ch].load() == ChStatusNoData || status != ChStatusOk)
        m_ch_status[ch].store(status);
}

} // namespace KvMeas
