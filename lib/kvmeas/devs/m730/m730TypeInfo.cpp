#include "m730TypeInfo.h"

namespace KvMeas {

static const double f_ranges[] = {10., 5., 2., 1., 0.5, 0.2};

m730TypeInfo::m730TypeInfo(unsigned devflags)
    : m_gal_present(devflags & DevFlagGal),
      m_dac_present(devflags & DevFlagDac),
      m_bf_present(devflags & DevFlagBf),
      m_eth_present(devflags & DevFlagEth),
      m_industrial(devflags & DevFlagIndustrial),
      m_dac_type(static_cast<int>((devflags & DevFlagDacTypeMask) >> 6))
{
}

// The variants' type information is never destroyed: devices kept in static
// objects (the family resolver) refer to it until their own destruction at exit.
const m730TypeInfo *m730TypeInfo::defaultInfo()
{
    static const m730TypeInfo *const info = new m730TypeInfo(DevFlagDac | DevFlagGal | DevFlagBf);
    return info;
}

QString m730TypeInfo::deviceTypeName() const
{
    return QStringLiteral("m730");
}

int m730TypeInfo::adcRangesCnt(int unitMode) const
{
    Q_UNUSED(unitMode)
    return static_cast<int>(sizeof(f_ranges) / sizeof(f_ranges[0]));
}

double m730TypeInfo::adcRangeMaxVal(int range, int unitMode) const
{
    if (range < 0 || range >= adcRangesCnt(unitMode))
        return 0.;
    return f_ranges[range];
}

double m730TypeInfo::adcRangeMinVal(int range, int unitMode) const
{
    return -adcRangeMaxVal(range, unitMode);
}

double m730TypeInfo::outDacMaxVal(int ch) const
{
    Q_UNUSED(ch)
    return 5.;
}

double m730TypeInfo::outDacMinVal(int ch) const
{
    return -outDacMaxVal(ch);
}

// The marker texts are part of the device key that names the settings group,
// so they are never translated.
QString m730TypeInfo::usbEthModificationName(const QString &model) const
{
    return model
           + QStringLiteral("-%1-%2-%3%4%5")
                 .arg(bfPresent() ? QStringLiteral("DSP") : QStringLiteral("NoDSP"),
                      ethPresent() ? QStringLiteral("Eth") : QStringLiteral("USB"),
                      dacPresent() ? QStringLiteral("DAC") : QStringLiteral("NoDAC"),
                      dacPresent() && dacType() >= 1 ? QString::number(dacType()) : QString(),
                      industrial() ? QStringLiteral("-Ind") : QString());
}

} // namespace KvMeas
