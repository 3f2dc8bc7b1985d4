/*
 * Builds N730 type information: one static object per known variant that is never freed, or a
 * dynamic one for an opened module. Each object computes its modification name once from its
 * flags.
 */
#include "N730TypeInfo.h"

namespace KvMeas {

N730TypeInfo::N730TypeInfo(unsigned devflags, bool dynamic_alloc)
    : m730TypeInfo(devflags), m_dynamic_alloc(dynamic_alloc), m_devflags(devflags)
{
    // For example, 0x307 gives "N730-DSP-Eth-DAC", 0x8307 adds "-Ind", and 0x102 gives
    // "N730-NoDSP-USB-NoDAC".
    m_mod_string = usbEthModificationName(name());
}

QString N730TypeInfo::name()
{
    return QStringLiteral("N730");
}

const N730TypeInfo *N730TypeInfo::defaultInfo()
{
    return typeInfoDspEthDac();
}

// The variants' type information is never destroyed: devices kept in static
// objects (the family resolver) refer to it until their own destruction at exit.
const N730TypeInfo *N730TypeInfo::typeInfoDspEthDac()
{
    static const N730TypeInfo *const info = new N730TypeInfo(0x307, false);
    return info;
}

const N730TypeInfo *N730TypeInfo::typeInfoDspEthDacInd()
{
    static const N730TypeInfo *const info = new N730TypeInfo(0x8307, false);
    return info;
}

const N730TypeInfo *N730TypeInfo::typeInfoUsbDac()
{
    static const N730TypeInfo *const info = new N730TypeInfo(0x103, false);
    return info;
}

const N730TypeInfo *N730TypeInfo::typeInfoEth()
{
    static const N730TypeInfo *const info = new N730TypeInfo(0x302, false);
    return info;
}

const N730TypeInfo *N730TypeInfo::typeInfoUsb()
{
    static const N730TypeInfo *const info = new N730TypeInfo(0x102, false);
    return info;
}

QList<const N730TypeInfo *> N730TypeInfo::types()
{
    return {typeInfoDspEthDac(), typeInfoDspEthDacInd(), typeInfoUsbDac(), typeInfoEth(), typeInfoUsb()};
}

const DeviceTypeInfo *N730TypeInfo::clone() const
{
    // Static variants are shared, so clone returns the same object; a dynamic one is rebuilt from
    // its flags, so each owner gets its own.
    if (!m_dynamic_alloc)
        return this;
    return new N730TypeInfo(m_devflags, true);
}

} // namespace KvMeas
