/*
 * Runs the stream output's worker loop. Each pass generates one block of about one second of
 * points and offers it to the module until the module takes it, checking the stop flag between
 * attempts. After the loop it stops the device's stream with the timeout passed to setStopReq(),
 * keeps the first error for error(), logs the outcome and emits errorOccured on failure. The owner
 * calls setStopReq() and then waits for the thread.
 */
#include "DevOutSyncStreamThread.h"
#include "DevOutSyncIfaceStream.h"
#include "../OutRamSignalGenerator.h"
#include "../../../StdErrors.h"
#include "../../../log/Log.h"

namespace KvMeas {

DevOutSyncStreamThread::DevOutSyncStreamThread(QSharedPointer<OutRamSignalGenerator> generator, Device *dev,
                                               DevOutSyncIfaceStream *stream, double genFreq)
    : m_stream(stream), m_dev(dev), m_generator(generator), m_gen_freq(genFreq)
{
    qRegisterMetaType<KvMeas::Error>("KvMeas::Error");
}

void DevOutSyncStreamThread::setStopReq(unsigned tout)
{
    m_stop_tout.store(tout, std::memory_order_relaxed);
    // Release order publishes the timeout stored just before, so the acquire load in
    // stopRequested() lets the thread read it afterwards.
    m_stop_req.store(true, std::memory_order_release);
}

quint64 DevOutSyncStreamThread::blockPoints(double genFreq)
{
    // Example: at 48000 Hz a block is 1000 * 48000 / 1000 = 48000 points; below 1 Hz, or for NaN,
    // the negated test returns 1.
    const double pts = out_block_time_ms * genFreq / 1000;
    if (!(pts >= 1))
        return 1;
    if (pts >= 4294967295.0)
        return 4294967295u;
    return static_cast<quint64>(pts);
}

void DevOutSyncStreamThread::run()
{
    Error err = Error::Success();
    const quint64 points = blockPoints(m_gen_freq);
    QVector<double> dacData;
    QVector<unsigned int> digData;
    while (err.isSuccess() && !stopRequested()) {
        err = m_generator->genNextData(points, dacData, digData);
        bool taken = false;
        while (err.isSuccess() && !stopRequested() && !taken) {
            err = m_stream->privOutSyncSendData(dacData.constData(), static_cast<unsigned>(dacData.size()),
                                                digData.constData(), static_cast<unsigned>(digData.size()), 0,
                                                send_wait_ms);
            // Busy means the module found no room within send_wait_ms; the same block is offered
            // again, so no generated points are dropped.
            if (err == StdErrors::SendBusy()) {
                err = Error::Success();
            } else if (err.isSuccess()) {
                taken = true;
                if (m_stream->privOutSyncUnderflowOccured())
                    emit underflowOccured();
            }
        }
    }

    // Set before the stream stop, so a later start sees that a fill-ahead failure may have stopped
    // the stream already.
    m_ending.store(true);
    const Error stopErr = m_stream->privOutStreamStop(m_stop_tout.load(std::memory_order_relaxed));
    // An error from the loop takes precedence over the result of stopping.
    if (err.isSuccess())
        err = stopErr;
    m_err = err;

    if (err.isSuccess()) {
        Log::instance()->detail(tr("Output data stream stopped successfully"), m_dev);
    } else {
        Log::instance()->error(tr("Output data stream stop error"), err, m_dev);
        emit errorOccured(err);
    }
}

} // namespace KvMeas
