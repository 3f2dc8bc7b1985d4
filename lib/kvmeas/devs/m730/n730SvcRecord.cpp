/*
 * Service record of an N730 or R36 module found by browsing. Texts are read from the module API
 * handle at each call, the IPv4 address is resolved lazily under a mutex and then cached, and
 * equality compares the handles' instances. Read failures and resolve failures are each logged
 * once per record, guarded by atomic flags.
 */
#include "n730SvcRecord.h"
#include "m730.h"
#include "log/Log.h"

#include <QMutexLocker>

namespace KvMeas {

n730SvcRecord::n730SvcRecord(t_n730_eth_svc_record_hnd hnd) : m_hnd(hnd)
{
}

n730SvcRecord::~n730SvcRecord()
{
    // The record owns the handle; a null one is never freed.
    if (m_hnd)
        N730_EthSvcRecordFree(m_hnd);
}

QString n730SvcRecord::instanceName() const
{
    char buf[N730_INSTANCE_NAME_SIZE] = {};
    const int res = N730_EthSvcRecordGetInstanceName(m_hnd, buf);
    if (res != 0) {
        reportReadFailure(tr("Cannot read the instance name of a network service record"), res);
        // A failed read returns an empty text, not a partial buffer.
        return QString();
    }
    return m730::recordText(buf, sizeof buf);
}

QString n730SvcRecord::deviceName() const
{
    char buf[M730_DEVNAME_SIZE] = {};
    const int res = N730_EthSvcRecordGetDevName(m_hnd, buf);
    if (res != 0) {
        reportReadFailure(tr("Cannot read the device name of a network service record"), res);
        return QString();
    }
    return m730::recordText(buf, sizeof buf);
}

QString n730SvcRecord::deviceSerial() const
{
    char buf[M730_SERIAL_SIZE] = {};
    const int res = N730_EthSvcRecordGetDevSerial(m_hnd, buf);
    if (res != 0) {
        reportReadFailure(tr("Cannot read the serial number of a network service record"), res);
        return QString();
    }
    // The serial is cut at its first NUL or at the buffer end, whichever comes first, then bounded
    // and stripped by plainText.
    return plainText(QString::fromLatin1(buf, static_cast<int>(qstrnlen(buf, sizeof buf))));
}

QHostAddress n730SvcRecord::hostAddress() const
{
    int res = 0;
    QHostAddress addr;
    {
        QMutexLocker lock(&m_addrLock);
        // Resolves only while no address is cached, and then only at first use or once
        // resolveRetryMs have passed since the last try; for example, a failure at 0 ms blocks
        // further tries until 5000 ms.
        if (m_addr.isNull() && (!m_lastResolve.isValid() || m_lastResolve.hasExpired(resolveRetryMs))) {
            // The timer is restarted before the call, so the retry interval counts from the start
            // of a try that may block for up to resolveTout.
            m_lastResolve.start();
            quint32 ip = 0;
            res = N730_EthSvcRecordResolveIPv4Addr(m_hnd, &ip, resolveTout);
            if (res == 0)
                m_addr = QHostAddress(ip);
        }
        addr = m_addr;
    }
    // Logged outside the lock: the log's listeners may look at the record.
    if (res != 0 && !m_resolveFailureReported.exchange(true))
        reportResolveFailure(res);
    return addr;
}

// Without an address the module can be neither shown nor reached; the
// retries that follow are not logged again.
void n730SvcRecord::reportResolveFailure(int res) const
{
    const QString instance = instanceName();
    const QString text = instance.isEmpty()
                             ? tr("Cannot resolve the IP address of a network service record")
                             : tr("Cannot resolve the IP address of network service record \"%1\"").arg(instance);
    Log::instance()->report(LogLevel::Warning, text, nullptr, m730::error(res));
}

void n730SvcRecord::reportReadFailure(const QString &text, int res) const
{
    if (!m_readFailureReported.exchange(true))
        Log::instance()->report(LogLevel::Warning, text, nullptr, m730::error(res));
}

bool n730SvcRecord::isEqual(const DeviceSvcRecord *rec) const
{
    // Records of other types are never equal; the API's 0 means the same instance.
    const n730SvcRecord *other = dynamic_cast<const n730SvcRecord *>(rec);
    return other && N730_EthSvcRecordIsSameInstance(m_hnd, other->m_hnd) == 0;
}

} // namespace KvMeas
