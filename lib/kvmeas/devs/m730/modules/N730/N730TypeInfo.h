#ifndef KVMEAS_N730TYPEINFO_H
#define KVMEAS_N730TYPEINFO_H

#include <QList>
#include "../../m730TypeInfo.h"

namespace KvMeas {

// Type information of the N730: one static object per product variant, or one
// built for an opened module from the flags it reports (dynamic_alloc).
class N730TypeInfo : public m730TypeInfo {
public:
    N730TypeInfo(unsigned devflags, bool dynamic_alloc);

    static QString name();
    static const N730TypeInfo *defaultInfo();
    static const N730TypeInfo *typeInfoDspEthDac();
    static const N730TypeInfo *typeInfoDspEthDacInd();
    static const N730TypeInfo *typeInfoUsbDac();
    static const N730TypeInfo *typeInfoEth();
    static const N730TypeInfo *typeInfoUsb();
    static QList<const N730TypeInfo *> types();

    QString deviceTypeName() const override { return name(); }
    QString devceModificationName() const override { return m_mod_string; }
    const DeviceTypeInfo *clone() const override;
    bool isDynamicAllocated() const override { return m_dynamic_alloc; }

private:
    QString m_mod_string;
    bool m_dynamic_alloc;
    quint32 m_devflags;
};

} // namespace KvMeas

#endif
