/*
 * Module info of the R36: type, serial and versions go to the base, and clone() copies the whole
 * object.
 */
#include "R36Info.h"
#include "R36TypeInfo.h"

namespace KvMeas {

R36Info::R36Info(const R36TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver,
                   unsigned mcu_ver)
    : m730Info(type, serial, fpga_ver, plda_ver, mcu_ver)
{
}

DeviceInfo *R36Info::clone() const
{
    return new R36Info(*this);
}

} // namespace KvMeas
