/*
 * Identity of an N730 module, which has a microcontroller, so mcuPresent returns true and the MCU
 * version is shown.
 */
#ifndef KVMEAS_N730INFO_H
#define KVMEAS_N730INFO_H

#include "../../m730Info.h"

namespace KvMeas {

class N730TypeInfo;

class N730Info : public m730Info {
public:
    N730Info(const N730TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver, unsigned mcu_ver);

    bool mcuPresent() const override { return true; }
    DeviceInfo *clone() const override;
};

} // namespace KvMeas

#endif
