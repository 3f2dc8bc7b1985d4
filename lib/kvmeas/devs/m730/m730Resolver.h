#ifndef KVMEAS_M730RESOLVER_H
#define KVMEAS_M730RESOLVER_H

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include "devs/Device.h"
#include "devs/resolver/DevicesResolver.h"
#include "devs/resolver/DevicesResolverIpAddr.h"

namespace KvMeas {

// The family's devices: modules on USB and on the PCI/PCIe bus, found again
// at every refresh and kept as the same objects (matched by serial number and
// type name), modules at registered IP addresses and modules behind
// registered network service records.
class m730Resolver : public DevicesResolver, public DevicesResolverIpAddr {
    Q_DECLARE_TR_FUNCTIONS(KvMeas::m730Resolver)
public:
    m730Resolver() = default;
    ~m730Resolver() = default;
    m730Resolver(const m730Resolver &) = delete;
    m730Resolver &operator=(const m730Resolver &) = delete;

    // The process-wide resolver.
    static m730Resolver *resolver();

    using DevicesResolver::getDevList;
    QList<QSharedPointer<KvMeas::Device>> getDevList() override;

    // May run in any thread: building the record waits up to m_con_tout on
    // the network. The device joins the application's thread.
    Error addIpAddr(QString devname, QHostAddress addr) override;
    void remIpAddr(QHostAddress addr) override;
    QStringList ipSupportedDevs() override;
    // The device stands for an entry of the IP address list.
    bool isIpAddrDevice(const Device *dev) const;
    DeviceNetworkBrowser *netBrowser() override;
    Error addSvcRec(QSharedPointer<KvMeas::DeviceSvcRecord> rec) override;
    void updateSvcRec(QSharedPointer<KvMeas::DeviceSvcRecord> rec) override;
    void remSvcRec(QSharedPointer<KvMeas::DeviceSvcRecord> rec) override;

    // Time-out for building a device record over the network, ms.
    static constexpr unsigned m_con_tout = 5000;

private:
    void refreshLocalDevs();
    static void warnListFailed(const QString &model, Device::DeviceInterface iface, int res);

    QList<QSharedPointer<KvMeas::Device>> m_devs;
    QHash<quint32, QSharedPointer<KvMeas::Device>> m_tcpDevs;
    // Guards m_tcpDevs, which addIpAddr fills from other threads.
    mutable QMutex m_tcpLock;
    QList<QSharedPointer<KvMeas::Device>> m_svcDevs;
    QList<QSharedPointer<KvMeas::DeviceSvcRecord>> m_svcList;
};

} // namespace KvMeas

#endif
