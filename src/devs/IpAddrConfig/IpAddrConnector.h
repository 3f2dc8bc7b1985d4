#ifndef KVMEASSTUDIO_IPADDRCONNECTOR_H
#define KVMEASSTUDIO_IPADDRCONNECTOR_H

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

#include "Error.h"

namespace KvMeas {
class DevicesResolverIpAddr;
}

namespace KvMeasStudio {

// Hands addresses to their resolvers in a thread of its own, one after the
// other: reaching an address that nobody answers takes the whole connection
// time-out, which the GUI thread must not sit through.
class IpAddrConnector : public QThread {
    Q_OBJECT
public:
    struct Job {
        KvMeas::DevicesResolverIpAddr *resolver;
        QString devname;
        QHostAddress addr;
    };

    explicit IpAddrConnector(const QList<Job> &jobs, QObject *parent = nullptr);
    ~IpAddrConnector() override;

    const QList<Job> &jobs() const { return m_jobs; }
    // The addresses, the first few of them, for a wait box.
    QString addresses() const;
    // Jobs ended so far, in order; their results.
    int doneCount() const { return m_done.load(); }
    KvMeas::Error result(int job) const;
    // The jobs not begun yet are dropped; the one under way ends by itself.
    void stopRequest() { m_stopReq.store(true); }

signals:
    void jobDone();

protected:
    void run() override;

private:
    const QList<Job> m_jobs;
    QList<KvMeas::Error> m_results;
    mutable QMutex m_resultsLock;
    std::atomic<int> m_done{0};
    std::atomic<bool> m_stopReq{false};
};

} // namespace KvMeasStudio

#endif
