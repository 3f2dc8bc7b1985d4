#ifndef KVMEAS_DEVICESRESOLVER_H
#define KVMEAS_DEVICESRESOLVER_H

#include <QList>
#include <QSharedPointer>
#include <QStringList>

namespace KvMeas {

class Device;
class DeviceValidator;

// Lists the devices that can be reached now.
class DevicesResolver {
public:
    virtual QList<QSharedPointer<KvMeas::Device>> getDevList() = 0;
    // The devices of getDevList() that are not null and that the validator accepts.
    virtual QList<QSharedPointer<KvMeas::Device>> getDevList(const DeviceValidator *validator);
    // Devices whose type name is in the list; an empty list accepts any device.
    virtual QList<QSharedPointer<KvMeas::Device>> getDevList(QStringList deviceNames);

protected:
    ~DevicesResolver() = default;
};

} // namespace KvMeas

#endif
