/*
 * Type information of the R36: five static variants created once and never freed, plus per-module
 * objects marked dynamic. A static variant's clone is itself, and a dynamic one's clone is a new
 * object with the same flags. ADC ranges come from a fixed symmetric table, and the DAC limits are
 * a fixed ±10.
 */
#include "R36TypeInfo.h"

namespace KvMeas {

R36TypeInfo::R36TypeInfo(unsigned devflags, bool dynamic_alloc)
    : m730TypeInfo(devflags), m_dynamic_alloc(dynamic_alloc), m_devflags(devflags)
{
    // The modification name is computed once here, from the type name.
    m_mod_string = usbEthModificationName(name());
}

QString R36TypeInfo::name()
{
    return QStringLiteral("R36");
}

const R36TypeInfo *R36TypeInfo::defaultInfo()
{
    return typeInfoDspEthDac();
}

// The variants' type information is never destroyed: devices kept in static
// objects (the family resolver) refer to it until their own destruction at exit.
const R36TypeInfo *R36TypeInfo::typeInfoDspEthDac()
{
    static const R36TypeInfo *const info = new R36TypeInfo(0x307, false);
    return info;
}

const R36TypeInfo *R36TypeInfo::typeInfoDspEthDacInd()
{
    static const R36TypeInfo *const info = new R36TypeInfo(0x8307, false);
    return info;
}

const R36TypeInfo *R36TypeInfo::typeInfoUsbDac()
{
    static const R36TypeInfo *const info = new R36TypeInfo(0x103, false);
    return info;
}

const R36TypeInfo *R36TypeInfo::typeInfoEth()
{
    static const R36TypeInfo *const info = new R36TypeInfo(0x302, false);
    return info;
}

const R36TypeInfo *R36TypeInfo::typeInfoUsb()
{
    static const R36TypeInfo *const info = new R36TypeInfo(0x102, false);
    return info;
}

QList<const R36TypeInfo *> R36TypeInfo::types()
{
    return {typeInfoDspEthDac(), typeInfoDspEthDacInd(), typeInfoUsbDac(), typeInfoEth(), typeInfoUsb()};
}

const DeviceTypeInfo *R36TypeInfo::clone() const
{
    // Static variants are shared and live until exit, so they are returned as is; a dynamic one is
    // copied with its flags and stays dynamic.
    if (!m_dynamic_alloc)
        return this;
    return new R36TypeInfo(m_devflags, true);
}

// Range maxima by range index, largest first; the minima mirror them.
static const double f_ranges[] = {10., 2.5, 0.625, 0.15625};

int R36TypeInfo::adcRangesCnt(int unitMode) const
{
    // The same ranges apply in every unit mode.
    Q_UNUSED(unitMode)
    return static_cast<int>(sizeof(f_ranges) / sizeof(f_ranges[0]));
}

double R36TypeInfo::adcRangeMaxVal(int range, int unitMode) const
{
    // An index out of the table, for example 4 or -1, yields 0, so its minimum is 0 too.
    if (range < 0 || range >= adcRangesCnt(unitMode))
        return 0.;
    return f_ranges[range];
}

double R36TypeInfo::adcRangeMinVal(int range, int unitMode) const
{
    return -adcRangeMaxVal(range, unitMode);
}

double R36TypeInfo::outDacMaxVal(int ch) const
{
    Q_UNUSED(ch)
    return 10.;
}

double R36TypeInfo::outDacMinVal(int ch) const
{
    // Symmetric: -10 for every channel.
    return -outDacMaxVal(ch);
}

} // namespace KvMeas
