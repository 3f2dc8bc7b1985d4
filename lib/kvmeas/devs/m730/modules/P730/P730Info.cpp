/*
 * Passes a zero MCU version to m730Info; clone copies through the copy constructor.
 */
#include "P730Info.h"
#include "P730TypeInfo.h"

namespace KvMeas {

P730Info::P730Info(const P730TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver)
    : m730Info(type, serial, fpga_ver, plda_ver, 0)
{
}

DeviceInfo *P730Info::clone() const
{
    return new P730Info(*this);
}

} // namespace KvMeas
