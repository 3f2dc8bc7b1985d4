#ifndef KVMEAS_DEVOUTSYNCSTREAMTHREAD_H
#define KVMEAS_DEVOUTSYNCSTREAMTHREAD_H

#include <QSharedPointer>
#include <QThread>
#include <atomic>
#include "../../../Error.h"

namespace KvMeas {

class Device;
class DevOutSyncIfaceStream;
class OutRamSignalGenerator;

// Generates and sends one block of output after another until asked to stop,
// then stops the device's output stream.
class DevOutSyncStreamThread : public QThread {
    Q_OBJECT
public:
    // genFreq is the output frequency the signals were fitted to.
    DevOutSyncStreamThread(QSharedPointer<KvMeas::OutRamSignalGenerator> generator, Device *dev,
                           DevOutSyncIfaceStream *stream, double genFreq);

    void setStopReq(unsigned tout);
    Error error() const { return m_err; }
    // The loop has ended and the device's stream is being stopped, or has
    // been.
    bool ending() const { return m_ending.load(); }

    // Points per channel of one block at the given output frequency; never 0.
    static quint64 blockPoints(double genFreq);

    static constexpr unsigned out_block_time_ms = 1000;
    // Longest wait of one send for room, ms: what the module does not take
    // by then is kept and sent by the next attempt, so that a stop request
    // is noticed that often also while the module's stream does not run.
    static constexpr unsigned send_wait_ms = 200;

signals:
    void underflowOccured();
    void errorOccured(KvMeas::Error err);

protected:
    void run() override;

private:
    bool stopRequested() const { return m_stop_req.load(std::memory_order_acquire); }

    std::atomic<bool> m_stop_req{false};
    std::atomic<bool> m_ending{false};
    // Written before the stop flag is set and read after it is seen.
    std::atomic<unsigned> m_stop_tout{30000};
    Error m_err;
    DevOutSyncIfaceStream *m_stream;
    Device *m_dev;
    QSharedPointer<KvMeas::OutRamSignalGenerator> m_generator;
    double m_gen_freq;
};

} // namespace KvMeas

#endif
