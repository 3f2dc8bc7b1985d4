/*
 * Provides a fake KvMeas::Device for tests, with no hardware behind it. The constructor gives the
 * Device base a fresh FakeConfig and a FakeInfo that carries its own FakeTypeInfo, so each fake
 * reports the model name and serial it was built with. protOpen() counts each call and returns
 * whatever error the test set beforehand. protClose() counts each call and always succeeds.
 * protConfigure() ignores the configuration and only counts.
 */
#include "FakeDevice.h"

#include "devs/DeviceConfig.h"
#include "devs/DeviceInfo.h"
#include "devs/DeviceTypeInfo.h"

#include <QSettings>

namespace KvTest {

namespace {

// Per-device type information, so each fake can carry its own model name.
class FakeTypeInfo : public KvMeas::DeviceTypeInfo {
public:
    explicit FakeTypeInfo(const QString &name) : m_name(name) {}
    QString deviceTypeName() const override { return m_name; }
    const KvMeas::DeviceTypeInfo *clone() const override { return new FakeTypeInfo(m_name); }
    bool isDynamicAllocated() const override { return true; }

private:
    QString m_name;
};

class FakeInfo : public KvMeas::DeviceInfo {
public:
    FakeInfo(const QString &typeName, const QString &serial) : DeviceInfo(new FakeTypeInfo(typeName), serial) {}
    FakeInfo(const FakeInfo &other) : DeviceInfo(other) {}
    KvMeas::DeviceInfo *clone() const override { return new FakeInfo(*this); }
};

// One value, so configurations can be saved and loaded.
class FakeConfig : public KvMeas::DeviceConfig {
public:
    FakeConfig() = default;
    // Copies m_value as well as the base part, so a clone() keeps the loaded or set value.
    FakeConfig(const FakeConfig &other) : DeviceConfig(other), m_value(other.m_value) {}
    QString configDevTypeName() const override { return QStringLiteral("Fake"); }
    KvMeas::DeviceConfig *clone() const override { return new FakeConfig(*this); }

protected:
    KvMeas::Error protLoadConfig(QSettings &set) override
    {
        // When the key is missing, the current value is the fallback, so a store without "value"
        // leaves a fresh config at 0.
        m_value = set.value(QStringLiteral("value"), m_value).toInt();
        return KvMeas::Error();
    }
    KvMeas::Error protSaveConfig(QSettings &set) const override
    {
        set.setValue(QStringLiteral("value"), m_value);
        return KvMeas::Error();
    }
    KvMeas::Error protUpdateConfig() override { return KvMeas::Error(); }

private:
    int m_value = 0;
};

} // namespace

FakeDevice::FakeDevice(const QString &typeName, const QString &serial, KvMeas::Device::DeviceInterface iface)
    : Device(new FakeConfig(), new FakeInfo(typeName, serial)), m_iface(iface)
{
}

QSharedPointer<FakeDevice> FakeDevice::create(const QString &typeName, const QString &serial,
                                              KvMeas::Device::DeviceInterface iface)
{
    // Allocates the object and its reference count in one block.
    return QSharedPointer<FakeDevice>::create(typeName, serial, iface);
}

KvMeas::Error FakeDevice::protOpen()
{
    ++m_openCount;
    // The counter goes up even when the open fails, and isOpened() follows the chosen result. A
    // test that sets an error sees openCount() 1 and isOpened() false.
    m_opened = m_openResult.isSuccess();
    return m_openResult;
}

KvMeas::Error FakeDevice::protClose()
{
    ++m_closeCount;
    m_opened = false;
    return KvMeas::Error();
}

KvMeas::Error FakeDevice::protConfigure(const KvMeas::DeviceConfig *cfg)
{
    Q_UNUSED(cfg)
    ++m_configureCount;
    return KvMeas::Error();
}

} // namespace KvTest
