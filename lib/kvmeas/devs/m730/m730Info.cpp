/*
 * Turns the three raw firmware version words a module reports into display text. It answers
 * capability questions by forwarding them to the module's m730TypeInfo, and each answer is false
 * when no type is set.
 */
#include "m730Info.h"
#include "m730TypeInfo.h"

namespace KvMeas {

m730Info::m730Info(const m730TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver,
                   unsigned mcu_ver)
    : DeviceInfo(type, serial), m_fpga_ver(fpga_ver), m_plda_ver(plda_ver), m_mcu_ver(mcu_ver)
{
}

m730Info::m730Info(const m730Info &other)
    : DeviceInfo(other), m_fpga_ver(other.m_fpga_ver), m_plda_ver(other.m_plda_ver), m_mcu_ver(other.m_mcu_ver)
{
}

QString m730Info::fpgaVerStr() const
{
    // Bits 15..8 give the major part and bits 7..0 the minor part, so 0x0203 gives "2.3"; higher
    // bits are ignored.
    return QStringLiteral("%1.%2").arg((m_fpga_ver >> 8) & 0xFF).arg(m_fpga_ver & 0xFF);
}

QString m730Info::pldaVerStr() const
{
    return QString::number(m_plda_ver);
}

// Uses the three upper bytes, so 0x01020304 gives "1.2.3".
QString m730Info::mcuVerStr() const
{
    // The lowest byte is not part of the version shown.
    return QStringLiteral("%1.%2.%3")
        .arg((m_mcu_ver >> 24) & 0xFF)
        .arg((m_mcu_ver >> 16) & 0xFF)
        .arg((m_mcu_ver >> 8) & 0xFF);
}

// Built only from m730TypeInfo objects (and their clones), so the cast holds.
const m730TypeInfo *m730Info::devspecTypeInfo() const
{
    return static_cast<const m730TypeInfo *>(type());
}

// The && stops on a null type, so info built without a type reports this and the other
// capabilities as absent.
bool m730Info::galPresent() const
{
    return devspecTypeInfo() && devspecTypeInfo()->galPresent();
}

bool m730Info::dacPresent() const
{
    return devspecTypeInfo() && devspecTypeInfo()->dacPresent();
}

bool m730Info::bfPresent() const
{
    return devspecTypeInfo() && devspecTypeInfo()->bfPresent();
}

bool m730Info::ethPresent() const
{
    return devspecTypeInfo() && devspecTypeInfo()->ethPresent();
}

bool m730Info::industrial() const
{
    return devspecTypeInfo() && devspecTypeInfo()->industrial();
}

} // namespace KvMeas
