/*
 * Filtering overloads of the resolver: both take the full list from the pure getDevList() and keep
 * the non-null devices that a validator accepts. The name overload builds a DeviceNameValidator
 * from its list.
 */
#include "DevicesResolver.h"
#include "../DeviceNameValidator.h"

namespace KvMeas {

QList<QSharedPointer<Device>> DevicesResolver::getDevList(const DeviceValidator *validator)
{
    QList<QSharedPointer<Device>> ret;
    for (const QSharedPointer<Device> &dev : getDevList()) {
        if (dev && (!validator || validator->deviceValid(dev.data())))
            ret.append(dev);
    }
    return ret;
}

QList<QSharedPointer<Device>> DevicesResolver::getDevList(QStringList deviceNames)
{
    const DeviceNameValidator validator(deviceNames);
    return getDevList(&validator);
}

} // namespace KvMeas
