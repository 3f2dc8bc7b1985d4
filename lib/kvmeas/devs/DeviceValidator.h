#ifndef KVMEAS_DEVICEVALIDATOR_H
#define KVMEAS_DEVICEVALIDATOR_H

namespace KvMeas {

class Device;

// Filter for the device lists of a resolver.
class DeviceValidator {
public:
    virtual bool deviceValid(const Device *dev) const = 0;
    virtual ~DeviceValidator() = default;
};

} // namespace KvMeas

#endif
