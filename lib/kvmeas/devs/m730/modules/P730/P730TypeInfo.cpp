/*
 * Builds P730 type information: static per-variant objects that are never freed, or a dynamic one
 * per opened board. The modification name comes from the Bf flag (DSP), the Gal flag (shown as
 * Iso) and the DAC flag, computed once at construction.
 */
#include "P730TypeInfo.h"

namespace KvMeas {

P730TypeInfo::P730TypeInfo(unsigned devflags, bool dynamic_alloc)
    : m730TypeInfo(devflags), m_dynamic_alloc(dynamic_alloc), m_devflags(devflags)
{
    // Never translated: the name is part of the device's settings key.
    m_mod_string = name()
                   + QStringLiteral("-%1-%2").arg(bfPresent() ? QStringLiteral("DSP") : QStringLiteral("NoDSP"),
                                                  galPresent() ? QStringLiteral("Iso") : QStringLiteral("NoIso"));
    // Worked names: 0x407 gives "P730-DSP-Iso-DAC", 0x403 gives "P730-NoDSP-Iso-DAC", and 0x400
    // gives "P730-NoDSP-NoIso".
    if (dacPresent())
        m_mod_string += QStringLiteral("-DAC");
}

QString P730TypeInfo::name()
{
    return QStringLiteral("P730");
}

const P730TypeInfo *P730TypeInfo::defaultInfo()
{
    return typeInfoDspGalDac();
}

// The variants' type information is never destroyed: devices kept in static
// objects (the family resolver) refer to it until their own destruction at exit.
const P730TypeInfo *P730TypeInfo::typeInfoDspGalDac()
{
    // Every variant carries 0x400, the Pci flag; the low bits select DAC, Gal and Bf.
    static const P730TypeInfo *const info = new P730TypeInfo(0x407, false);
    return info;
}

const P730TypeInfo *P730TypeInfo::typeInfoDspGal()
{
    static const P730TypeInfo *const info = new P730TypeInfo(0x406, false);
    return info;
}

const P730TypeInfo *P730TypeInfo::typeInfoGalDac()
{
    static const P730TypeInfo *const info = new P730TypeInfo(0x403, false);
    return info;
}

const P730TypeInfo *P730TypeInfo::typeInfoGal()
{
    static const P730TypeInfo *const info = new P730TypeInfo(0x402, false);
    return info;
}

const P730TypeInfo *P730TypeInfo::typeInfoDac()
{
    static const P730TypeInfo *const info = new P730TypeInfo(0x401, false);
    return info;
}

const P730TypeInfo *P730TypeInfo::typeInfoBase()
{
    static const P730TypeInfo *const info = new P730TypeInfo(0x400, false);
    return info;
}

QList<const P730TypeInfo *> P730TypeInfo::types()
{
    // Returns the static variants, in the same order as their accessors.
    return {typeInfoDspGalDac(), typeInfoDspGal(), typeInfoGalDac(), typeInfoGal(), typeInfoDac(), typeInfoBase()};
}

const DeviceTypeInfo *P730TypeInfo::clone() const
{
    // Static variants are shared, so clone returns the same object; a dynamic one is rebuilt from
    // its stored flags, so each owner gets its own.
    if (!m_dynamic_alloc)
        return this;
    return new P730TypeInfo(m_devflags, true);
}

} // namespace KvMeas
