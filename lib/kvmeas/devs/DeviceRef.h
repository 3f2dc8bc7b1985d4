#ifndef KVMEAS_DEVICEREF_H
#define KVMEAS_DEVICEREF_H

#include <QSharedPointer>

namespace KvMeas {

class Device;
class DeviceInfo;

// Names a device by its identity, and by the device it is attached through
// when there is one.
class DeviceRef {
public:
    DeviceRef(const DeviceInfo *info, QSharedPointer<const DeviceRef> parent = QSharedPointer<const DeviceRef>());
    DeviceRef(const DeviceRef &other);
    DeviceRef &operator=(const DeviceRef &) = delete;
    ~DeviceRef();

    const DeviceInfo *info() const { return m_info; }
    QSharedPointer<const DeviceRef> parent() const { return m_parent; }

    // Same type name, and the same serial unless the reference has none.
    bool checkDevice(const Device *dev) const;
    bool sameDevice(const DeviceRef *other) const;

private:
    const DeviceInfo *m_info;
    QSharedPointer<const DeviceRef> m_parent;
};

} // namespace KvMeas

#endif
