/*
 * Deletes the object only when it was built for one module; static type objects are kept.
 */
#include "DeviceTypeInfo.h"

namespace KvMeas {

void DeviceTypeInfo::release() const
{
    if (isDynamicAllocated())
        delete this;
}

} // namespace KvMeas
