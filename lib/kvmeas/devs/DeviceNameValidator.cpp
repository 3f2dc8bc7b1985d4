/*
 * Accepts a non-null device whose type name matches a listed name exactly, case included.
 */
#include "DeviceNameValidator.h"
#include "Device.h"

namespace KvMeas {

bool DeviceNameValidator::deviceValid(const Device *dev) const
{
    if (!dev)
        return false;
    return m_devnames.isEmpty() || m_devnames.contains(dev->name(), Qt::CaseSensitive);
}

} // namespace KvMeas
