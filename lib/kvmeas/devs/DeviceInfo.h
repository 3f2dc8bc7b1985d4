/*
 * Declares the device identity: type info and serial, copied through subclass clone(), with a
 * loose same-device test.
 */
#ifndef KVMEAS_DEVICEINFO_H
#define KVMEAS_DEVICEINFO_H

#include <QString>

namespace KvMeas {

class DeviceTypeInfo;

// Identity of one device: its model capabilities and serial number.
class DeviceInfo {
public:
    // The type is not cloned here, but the destructor releases it.
    DeviceInfo(const DeviceTypeInfo *type, const QString &serial);
    DeviceInfo(const DeviceInfo &other);
    DeviceInfo &operator=(const DeviceInfo &) = delete;
    virtual ~DeviceInfo();

    virtual bool sameDevice(const DeviceInfo *other) const;
    virtual DeviceInfo *clone() const = 0;

    const DeviceTypeInfo *type() const { return m_type; }
    QString serial() const { return m_serial; }

private:
    const DeviceTypeInfo *m_type;
    QString m_serial;
};

} // namespace KvMeas

#endif
