/*
 * N730 device. It starts with the default variant's info, an empty serial and zero versions.
 * createInfo builds info from a module's reported block, with its own dynamic N730TypeInfo made
 * from the reported flags.
 */
#include "N730.h"
#include "N730Info.h"
#include "N730TypeInfo.h"
#include "ifaces/out/OutRamSignalGenerator.h"

namespace KvMeas {

N730::N730(const t_m730_devrec *devrec) : m730(devrec, new N730Info(N730TypeInfo::defaultInfo(), QString(), 0, 0, 0))
{
}

N730::~N730()
{
    // Generation stops while the object is still an N730, before the m730 destructor runs.
    stopGeneration();
}

m730Info *N730::createInfo(const t_m730_info *info) const
{
    if (!info)
        return nullptr;
    return new N730Info(new N730TypeInfo(info->devflags, true), m730::recordText(info->serial, sizeof info->serial),
                         info->fpga_ver, info->plda_ver, info->mcu_firmware_ver);
}

size_t N730::outCycleGenMaxSize(const OutRamSignalGenerator *gen) const
{
    // This limit is smaller than the one the P730 passes.
    return cyclePointsLimit(gen, 3145728);
}

QHostAddress N730::ipAddr() const
{
    return netIpAddr();
}

} // namespace KvMeas
