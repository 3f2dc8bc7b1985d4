/*
 * Implements the non-virtual half of a device configuration. It saves and loads through a
 * QSettings group stamped with the configuration's device type, recomputes derived values, and
 * passes a model's capabilities to the ADC and synchronous output parts. Subclasses supply the
 * actual values through the prot hooks.
 */
#include "DeviceConfig.h"
#include "DeviceTypeInfo.h"
#include "../ifaces/in/DevAdcConfig.h"
#include "../ifaces/in/DevAdcInfo.h"
#include "../ifaces/out/DevOutSyncConfig.h"
#include "../log/Log.h"

#include <QCoreApplication>
#include <QSettings>

namespace KvMeas {

Error DeviceConfig::saveConfig(QSettings &set, const QString &key) const
{
    // An explicit key wins; otherwise the key last loaded from is reused.
    const QString group = key.isEmpty() ? m_curKey : key;
    if (group.isEmpty()) {
        // Without a group the keys would land in whatever group the caller has open.
        Log::instance()->warning(QCoreApplication::translate("KvMeas::Device",
                                     "Configuration of device type %1 not saved: no settings key")
                                     .arg(configDevTypeName()));
        return Error::Success();
    }
    set.beginGroup(group);
    // The type stamp lets loadConfig reject a group written for another device type.
    set.setValue(configDevTypeKeyName(), configDevTypeName());
    const Error err = protSaveConfig(set);
    set.endGroup();
    return err;
}

Error DeviceConfig::loadConfig(QSettings &set, const QString &key)
{
    // key must name an immediate child group of the group open in set; otherwise nothing changes.
    // loadConfig returns success in every case, including a type mismatch. The results of
    // protLoadConfig and updateConfig are not passed on.
    if (!set.childGroups().contains(key))
        return Error::Success();
    // The key is remembered even when the group turns out to hold another type.
    m_curKey = key;
    set.beginGroup(key);
    const QString stored = set.value(configDevTypeKeyName()).toString();
    if (stored == configDevTypeName()) {
        protLoadConfig(set);
        updateConfig();
    } else {
        Log::instance()->warning(QCoreApplication::translate("KvMeas::Device",
                                     "Found configuration for invalid device type: expected %1, found %2")
                                     .arg(configDevTypeName(), stored));
    }
    set.endGroup();
    return Error::Success();
}

void DeviceConfig::reportLoadWarning(const QString &msg) const
{
    // Prefixes msg with the type name and current key, so subclasses can report bad values found
    // while loading.
    Log::instance()->warning(QCoreApplication::translate("KvMeas::Device", "Load config (device %1, key %2)")
                                 .arg(configDevTypeName(), m_curKey)
                             + QStringLiteral(": ") + msg);
}

Error DeviceConfig::updateConfig()
{
    // The ADC part is recomputed first; only the result of the subclass step is returned.
    if (const DevAdcConfig *adc = adcConfig())
        adc->adcUpdateConfig();
    return protUpdateConfig();
}

void DeviceConfig::updateDevTypeInfo(const DeviceTypeInfo *info)
{
    if (!info)
        return;
    // Each part is updated only when both the configuration and the type info have it.
    DevOutSyncConfig *out = outSyncConfig();
    if (out && info->out())
        out->outSyncUpdateDevInfo(info->out());
    DevAdcConfig *adc = adcConfig();
    if (adc && info->adc())
        adc->adcUpdateDevInfo(info->adc());
}

} // namespace KvMeas
