#include "DevOutSyncModeImplStream.h"
#include "DevOutSyncIfaceStream.h"
#include "DevOutSyncStreamThread.h"
#include "../DevOutSync.h"
#include "../OutRamSignalGenerator.h"
#include "../../../StdErrors.h"
#include "../../../devs/Device.h"

#include <cmath>

namespace KvMeas {

DevOutSyncModeImplStream::DevOutSyncModeImplStream(Device *dev, DevOutSyncIfaceStream *iface, QObject *parent)
    : DevOutSyncModeImpl(parent), m_dev(dev), m_stream_iface(iface)
{
}

DevOutSyncModeImplStream::~DevOutSyncModeImplStream()
{
    if (m_thread)
        m_thread->setStopReq(DevOutSync::defaultStopTout);
    destroyThread();
}

void DevOutSyncModeImplStream::destroyThread()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

Error DevOutSyncModeImplStream::outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> generator)
{
    DevOutSync *outSync = m_dev ? m_dev->devOutSync() : nullptr;
    const DevOutSyncConfig *cfg = outSync ? outSync->outSyncConfig() : nullptr;
    const double F = cfg ? cfg->outSyncGenFreq() : 0;
    // Below 1 Hz a one-second block would hold no point.
    if (!std::isfinite(F) || F < 1)
        return StdErrors::OutGenFreqInvalid();

    const QList<QSharedPointer<OutSignal>> signals_ = generator->allSignals();
    for (const auto &sig : signals_) {
        if (!sig->signalParamsValid())
            return StdErrors::OutSignalInvalidParams();
    }

    for (const auto &sig : signals_) {
        const double f = sig->signalFreq();
        if (f <= 0) {
            sig->setRealParams(OutSignal::unspecifiedFreq(), F);
        } else if (sig->periodStrictPoints()) {
            const double pts = F / f + 0.5;
            quint64 n = pts >= 4294967295.0 ? 4294967295u : static_cast<quint64>(pts);
            if (n < sig->minPoints())
                n = sig->minPoints();
            sig->setRealParams(F / static_cast<double>(n), F);
        } else {
            sig->setRealParams(f, F);
        }
    }
    m_generator = generator;
    m_gen_freq = F;
    return Error::Success();
}

Error DevOutSyncModeImplStream::outSyncModeImplStartPrepare()
{
    if (!m_generator)
        return StdErrors::OutSignalInvalidParams();
    // A thread of an earlier generation has ended by now.
    destroyThread();
    m_prepared = true;
    Error err = m_stream_iface->privOutStreamInit();
    QVector<double> dacData;
    QVector<unsigned int> digData;
    if (err.isSuccess()) {
        const unsigned points = m_stream_iface->privOutStreamPreloadPoints();
        err = m_generator->genNextData(points, dacData, digData);
    }
    if (err.isSuccess()) {
        err = m_stream_iface->privOutSyncSendData(dacData.constData(), static_cast<unsigned>(dacData.size()),
                                                  digData.constData(), static_cast<unsigned>(digData.size()), 0, 0);
    }
    // The module's stream may start before this output does (an ADC on
    // the same module starts it) and plays the preload from then on: the
    // thread fills the buffer ahead from now, so that however late the
    // output's own start comes, the preload does not run out.
    if (err.isSuccess())
        startThread();
    return err;
}

void DevOutSyncModeImplStream::startThread()
{
    m_thread = new DevOutSyncStreamThread(m_generator, m_dev, m_stream_iface, m_gen_freq);
    connect(m_thread, &DevOutSyncStreamThread::underflowOccured, this, &DevOutSyncModeImpl::underflowOccured,
            Qt::QueuedConnection);
    connect(m_thread, &DevOutSyncStreamThread::errorOccured, this, &DevOutSyncModeImpl::errorOccured,
            Qt::QueuedConnection);
    m_thread->start(QThread::InheritPriority);
}

Error DevOutSyncModeImplStream::outSyncModeImplStart()
{
    if (!m_generator)
        return StdErrors::OutSignalInvalidParams();
    // On failure the stop-wait ends the thread, which stops the device's
    // stream.
    const Error err = m_stream_iface->privOutStreamStart();
    if (!err.isSuccess())
        return err;
    if (!m_thread)
        startThread();
    m_prepared = false;
    // A thread that failed while filling ahead may have stopped the
    // device's stream before this start: it is stopped again. The failure
    // is reported by the thread, as one while running is.
    if (m_thread->ending()) {
        m_thread->wait();
        m_stream_iface->privOutStreamStop(DevOutSync::defaultStopTout);
    }
    return Error::Success();
}

Error DevOutSyncModeImplStream::outSyncModeImplStopRequest(unsigned tout)
{
    if (m_thread)
        m_thread->setStopReq(tout);
    return Error::Success();
}

Error DevOutSyncModeImplStream::outSyncModeImplStopWait()
{
    if (!m_thread) {
        // Prepared but not started (or its start failed): the device drops
        // the preload and the streams the preparation selected.
        if (!m_prepared)
            return Error::Success();
        m_prepared = false;
        return m_stream_iface->privOutStreamStop(DevOutSync::defaultStopTout);
    }
    // Prepared but not started (or its start failed): its thread has not
    // been asked to stop yet.
    if (m_prepared) {
        m_prepared = false;
        m_thread->setStopReq(DevOutSync::defaultStopTout);
    }
    m_thread->wait();
    const Error err = m_thread->error();
    destroyThread();
    return err;
}

Error DevOutSyncModeImplStream::outSyncModeImplSigUpdate()
{
    return StdErrors::OutGenRunning();
}

} // namespace KvMeas
