#include "AdcReceiver.h"

#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "ifaces/in/DevAdc.h"
#include "ifaces/in/DevAdcConfig.h"

#include <QMetaType>
#include <cmath>
#include <vector>

namespace KvMeasStudio {

namespace {
const unsigned chunkTimeMs = 100;
const unsigned readTimeoutMs = 100;
// Keeps the chunk buffer (all channels) bounded whatever frequency a
// configuration claims.
const double maxChunkPoints = 1 << 24;
} // namespace

AdcReceiver::AdcReceiver(QSharedPointer<KvMeas::Device> dev, QVector<QSharedPointer<ChannelInfo> > channels,
                         QObject *parent)
    : QThread(parent), m_channels(channels), m_adc(dev ? dev->devAdc() : nullptr), m_dev(dev),
      m_err(KvMeas::Error::Success()), m_stopReq(false)
{
    qRegisterMetaType<QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> > >(
        "QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> >");
    qRegisterMetaType<QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> > >(
        "QList<QSharedPointer<AdcReceiver::Data> >");
}

unsigned AdcReceiver::chunkPoints(double chFreq)
{
    const double dt = 1.0 / chFreq;
    double n = std::floor(chunkTimeMs / (1000.0 * dt) + 0.5);
    if (!(n >= 2))
        n = 2;
    if (n > maxChunkPoints)
        n = maxChunkPoints;
    return unsigned(n);
}

void AdcReceiver::stopRequest()
{
    m_stopReq.store(true, std::memory_order_relaxed);
}

void AdcReceiver::run()
{
    const KvMeas::DevAdcConfig *cfg = m_adc->adcConfig();
    const double dt = cfg ? 1.0 / cfg->adcChFreq() : 0;
    // The channel list was built from this configuration, which does not
    // change while the ADC runs; never index past it either way.
    const unsigned devCnt = cfg ? cfg->adcEnabledChCnt() : 0;
    const unsigned cnt = qMin<unsigned>(devCnt, unsigned(m_channels.size()));
    if (devCnt > 0 && cnt > 0) {
        const unsigned n = qMin(chunkPoints(cfg->adcChFreq()), qMax(2u, unsigned(maxChunkPoints) / devCnt));
        const unsigned s = n * devCnt;
        std::vector<double> buf(s);
        quint64 idx = 0;
        while (m_err.isSuccess() && !m_stopReq.load(std::memory_order_relaxed)) {
            unsigned got = 0;
            while (m_err.isSuccess() && !m_stopReq.load(std::memory_order_relaxed) && got != s) {
                unsigned read = 0;
                m_err = m_adc->adcGetData(buf.data() + got, s - got, 0, readTimeoutMs, &read);
                if (m_err.isSuccess())
                    got += qMin(read, s - got);
            }
            if (m_err.isSuccess() && got > 0) {
                // An incomplete last frame can only come from a stop request
                // cutting the chunk short; it is dropped.
                const unsigned k = got / devCnt;
                if (k == 0)
                    continue;
                QList<QSharedPointer<Data> > list;
                for (unsigned c = 0; c < cnt; ++c) {
                    QSharedPointer<Data> d(new Data);
                    d->ch = m_channels.at(int(c));
                    d->x_idx = idx;
                    d->dt = dt;
                    d->data.resize(int(k));
                    double *dst = d->data.data();
                    for (unsigned i = 0; i < k; ++i)
                        dst[i] = buf[size_t(devCnt) * i + c];
                    list.append(d);
                }
                idx += k;
                emit dataReceived(list);
            }
        }
    }
    // Always stop after a successful start, also after a module fault: the
    // module stream shared with the output side must learn that the ADC
    // side has ended.
    const KvMeas::Error stopErr = m_adc->adcStop();
    if (m_err.isSuccess())
        m_err = stopErr;
}

} // namespace KvMeasStudio
