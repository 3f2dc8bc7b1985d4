/*
 * Builds N730 info through m730Info, and clone returns a copy made by the copy constructor.
 */
#include "N730Info.h"
#include "N730TypeInfo.h"

namespace KvMeas {

N730Info::N730Info(const N730TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver,
                   unsigned mcu_ver)
    : m730Info(type, serial, fpga_ver, plda_ver, mcu_ver)
{
}

DeviceInfo *N730Info::clone() const
{
    return new N730Info(*this);
}

} // namespace KvMeas
