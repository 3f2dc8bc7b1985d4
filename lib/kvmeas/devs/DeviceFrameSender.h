#ifndef KVMEAS_DEVICEFRAMESENDER_H
#define KVMEAS_DEVICEFRAMESENDER_H

#include <QCoreApplication>
#include <algorithm>
#include <vector>
#include "../Error.h"
#include "../StdErrors.h"
#include "../log/Log.h"
#include "Device.h"

namespace KvMeas {

// Sends words to a device a whole frame at a time: the unsent rest of a
// partly sent frame is kept and goes out first on the next call.
// TypeDevice is a Device with rawWordsSend().
template <typename TypeDevice, typename TypeWord>
class DeviceFrameSender {
public:
    explicit DeviceFrameSender(TypeDevice *dev) : m_dev(dev), m_last_wrds(1) {}

    // 0 means no frame in progress: no new words can be put until it is set again.
    // The kept-words buffer only grows: the stream thread sets a frame of a
    // whole block before every block it sends.
    void setFrameSize(int size)
    {
        m_frame_size = size > 0 ? static_cast<quint32>(size) : 0;
        if (m_last_wrds.size() < m_frame_size)
            m_last_wrds.resize(m_frame_size);
        m_last_wrds_cnt = 0;
    }
    unsigned frameSize() const { return m_frame_size; }
    unsigned unsentWordsCnt() const { return m_last_wrds_cnt; }

    // *put_size gets the number of the given words taken over, a whole number
    // of frames. A non-empty block of which nothing was taken is reported as busy.
    Error putFrames(const TypeWord *frame, int size, unsigned tout, unsigned *put_size = nullptr)
    {
        Error err;
        unsigned taken = 0;

        if (m_last_wrds_cnt > 0) {
            unsigned sent = 0;
            err = m_dev->rawWordsSend(m_last_wrds.data(), m_last_wrds_cnt, tout, &sent);
            if (err.isSuccess()) {
                sent = std::min(sent, m_last_wrds_cnt);
                std::copy(m_last_wrds.begin() + sent, m_last_wrds.begin() + m_last_wrds_cnt, m_last_wrds.begin());
                m_last_wrds_cnt -= sent;
            }
        }

        if (err.isSuccess() && m_last_wrds_cnt == 0 && size > 0) {
            if (m_frame_size == 0 || !frame) {
                err = StdErrors::InvalidParameter();
            } else {
                unsigned sent = 0;
                const unsigned usize = static_cast<unsigned>(size);
                err = m_dev->rawWordsSend(frame, usize, tout, &sent);
                if (err.isSuccess()) {
                    sent = std::min(sent, usize);
                    const unsigned tail = sent % m_frame_size;
                    if (tail != 0) {
                        // Keep the rest of the started frame, never reading past the given words.
                        const unsigned rest = std::min(m_frame_size - tail, usize - sent);
                        std::copy(frame + sent, frame + sent + rest, m_last_wrds.begin());
                        m_last_wrds_cnt = rest;
                        taken = sent + rest;
                    } else {
                        taken = sent;
                    }
                }
            }
        }

        if (put_size)
            *put_size = taken;

        if (err.isSuccess() && size > 0 && taken == 0)
            return StdErrors::SendBusy();
        if (!err.isSuccess())
            Log::instance()->error(QCoreApplication::translate("KvMeas::Device", "Data send error"), err, m_dev);
        return err;
    }

    Error flushData(unsigned tout) { return putFrames(nullptr, 0, tout, nullptr); }

private:
    TypeDevice *m_dev;
    std::vector<TypeWord> m_last_wrds;
    quint32 m_last_wrds_cnt = 0;
    quint32 m_frame_size = 1;
};

} // namespace KvMeas

#endif
