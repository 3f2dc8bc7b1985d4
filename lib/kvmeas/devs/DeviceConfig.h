/*
 * Declares the abstract device configuration: optional ADC and synchronous output parts, cloning,
 * and load, save and update entry points backed by protected hooks.
 */
#ifndef KVMEAS_DEVICECONFIG_H
#define KVMEAS_DEVICECONFIG_H

#include <QString>
#include "../Error.h"

class QSettings;

namespace KvMeas {

class DevAdcConfig;
class DevOutSyncConfig;
class DeviceTypeInfo;

// A device's cloneable configuration, saved to and loaded from a settings group.
class DeviceConfig {
public:
    virtual const DevAdcConfig *adcConfig() const { return nullptr; }
    virtual const DevOutSyncConfig *outSyncConfig() const { return nullptr; }
    virtual QString configDevTypeName() const = 0;
    // Used by Device::configure, which either adopts or deletes the clone.
    virtual DeviceConfig *clone() const = 0;
    virtual ~DeviceConfig() = default;

    // The non-const getters call the const virtuals and drop const, so subclasses override only
    // the const pair.
    DevAdcConfig *adcConfig() { return const_cast<DevAdcConfig *>(static_cast<const DeviceConfig *>(this)->adcConfig()); }
    DevOutSyncConfig *outSyncConfig()
    {
        return const_cast<DevOutSyncConfig *>(static_cast<const DeviceConfig *>(this)->outSyncConfig());
    }

    Error loadConfig(QSettings &set, const QString &key);
    Error saveConfig(QSettings &set, const QString &key) const;
    Error updateConfig();
    void updateDevTypeInfo(const DeviceTypeInfo *info);
    QString currentKey() const { return m_curKey; }

    // Settings value name under which saveConfig stores the type and loadConfig checks it.
    static QString configDevTypeKeyName() { return QStringLiteral("configDevTypeName"); }

protected:
    DeviceConfig() = default;
    // A clone starts without the key it was loaded from.
    DeviceConfig(const DeviceConfig &) {}
    DeviceConfig &operator=(const DeviceConfig &) = delete;

    // Reads values from the group that loadConfig has already opened.
    virtual Error protLoadConfig(QSettings &set) = 0;
    virtual Error protSaveConfig(QSettings &set) const = 0;
    // Computes derived values. An error here stops Device::configure before anything is sent to
    // the device.
    virtual Error protUpdateConfig() = 0;

    void reportLoadWarning(const QString &msg) const;

private:
    QString m_curKey;
};

} // namespace KvMeas

#endif
