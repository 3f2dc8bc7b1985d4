/*
 * Declares the R36 type information, with ADC and DAC limits that are fixed for all variants. The
 * variant accessors return process-wide objects; per-module objects differ from them by the
 * dynamic_alloc mark, which decides clone() and isDynamicAllocated().
 */
#ifndef KVMEAS_R36TYPEINFO_H
#define KVMEAS_R36TYPEINFO_H

#include <QList>
#include "../../m730TypeInfo.h"

namespace KvMeas {

// Type information of the R36: one static object per product variant, or one
// built for an opened module from the flags it reports (dynamic_alloc).
class R36TypeInfo : public m730TypeInfo {
public:
    R36TypeInfo(unsigned devflags, bool dynamic_alloc);

    static QString name();
    static const R36TypeInfo *defaultInfo();
    static const R36TypeInfo *typeInfoDspEthDac();
    static const R36TypeInfo *typeInfoDspEthDacInd();
    static const R36TypeInfo *typeInfoUsbDac();
    static const R36TypeInfo *typeInfoEth();
    static const R36TypeInfo *typeInfoUsb();
    static QList<const R36TypeInfo *> types();

    QString deviceTypeName() const override { return name(); }
    QString devceModificationName() const override { return m_mod_string; }
    const DeviceTypeInfo *clone() const override;
    bool isDynamicAllocated() const override { return m_dynamic_alloc; }

    // Same for all variants, whatever their flags.
    double adcFreqMax() const override { return 1000000.; }
    double RefFreqInternal() const override { return 48000000.; }
    int adcRangesCnt(int unitMode) const override;
    double adcRangeMaxVal(int range, int unitMode) const override;
    double adcRangeMinVal(int range, int unitMode) const override;
    double outDacMaxVal(int ch) const override;
    double outDacMinVal(int ch) const override;

private:
    QString m_mod_string;
    // Decides whether clone() shares this object or copies it.
    bool m_dynamic_alloc;
    // Kept so that a copy gets the same flags.
    quint32 m_devflags;
};

} // namespace KvMeas

#endif
