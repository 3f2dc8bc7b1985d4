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
    if (m_hnd)
        N730_EthSvcRecordFree(m_hnd);
}

QString n730SvcRecord::instanceName() const
{
    char buf[N730_INSTANCE_NAME_SIZE] = {};
    const int res = N730_EthSvcRecordGetInstanceName(m_hnd, buf);
    if (res != 0) {
        reportReadFailure(tr("Cannot read the instance name of a network service record"), res);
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
    return plainText(QString::fromLatin1(buf, static_cast<int>(qstrnlen(buf, sizeof buf))));
}

QHostAddress n730SvcRecord::hostAddress() const
{
    QMutexLocker lock(&m_addrLock);
    if (m_addr.isNull() && (!m_lastResolve.isValid() || m_lastResolve.hasExpired(resolveRetryMs))) {
        m_lastResolve.start();
        quint32 addr = 0;
        if (N730_EthSvcRecordResolveIPv4Addr(m_hnd, &addr, resolveTout) == 0)
            m_addr = QHostAddress(addr);
    }
    return m_addr;
}

void n730SvcRecord::reportReadFailure(const QString &text, int res) const
{
    if (!m_readFailureReported.exchange(true))
        Log::instance()->report(LogLevel::Warning, text, nullptr, m730::error(res));
}

bool n730SvcRecord::isEqual(const DeviceSvcRecord *rec) const
{
    const n730SvcRecord *other = dynamic_cast<const n730SvcRecord *>(rec);
    return other && N730_EthSvcRecordIsSameInstance(m_hnd, other->m_hnd) == 0;
}

} // namespace KvMeas
