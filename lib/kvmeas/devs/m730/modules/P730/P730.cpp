/*
 * P730 device: it starts with the default variant's info and no serial, builds info without an MCU
 * version from a module's block, and allows a far larger output cycle than the N730.
 */
#include "P730.h"
#include "P730Info.h"
#include "P730TypeInfo.h"
#include "ifaces/out/OutRamSignalGenerator.h"

namespace KvMeas {

P730::P730(const t_m730_devrec *devrec) : m730(devrec, new P730Info(P730TypeInfo::defaultInfo(), QString(), 0, 0))
{
}

P730::~P730()
{
    // Generation stops before the m730 destructor runs.
    stopGeneration();
}

m730Info *P730::createInfo(const t_m730_info *info) const
{
    if (!info)
        return nullptr;
    return new P730Info(new P730TypeInfo(info->devflags, true), m730::recordText(info->serial, sizeof info->serial),
                         info->fpga_ver, info->plda_ver);
}

size_t P730::outCycleGenMaxSize(const OutRamSignalGenerator *gen) const
{
    return cyclePointsLimit(gen, 157286400);
}

} // namespace KvMeas
