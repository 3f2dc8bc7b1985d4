#ifndef KVMEAS_DEVICEFRAMERECEIVER_H
#define KVMEAS_DEVICEFRAMERECEIVER_H

#include <QCoreApplication>
#include <cstring>
#include <vector>
#include "../Error.h"
#include "../StdErrors.h"
#include "../ifaces/in/DevAdc.h"
#include "../ifaces/in/DevAdcConfig.h"
#include "../ifaces/in/DevAdcInfo.h"
#include "../log/Log.h"
#include "Device.h"
#include "DeviceConfig.h"
#include "DeviceTypeInfo.h"

namespace KvMeas {

// Hands out a device's raw word stream in whole frames only. Words of an
// incomplete frame are held back and come first in the next call.
// TypeDevice is a Device and a DevAdc with rawWordsReceive().
template <typename TypeDevice, typename TypeWord>
class DeviceFrameReceiver {
public:
    explicit DeviceFrameReceiver(TypeDevice *dev) : m_dev(dev) {}

    void setFrameSize(int size)
    {
        m_frame_size = size < 1 ? 1 : size;
        m_last_wrds_cnt = 0;
        m_last_wrds_offs = 0;
    }
    int frameSize() const { return m_frame_size; }
    int keptWordsCnt() const { return m_last_wrds_cnt; }

    // *frame points into the receiver's buffer and stays valid until the next call.
    Error getFrames(int size, unsigned tout, TypeWord **frame, unsigned *recvd_size)
    {
        if (recvd_size)
            *recvd_size = 0;
        if (size < m_frame_size) {
            const Error err = StdErrors::InvalidParameter();
            Log::instance()->error(QCoreApplication::translate("KvMeas::Device", "Data receive error"), err, m_dev);
            return err;
        }

        if (m_last_wrds.size() < static_cast<size_t>(size))
            m_last_wrds.resize(size);
        if (m_last_wrds_cnt > 0 && m_last_wrds_offs != 0) {
            std::memmove(m_last_wrds.data(), m_last_wrds.data() + m_last_wrds_offs,
                         sizeof(TypeWord) * m_last_wrds_cnt);
        }
        // The kept words are at the front now, whatever the read below does.
        m_last_wrds_offs = 0;

        const unsigned want = static_cast<unsigned>(size - m_last_wrds_cnt);
        unsigned recvd = 0;
        const Error err = m_dev->rawWordsReceive(m_last_wrds.data() + m_last_wrds_cnt, want, tout, &recvd);
        if (!err.isSuccess()) {
            Log::instance()->error(QCoreApplication::translate("KvMeas::Device", "Data receive error"), err, m_dev);
            return err;
        }
        if (recvd > want)
            recvd = want;

        const int total = m_last_wrds_cnt + static_cast<int>(recvd);
        const int tail = total % m_frame_size;
        const int whole = total - tail;
        if (recvd_size)
            *recvd_size = static_cast<unsigned>(whole);
        if (whole != 0)
            markChannelsOk();
        if (frame)
            *frame = m_last_wrds.data();
        m_last_wrds_cnt = tail;
        m_last_wrds_offs = whole;
        return err;
    }

private:
    void markChannelsOk()
    {
        const DeviceTypeInfo *type = m_dev->devTypeInfo();
        const DevAdcInfo *info = type ? type->adc() : nullptr;
        const DevAdcConfig *cfg = m_dev->adcConfig();
        if (!info || !cfg)
            return;
        const int cnt = info->adcChannelsCnt();
        for (int ch = 0; ch < cnt; ++ch) {
            if (cfg->adcChEnabled(ch))
                m_dev->adcSetChStatus(ch, DevAdc::ChStatusOk);
        }
    }

    TypeDevice *m_dev;
    std::vector<TypeWord> m_last_wrds;
    qint32 m_last_wrds_cnt = 0;
    qint32 m_frame_size = 1;
    qint32 m_last_wrds_offs = 0;
};

} // namespace KvMeas

#endif
