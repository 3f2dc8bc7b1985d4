/*
 * Declares the R36 module info, which always reports a microcontroller present and clones by copy.
 */
#ifndef KVMEAS_R36INFO_H
#define KVMEAS_R36INFO_H

#include "../../m730Info.h"

namespace KvMeas {

class R36TypeInfo;

class R36Info : public m730Info {
public:
    R36Info(const R36TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver, unsigned mcu_ver);

    bool mcuPresent() const override { return true; }
    DeviceInfo *clone() const override;
};

} // namespace KvMeas

#endif
