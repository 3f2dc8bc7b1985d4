#ifndef KVMEAS_R36_H
#define KVMEAS_R36_H

#include <QHostAddress>
#include "../../m730.h"

namespace KvMeas {

class R36 : public m730 {
    Q_OBJECT
public:
    explicit R36(const t_m730_devrec *devrec);
    ~R36() override;

    m730Info *createInfo(const t_m730_info *info) const override;
    size_t outCycleGenMaxSize(const OutRamSignalGenerator *gen) const override;
    // IPv4 address of the module; null when the module API cannot tell it.
    QHostAddress ipAddr() const;
};

} // namespace KvMeas

#endif
