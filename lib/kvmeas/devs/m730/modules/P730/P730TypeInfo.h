#ifndef KVMEAS_P730TYPEINFO_H
#define KVMEAS_P730TYPEINFO_H

#include <QList>
#include "../../m730TypeInfo.h"

namespace KvMeas {

// Type information of the P730: one static object per product variant, or one
// built for an opened module from the flags it reports (dynamic_alloc).
class P730TypeInfo : public m730TypeInfo {
public:
    P730TypeInfo(unsigned devflags, bool dynamic_alloc);

    static QString name();
    static const P730TypeInfo *defaultInfo();
    static const P730TypeInfo *typeInfoDspGalDac();
    static const P730TypeInfo *typeInfoDspGal();
    static const P730TypeInfo *typeInfoGalDac();
    static const P730TypeInfo *typeInfoGal();
    static const P730TypeInfo *typeInfoDac();
    static const P730TypeInfo *typeInfoBase();
    static QList<const P730TypeInfo *> types();

    QString deviceTypeName() const override { return name(); }
    QString devceModificationName() const override { return m_mod_string; }
    const DeviceTypeInfo *clone() const override;
    bool isDynamicAllocated() const override { return m_dynamic_alloc; }

private:
    bool m_dynamic_alloc;
    quint32 m_devflags;
    QString m_mod_string;
};

} // namespace KvMeas

#endif
