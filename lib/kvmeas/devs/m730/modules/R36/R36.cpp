/*
 * R36 device: starts with the default variant's info, replaces it on open with info built from the
 * module's reported flags and versions, and stops generation before destruction.
 */
#include "R36.h"
#include "R36Info.h"
#include "R36TypeInfo.h"
#include "ifaces/out/OutRamSignalGenerator.h"

namespace KvMeas {

R36::R36(const t_m730_devrec *devrec) : m730(devrec, new R36Info(R36TypeInfo::defaultInfo(), QString(), 0, 0, 0))
{
}

R36::~R36()
{
    stopGeneration();
}

m730Info *R36::createInfo(const t_m730_info *info) const
{
    // Null input yields null before any type info is allocated.
    if (!info)
        return nullptr;
    return new R36Info(new R36TypeInfo(info->devflags, true), m730::recordText(info->serial, sizeof info->serial),
                         info->fpga_ver, info->plda_ver, info->mcu_firmware_ver);
}

size_t R36::outCycleGenMaxSize(const OutRamSignalGenerator *gen) const
{
    return cyclePointsLimit(gen, 3145728);
}

QHostAddress R36::ipAddr() const
{
    return netIpAddr();
}

} // namespace KvMeas
