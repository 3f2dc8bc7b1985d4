#ifndef KVMEASSTUDIO_ADCRECEIVER_H
#define KVMEASSTUDIO_ADCRECEIVER_H

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QThread>
#include <QVector>
#include <QWaitCondition>
#include <atomic>
#include <deque>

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

    // Bounds the data handed on and not yet consumed, as a span of the
    // module's time in ms (at least one chunk always goes): with more in
    // flight the thread waits (the module buffers meanwhile) until the
    // consumer, which calls chunkDone() for every chunk in order, catches
    // up. May change while the thread runs; 0: nothing waits.
    void setQueueLimit(double ms);
    void chunkDone();

    // How far waiting for the consumer may put the data read behind the
    // module's clock, s. Past this the thread reads on and discards whole
    // chunks rather than wait, so the module's buffer never overflows for
    // the host's sake. Only the consumer's delay counts: a late receive
    // call or thread is caught up by reading on.
    static constexpr double max_wait_s = 0.5;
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
    // Waits while the consumer holds the most data it may; false when the
    // chunk of k samples per channel must be discarded because waiting for
    // the consumer has put the data read more than max_wait_s behind the
    // module's clock. lag() gives the whole lag behind that clock in s.
    template <typename Lag>
    bool waitForRoom(unsigned k, Lag lag);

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
    // Under m_flowLock: the limit in samples per channel (0: none), the
    // samples in flight and the size of each chunk in flight, oldest first.
    quint64 m_maxInFlight;
    quint64 m_inFlight;
    std::deque<unsigned> m_inFlightChunks;
    // The part of the lag behind the module's clock that waiting for the
    // consumer caused, s.
    double m_waitLag;
    QMutex m_flowLock;
    QWaitCondition m_flowCond;
};

} // namespace KvMeasStudio

Q_DECLARE_METATYPE(QList<QSharedPointer<KvMeasStudio::AdcReceiver::Data> >)

#endif
