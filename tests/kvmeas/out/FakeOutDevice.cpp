/*
 * Implements the fake output device. Each primitive the output engine calls is appended, under one
 * mutex, to a call log as "name args" and answered with the error injected for that name, or with
 * success. Data sends also count themselves and copy up to 50 blocks. A send takes its result from
 * the busy threshold first, then from the queue, then from the injected "send" error. Tests drive
 * the engine, read back calls(), blocks() and sendCount(), and may clearRecord() between phases.
 */
#include "FakeOutDevice.h"

#include <QThread>

#include "StdErrors.h"
#include "ifaces/out/OutRamSignalGenerator.h"
#include "ifaces/out/SyncModes/DevOutSyncModeImplCycle.h"
#include "ifaces/out/SyncModes/DevOutSyncModeImplStream.h"

using KvMeas::Error;

namespace {
// Enough recorded blocks for every check; a running stream keeps sending.
const int maxRecordedBlocks = 50;
}

// The stream implementation is added before the cycle one. With BothModes, modes.at(0) is the
// stream mode; with a single flag, it is that mode alone.
FakeOutDevice::FakeOutDevice(const FakeOutTypeInfo *type, Modes modesToAdd)
    : Device(new FakeOutConfig(type), new FakeOutDevInfo(type)), DevOutSync(this)
{
    if (modesToAdd & StreamOnly)
        modes.append(new KvMeas::DevOutSyncModeImplStream(this, this));
    if (modesToAdd & CycleOnly)
        modes.append(new KvMeas::DevOutSyncModeImplCycle(this, this));
    for (auto *mode : qAsConst(modes))
        outSyncAddMode(mode);
}

FakeOutDevice::~FakeOutDevice()
{
    // A test that failed half-way may leave a stream running; end it while
    // the recording members still exist.
    outSyncGenStopRequest(0);
    outSyncGenStop();
}

// Every primitive except send goes through here. The log entry is the bare name when args is empty
// ("streamInit"), otherwise name and args ("flush 0"). The result is looked up by the bare name,
// so setErrorFor("flush", e) fails every flush whatever its timeout.
Error FakeOutDevice::record(const QString &call, const QString &args)
{
    QMutexLocker lock(&m_lock);
    m_calls.append(args.isEmpty() ? call : call + QLatin1Char(' ') + args);
    return m_errors.value(call, Error::Success());
}

Error FakeOutDevice::privOutSyncSendData(const double *dac_data, unsigned dac_size, const unsigned *dig_data,
                                         unsigned dig_size, unsigned flags, unsigned tout)
{
    Error res;
    {
        QMutexLocker lock(&m_lock);
        ++m_sends;
        m_calls.append(QStringLiteral("send %1 %2 %3 %4").arg(dac_size).arg(dig_size).arg(flags).arg(tout));
        // Past 50 blocks a send is still logged and counted, but its data is dropped.
        if (m_blocks.size() < maxRecordedBlocks) {
            Block block;
            block.dac = QVector<double>(dac_data, dac_data + dac_size);
            block.dig = QVector<unsigned>(dig_data, dig_data + dig_size);
            m_blocks.append(block);
        }
        // Example: with setBusyFrom(3), sends 1 and 2 take queued results or the "send" error.
        // Every send from 3 on is busy and leaves the queue untouched.
        if (m_busyFrom > 0 && m_sends >= m_busyFrom)
            res = KvMeas::StdErrors::SendBusy();
        else if (!m_sendResults.isEmpty())
            res = m_sendResults.takeFirst();
        else
            res = m_errors.value(QStringLiteral("send"), Error::Success());
    }
    // A real device waits for room; keep a running stream from spinning.
    QThread::msleep(1);
    return res;
}

Error FakeOutDevice::privOutSyncFlushData(unsigned tout)
{
    return record(QStringLiteral("flush"), QString::number(tout));
}

// Read-and-clear: one setUnderflow(true) is reported by exactly one query.
bool FakeOutDevice::privOutSyncUnderflowOccured()
{
    QMutexLocker lock(&m_lock);
    const bool res = m_underflow;
    m_underflow = false;
    return res;
}

Error FakeOutDevice::privOutStreamInit()
{
    return record(QStringLiteral("streamInit"));
}

Error FakeOutDevice::privOutStreamStart()
{
    return record(QStringLiteral("streamStart"));
}

Error FakeOutDevice::privOutStreamStop(unsigned tout)
{
    return record(QStringLiteral("streamStop"), QString::number(tout));
}

Error FakeOutDevice::privOutCycleLoadStart(const KvMeas::OutRamSignalGenerator *generator, size_t size)
{
    // Logs the DAC signal count, or -1 for a null generator, followed by the size. Two signals
    // over a 10-point cycle log "cycleLoadStart 2 10".
    return record(QStringLiteral("cycleLoadStart"),
                  QStringLiteral("%1 %2").arg(generator ? generator->dacSignalsCount() : -1).arg(size));
}

Error FakeOutDevice::privOutCycleLoadFinish()
{
    return record(QStringLiteral("cycleLoadFinish"));
}

Error FakeOutDevice::privOutCycleGenStart()
{
    return record(QStringLiteral("cycleStart"));
}

Error FakeOutDevice::privOutCycleGenStopRequest(unsigned tout)
{
    return record(QStringLiteral("cycleStopRequest"), QString::number(tout));
}

Error FakeOutDevice::privOutCycleGenStop()
{
    return record(QStringLiteral("cycleStop"));
}

Error FakeOutDevice::protOutAsyncDac(int ch, double val)
{
    return record(QStringLiteral("asyncDac"), QStringLiteral("%1 %2").arg(ch).arg(val));
}

Error FakeOutDevice::protOutAsyncDig(unsigned val, unsigned mask)
{
    return record(QStringLiteral("asyncDig"), QStringLiteral("0x%1 0x%2").arg(val, 0, 16).arg(mask, 0, 16));
}

QStringList FakeOutDevice::calls() const
{
    QMutexLocker lock(&m_lock);
    return m_calls;
}

QList<FakeOutDevice::Block> FakeOutDevice::blocks() const
{
    QMutexLocker lock(&m_lock);
    return m_blocks;
}

int FakeOutDevice::sendCount() const
{
    QMutexLocker lock(&m_lock);
    return m_sends;
}

// Only the log, the blocks and the send counter are reset. Injected errors, queued results, the
// busy threshold and the underflow flag remain. Because the counter restarts, the busy threshold
// counts sends made after the clear.
void FakeOutDevice::clearRecord()
{
    QMutexLocker lock(&m_lock);
    m_calls.clear();
    m_blocks.clear();
    m_sends = 0;
}

// Replaces whatever is left of an earlier queue instead of appending to it.
void FakeOutDevice::queueSendResults(const QList<Error> &results)
{
    QMutexLocker lock(&m_lock);
    m_sendResults = results;
}

void FakeOutDevice::setBusyFrom(int sendNumber)
{
    QMutexLocker lock(&m_lock);
    m_busyFrom = sendNumber;
}

void FakeOutDevice::setErrorFor(const QString &call, const Error &err)
{
    QMutexLocker lock(&m_lock);
    m_errors.insert(call, err);
}

void FakeOutDevice::setUnderflow(bool underflow)
{
    QMutexLocker lock(&m_lock);
    m_underflow = underflow;
}
