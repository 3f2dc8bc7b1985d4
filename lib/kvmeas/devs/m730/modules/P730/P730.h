/*
 * PCI/PCIe member of the family; it overrides info construction and the output cycle size limit of
 * m730.
 */
#ifndef KVMEAS_P730_H
#define KVMEAS_P730_H

#include "../../m730.h"

namespace KvMeas {

class P730 : public m730 {
    Q_OBJECT
public:
    explicit P730(const t_m730_devrec *devrec);
    ~P730() override;

    m730Info *createInfo(const t_m730_info *info) const override;
    size_t outCycleGenMaxSize(const OutRamSignalGenerator *gen) const override;
};

} // namespace KvMeas

#endif
