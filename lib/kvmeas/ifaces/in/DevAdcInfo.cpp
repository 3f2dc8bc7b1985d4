/*
 * Default channel unit: volts for every channel and unit mode.
 */
#include "DevAdcInfo.h"
#include "../../units/Units.h"

namespace KvMeas {

const Unit *DevAdcInfo::adcChUnit(int ch, int unit_mode) const
{
    Q_UNUSED(ch)
    Q_UNUSED(unit_mode)
    return Units::V();
}

} // namespace KvMeas
