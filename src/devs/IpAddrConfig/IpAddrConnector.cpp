/*
 * Runs the jobs in order on the connector's own thread. Each result is stored under the mutex
 * before the done count rises and jobDone() is emitted, so a reader that sees doneCount() at n
 * finds n results. A stop request is checked before each job.
 */
#include "IpAddrConnector.h"

#include "devs/resolver/DevicesResolverIpAddr.h"

#include <QMutexLocker>
#include <QStringList>

namespace KvMeasStudio {

IpAddrConnector::IpAddrConnector(const QList<Job> &jobs, QObject *parent) : QThread(parent), m_jobs(jobs) {}

IpAddrConnector::~IpAddrConnector()
{
    // Never destroyed under a running call.
    stopRequest();
    wait();
}

QString IpAddrConnector::addresses() const
{
    QStringList addrs;
    for (const Job &job : m_jobs) {
        // Example: five jobs show as the first three addresses followed by "...".
        if (addrs.size() == 3) {
            addrs.append(QStringLiteral("..."));
            break;
        }
        addrs.append(job.addr.toString());
    }
    return addrs.join(QStringLiteral(", "));
}

KvMeas::Error IpAddrConnector::result(int job) const
{
    QMutexLocker lock(&m_resultsLock);
    return m_results.value(job);
}

void IpAddrConnector::run()
{
    for (const Job &job : m_jobs) {
        // Checked between jobs only; a call already under way is not interrupted.
        if (m_stopReq.load())
            break;
        const KvMeas::Error err = job.resolver->addIpAddr(job.devname, job.addr);
        {
            QMutexLocker lock(&m_resultsLock);
            m_results.append(err);
        }
        m_done.fetch_add(1);
        emit jobDone();
    }
}

} // namespace KvMeasStudio
