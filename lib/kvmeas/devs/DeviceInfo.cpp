/*
 * Holds a device's type info and serial. The type is cloned on copy and released on destruction,
 * and two identities can be compared.
 */
#include "DeviceInfo.h"
#include "DeviceTypeInfo.h"

namespace KvMeas {

DeviceInfo::DeviceInfo(const DeviceTypeInfo *type, const QString &serial) : m_type(type), m_serial(serial)
{
}

// For static types, clone() returns the same object and release() leaves it alone, so copies can
// share it.
DeviceInfo::DeviceInfo(const DeviceInfo &other)
    : m_type(other.m_type ? other.m_type->clone() : nullptr), m_serial(other.m_serial)
{
}

DeviceInfo::~DeviceInfo()
{
    if (m_type)
        m_type->release();
}

bool DeviceInfo::sameDevice(const DeviceInfo *other) const
{
    if (!other || !m_type || !other->m_type)
        return false;
    if (m_type->devceModificationName() != other->m_type->devceModificationName())
        return false;
    // An empty serial matches any serial: "" and "12" count as the same device, "11" and "12" do
    // not.
    return m_serial == other->m_serial || m_serial.isEmpty() || other->m_serial.isEmpty();
}

} // namespace KvMeas
