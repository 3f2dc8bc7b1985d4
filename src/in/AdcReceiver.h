#ifndef KVMEASSTUDIO_ADCRECEIVER_H
#define KVMEASSTUDIO_ADCRECEIVER_H

#include <QList>
#include <QSharedPointer>
#include <QThread>
#include <QVector>
#include <atomic>

#include "Error.h"
#include "in/ChannelInfo.h"

namespace KvMeas {
class DevAdc;
class Device;
} // namespace KvMeas

namespace KvMeasStudio {

// Reads one device's ADC in chunks of about 100 ms in a thread of its own and
// hands each chunk on, split per channel. Runs at most once, from a
// successful ADC start until a stop request or an error; it stops the ADC
// itself when its loop ends.
class AdcReceiver : public QThread {
    Q_OBJECT
public:
    // One chunk of one channel.
    struct Data {
        quint64 x_idx = 0; // index of the first sample since the start of the run
        double dt = 0;     // sample interval, s
        QSharedPointer<ChannelInfo> ch;
        QVector<double> data;
    };

    AdcReceiver(QSharedPointer<KvMeas::Device> dev, QVector<QSharedPointer<ChannelInfo> > channels,
                QObject *parent = nullptr);

    KvMeas::DevAdc *adc() const { return m_adc; }
    QSharedPointer<KvMeas::Device> device() const { return m_dev; }
    // Valid once the thread has finished.
    KvMeas::Error lastError() const { return m_err; }

    // Samples per channel of one chunk at the given channel frequency.
    static unsigned chunkPoints(double chFreq);

public slots:
    void stopRequest();

signals:
    void dataReceived(QList<QSharedPointer<AdcReceiver::Data> > dataList);

protected:
    void run() override;

private:
    QVector<QSharedPointer<ChannelInfo> > m_channels;
    KvMeas::DevAdc *m_adc;
    QSharedPointer<KvMeas::Device> m_dev;
    KvMeas::Error m_err;
    std::atomic<bool> m_stopReq;
};

} // namespace KvMeasStudio

Q_DECLARE_METATYPE(QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> >)

#endif
