#ifndef KVMEAS_DEVICETYPEINFO_H
#define KVMEAS_DEVICETYPEINFO_H

#include <QString>

namespace KvMeas {

class DevAdcInfo;
class DevOutInfo;

// Capabilities of a device model. Static per model variant, except objects
// built for one opened module (isDynamicAllocated), which release() frees.
class DeviceTypeInfo {
public:
    virtual QString deviceTypeName() const = 0;
    virtual QString devceModificationName() const { return deviceTypeName(); }
    virtual int maxChildDevicesCount() const { return 0; }
    virtual const DevAdcInfo *adc() const { return nullptr; }
    virtual const DevOutInfo *out() const { return nullptr; }
    virtual const DeviceTypeInfo *clone() const { return this; }
    virtual ~DeviceTypeInfo() = default;
    virtual bool isDynamicAllocated() const { return false; }

    void release() const;
};

} // namespace KvMeas

#endif
