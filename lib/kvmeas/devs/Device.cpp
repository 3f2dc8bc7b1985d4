/*
 * Implements the device base class. A device owns one configuration and one identity object and
 * builds its display and settings strings from the identity. It wraps the subclass's open, close
 * and configure hooks with logging. configure() works on a clone of the given configuration,
 * adopts it only when the device accepted it, and otherwise reapplies the previous one.
 * loadConfig() reads settings into a copy and goes through the same path.
 */
#include "Device.h"
#include "DeviceConfig.h"
#include "DeviceInfo.h"
#include "DeviceTypeInfo.h"
#include "../log/Log.h"

#include <QSettings>

namespace KvMeas {

// Takes ownership of cfg and info; the destructor deletes both. The configuration's derived values
// are computed once here, before any type info has been applied to it. Registering Error lets it
// travel as an argument of queued signal connections, such as opProgress, across threads.
Device::Device(DeviceConfig *cfg, const DeviceInfo *info, QObject *parent)
    : QObject(parent), m_cfg(cfg), m_info(info)
{
    if (m_cfg)
        m_cfg->updateConfig();
    qRegisterMetaType<KvMeas::Error>("KvMeas::Error");
}

Device::~Device()
{
    delete m_cfg;
    delete m_info;
}

QString Device::name() const
{
    return devTypeInfo()->deviceTypeName();
}

QString Device::modificationName() const
{
    return devTypeInfo()->devceModificationName();
}

QString Device::serial() const
{
    return m_info ? m_info->serial() : QString();
}

const DeviceTypeInfo *Device::devTypeInfo() const
{
    // Dereferences m_info without a check. name(), modificationName() and configure() therefore
    // need an identity set, while serial() copes with none.
    return m_info->type();
}

QString Device::ifaceName(DeviceInterface iface)
{
    switch (iface) {
    case InterfaceUSB:
        return QStringLiteral("USB");
    case InterfacePCI:
        return QStringLiteral("PCI/PCIe");
    case InterfaceEthernet:
        return QStringLiteral("Ethernet");
    case InterfaceKRT:
        return QStringLiteral("KRT");
    default:
        // Values outside the enum, including InterfaceUnknown, map to "Unknown".
        return QStringLiteral("Unknown");
    }
}

QString Device::ifaceName() const
{
    return ifaceName(iface());
}

QString Device::devStr() const
{
    // Example: modification "A" with serial "12" gives "A, 12"; without a serial the result is
    // just "A".
    QString ret = modificationName();
    const QString ser = serial();
    if (!ser.isEmpty())
        ret += QStringLiteral(", ") + ser;
    return ret;
}

QString Device::devStrFull() const
{
    QString ret = devStr();
    const QString loc = location();
    if (!loc.isEmpty())
        ret += QStringLiteral(" (") + loc + QStringLiteral(")");
    return ret;
}

QString Device::devKey() const
{
    QString ret = devStr() + QStringLiteral(", ") + ifaceName();
    // QSettings treats '/' as a group separator, so "A, 12, PCI/PCIe" becomes "A, 12, PCI|PCIe"
    // and stays a single key.
    ret.replace(QLatin1Char('/'), QLatin1Char('|'));
    return ret;
}

Error Device::open()
{
    const Error err = protOpen();
    if (err.isSuccess())
        Log::instance()->detail(tr("Device opened successfully"), this);
    else
        Log::instance()->error(tr("Device open error"), err, this);
    return err;
}

Error Device::close()
{
    const Error err = protClose();
    if (err.isSuccess())
        Log::instance()->detail(tr("Device closed successfully"), this);
    else
        Log::instance()->error(tr("Device close error"), err, this);
    return err;
}

Error Device::configure(const DeviceConfig *cfg)
{
    // The caller keeps cfg; the device works on its own clone. With no cfg, the current
    // configuration is recomputed and resent in place.
    DeviceConfig *candidate = cfg ? cfg->clone() : m_cfg;
    Error err;
    if (candidate) {
        candidate->updateDevTypeInfo(devTypeInfo());
        // A configuration whose derived values cannot be computed is not sent.
        err = candidate->updateConfig();
    }

    // With no candidate at all, err stays success and protConfigure receives null.
    const bool sent = err.isSuccess();
    if (sent)
        err = protConfigure(candidate);

    // Only a clone is swapped in or discarded here. When the current configuration itself was
    // resent, it stays in place whatever protConfigure recorded in it.
    if (candidate && candidate != m_cfg) {
        if (err.isSuccess()) {
            delete m_cfg;
            m_cfg = candidate;
        } else {
            // Put the device back on the settings it had.
            if (m_cfg && sent)
                protConfigure(m_cfg);
            delete candidate;
        }
    }

    if (err.isSuccess())
        Log::instance()->detail(tr("Device configuration done successfully"), this);
    else
        Log::instance()->error(tr("Device configuration error"), err, this);
    return err;
}

Error Device::loadConfig(QSettings &set, QString key)
{
    if (!m_cfg)
        return Error::Success();
    // configure() clones the copy again, so the copy is deleted here whatever the outcome. A
    // missing group or a foreign type leaves the copy equal to the current settings, which are
    // then resent.
    DeviceConfig *copy = m_cfg->clone();
    Error err = copy->loadConfig(set, key);
    if (err.isSuccess())
        err = configure(copy);
    delete copy;
    return err;
}

Error Device::saveConfig(QSettings &set, QString key)
{
    // No configuration means there is nothing to save, and that is reported as success.
    if (!m_cfg)
        return Error::Success();
    return m_cfg->saveConfig(set, key);
}

void Device::setDevicInfo(const DeviceInfo *info)
{
    // Ignoring the pointer already held keeps it from being deleted while still in use. The device
    // takes ownership of info, and the configuration's ADC and output parts are given the new type
    // info.
    if (!info || info == m_info)
        return;
    const DeviceInfo *old = m_info;
    m_info = info;
    delete old;
    if (m_cfg)
        m_cfg->updateDevTypeInfo(m_info->type());
}

void Device::sendOpProgess(OpStatus status, const QString &descr, int done, int size, const Error &err)
{
    emit opProgress(status, descr, done, size, err);
}

} // namespace KvMeas
