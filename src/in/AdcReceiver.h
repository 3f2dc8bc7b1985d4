#ifndef KVMEASSTUDIO_ADCRECEIVER_H
#define KVMEASSTUDIO_ADCRECEIVER_H

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QThread>
#include <QVector>
#include <QWaitCondition>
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

    // Bounds the chunks handed on and not yet consumed: with more in flight
    // the thread waits (the device buffers meanwhile) until the consumer,
    // which then calls chunkDone() for every chunk, catches up. Set before
    // the thread starts; without it nothing waits.
    void setMaxChunksInFlight(int maxChunks);
    void chunkDone();

    // How far the data read may fall behind the module's clock while the
    // consumer is behind, s. The module buffers the rest; past this the
    // thread reads on and discards whole chunks rather than wait, so the
    // module's buffer never overflows for the host's sake.
    static constexpr double max_lag_s = 0.5;
    // Chunks and samples per channel discarded so; valid once the thread
    // has finished.
    quint64 discardedChunks() const { return m_discardedChunks; }
    quint64 discardedPoints() const { return m_discardedPoints; }

public slots:
    void stopRequest();

signals:
    void dataReceived(QList<QSharedPointer<AdcReceiver::Data> > dataList);

protected:
    void run() override;

private:
    // Waits while the consumer holds the most chunks it may; false when the
    // chunk must be discarded because the data lag too far behind the
    // module's clock by now. lag() gives the current lag in s.
    template <typename Lag>
    bool waitForRoom(Lag lag);

    QVector<QSharedPointer<ChannelInfo> > m_channels;
    KvMeas::DevAdc *m_adc;
    QSharedPointer<KvMeas::Device> m_dev;
    KvMeas::Error m_err;
    std::atomic<bool> m_stopReq;
    // Taken from the configuration the run was started with.
    double m_chFreq;
    unsigned m_devChCnt;
    quint64 m_discardedChunks;
    quint64 m_discardedPoints;
    int m_maxInFlight;
    int m_inFlight;
    QMutex m_flowLock;
    QWaitCondition m_flowCond;
};

} // namespace KvMeasStudio

Q_DECLARE_METATYPE(QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> >)

#endif
