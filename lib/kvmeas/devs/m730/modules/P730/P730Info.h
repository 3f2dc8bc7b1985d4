#ifndef KVMEAS_P730INFO_H
#define KVMEAS_P730INFO_H

#include "../../m730Info.h"

namespace KvMeas {

class P730TypeInfo;

// The PCI/PCIe board has no microcontroller, so no MCU version.
class P730Info : public m730Info {
public:
    P730Info(const P730TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver);

    bool mcuPresent() const override { return false; }
    DeviceInfo *clone() const override;
};

} // namespace KvMeas

#endif
