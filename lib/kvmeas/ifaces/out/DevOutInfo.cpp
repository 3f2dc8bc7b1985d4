/*
 * Every DAC channel is in volts unless a device type overrides this.
 */
#include "DevOutInfo.h"
#include "../../units/Units.h"

namespace KvMeas {

const Unit *DevOutInfo::outDacUnit(int ch) const
{
    Q_UNUSED(ch)
    return Units::V();
}

} // namespace KvMeas
