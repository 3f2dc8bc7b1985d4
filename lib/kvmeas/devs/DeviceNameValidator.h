#ifndef KVMEAS_DEVICENAMEVALIDATOR_H
#define KVMEAS_DEVICENAMEVALIDATOR_H

#include <QStringList>
#include "DeviceValidator.h"

namespace KvMeas {

// Accepts devices whose type name is in the list; an empty list accepts any device.
class DeviceNameValidator : public DeviceValidator {
public:
    explicit DeviceNameValidator(const QStringList &devnames = QStringList()) : m_devnames(devnames) {}

    bool deviceValid(const Device *dev) const override;
    QStringList devNames() const { return m_devnames; }

private:
    QStringList m_devnames;
};

} // namespace KvMeas

#endif
