#ifndef KVMEAS_N730SVCRECORD_H
#define KVMEAS_N730SVCRECORD_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <atomic>
#include "m730ModuleApi.h"
#include "devs/resolver/DeviceSvcRecord.h"

namespace KvMeas {

// A network service record of an N730 or R36 module, owning its module API
// handle. The module is an unauthenticated peer: its texts are bounded and
// stripped of control characters.
class n730SvcRecord : public DeviceSvcRecord {
    Q_DECLARE_TR_FUNCTIONS(KvMeas::n730SvcRecord)
public:
    explicit n730SvcRecord(t_n730_eth_svc_record_hnd hnd);
    ~n730SvcRecord() override;
    n730SvcRecord(const n730SvcRecord &) = delete;
    n730SvcRecord &operator=(const n730SvcRecord &) = delete;

    QString instanceName() const override;
    QString deviceName() const override;
    QString deviceSerial() const override;
    // Resolves the address on first use; after a failure it is asked for
    // again only once resolveRetryMs have passed, so that a module that does
    // not answer does not hold up every caller. The first failure is logged.
    QHostAddress hostAddress() const override;
    bool isEqual(const DeviceSvcRecord *rec) const override;

    t_n730_eth_svc_record_hnd handle() const { return m_hnd; }

    static constexpr unsigned resolveTout = 5000;
    static constexpr int resolveRetryMs = 5000;

private:
    // The first failed read of a text is logged; the record's texts are read
    // again at every look, so the later ones are not.
    void reportReadFailure(const QString &text, int res) const;
    void reportResolveFailure(int res) const;

    t_n730_eth_svc_record_hnd m_hnd;
    mutable std::atomic<bool> m_readFailureReported{false};
    mutable std::atomic<bool> m_resolveFailureReported{false};
    mutable QHostAddress m_addr;
    mutable QMutex m_addrLock;
    mutable QElapsedTimer m_lastResolve;
};

} // namespace KvMeas

#endif
