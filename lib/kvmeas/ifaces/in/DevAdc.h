#ifndef KVMEAS_DEVADC_H
#define KVMEAS_DEVADC_H

#include <atomic>
#include <memory>
#include "../../Error.h"

namespace KvMeas {

class Device;
template <typename TypeDevice, typename TypeWord> class DeviceFrameReceiver;
class DevAdcConfig;

// ADC interface mixed into a device class: start and stop with logging,
// converted samples (interleaved, one value per enabled channel per frame)
// and per-channel status.
class DevAdc {
public:
    enum ChannelStatus {
        ChStatusOk = 0,
        ChStatusNoData = 1,
        ChStatusDisabled = 2,
        ChStatusOpen = 3,
        ChStatusShort = 4,
        ChStatusOverload = 5,
        ChStatusError = 6
    };

    DevAdc(Device *dev, int chCnt);

    virtual bool adcIsRunning() const { return m_run.load(); }
    virtual Error adcEnable() { return Error::Success(); }
    virtual Error adcDisable() { return Error::Success(); }
    virtual Error adcGetData(double *data, unsigned size, unsigned flags, unsigned tout, unsigned *recvd_size) = 0;
    virtual ChannelStatus adcGetChStatus(int ch, bool clear);

    Error adcStart();
    Error adcStop();

    const DevAdcConfig *adcConfig() const;
    int adcChNum(int idx) const;
    int adcChIdx(int ch) const;
    int adcChannelsCnt() const { return m_ch_cnt; }

protected:
    ~DevAdc();

    virtual Error protAdcStart() = 0;
    virtual Error protAdcStop() = 0;

    void adcSetChStatus(int ch, ChannelStatus status);

private:
    template <typename TypeDevice, typename TypeWord> friend class DeviceFrameReceiver;

    // The receiver thread raises statuses while the GUI thread reads them.
    std::unique_ptr<std::atomic<int>[]> m_ch_status;
    int m_ch_cnt;
    std::atomic<bool> m_run;
    Device *m_dev;
};

} // namespace KvMeas

#endif
