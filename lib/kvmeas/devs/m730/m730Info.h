/*
 * Abstract base for a module's identity. DeviceInfo stores the type and serial, this class keeps
 * three raw version words, and each model subclass supplies mcuPresent and clone.
 */
#ifndef KVMEAS_M730INFO_H
#define KVMEAS_M730INFO_H

#include "devs/DeviceInfo.h"

namespace KvMeas {

class m730TypeInfo;

// Identity of a family module: its type information, serial number and
// firmware versions.
class m730Info : public DeviceInfo {
public:
    m730Info(const m730TypeInfo *type, const QString &serial, unsigned fpga_ver, unsigned plda_ver,
             unsigned mcu_ver);
    m730Info(const m730Info &other);

    virtual bool mcuPresent() const = 0;

    QString fpgaVerStr() const;
    QString pldaVerStr() const;
    QString mcuVerStr() const;

    const m730TypeInfo *devspecTypeInfo() const;
    bool galPresent() const;
    bool dacPresent() const;
    bool bfPresent() const;
    bool ethPresent() const;
    bool industrial() const;

private:
    quint32 m_fpga_ver;
    quint32 m_plda_ver;
    quint32 m_mcu_ver;
};

} // namespace KvMeas

#endif
