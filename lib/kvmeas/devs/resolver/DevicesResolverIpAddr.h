#ifndef KVMEAS_DEVICESRESOLVERIPADDR_H
#define KVMEAS_DEVICESRESOLVERIPADDR_H

#include <QHostAddress>
#include <QSharedPointer>
#include <QStringList>
#include "DeviceSvcRecord.h"
#include "../../Error.h"

namespace KvMeas {

class DeviceNetworkBrowser;

// A resolver that also reaches devices over the network: at addresses the
// user gives, and behind browsed service records. Added devices appear in the
// next device list.
class DevicesResolverIpAddr {
public:
    virtual Error addIpAddr(QString devTypeName, QHostAddress addr) = 0;
    virtual void remIpAddr(QHostAddress addr) = 0;
    virtual QStringList ipSupportedDevs() = 0;
    virtual DeviceNetworkBrowser *netBrowser() { return nullptr; }
    virtual Error addSvcRec(QSharedPointer<KvMeas::DeviceSvcRecord> rec) = 0;
    virtual void updateSvcRec(QSharedPointer<KvMeas::DeviceSvcRecord> rec) = 0;
    virtual void remSvcRec(QSharedPointer<KvMeas::DeviceSvcRecord> rec) = 0;

protected:
    ~DevicesResolverIpAddr() = default;
};

} // namespace KvMeas

#endif
