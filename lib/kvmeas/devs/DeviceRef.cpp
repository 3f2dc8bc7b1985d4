/*
 * Implements device references. Each keeps its own clone of the identity and shares its parent
 * reference. Two references match only when every level of their parent chains matches.
 */
#include "DeviceRef.h"
#include "Device.h"
#include "DeviceInfo.h"
#include "DeviceTypeInfo.h"

namespace KvMeas {

DeviceRef::DeviceRef(const DeviceInfo *info, QSharedPointer<const DeviceRef> parent)
    : m_info(info ? info->clone() : nullptr), m_parent(parent)
{
}

DeviceRef::DeviceRef(const DeviceRef &other)
    : m_info(other.m_info ? other.m_info->clone() : nullptr), m_parent(other.m_parent)
{
}

DeviceRef::~DeviceRef()
{
    delete m_info;
}

bool DeviceRef::checkDevice(const Device *dev) const
{
    // Compares the type name, not the modification name that DeviceInfo::sameDevice uses.
    if (!dev || !m_info || !m_info->type())
        return false;
    if (dev->name() != m_info->type()->deviceTypeName())
        return false;
    return m_info->serial().isEmpty() || m_info->serial() == dev->serial();
}

bool DeviceRef::sameDevice(const DeviceRef *other) const
{
    if (!other || !m_info || !m_info->sameDevice(other->m_info))
        return false;
    // Two top-level references can match, but a top-level reference never matches one with a
    // parent.
    if (!m_parent || !other->m_parent)
        return !m_parent && !other->m_parent;
    return m_parent->sameDevice(other->m_parent.data());
}

} // namespace KvMeas
