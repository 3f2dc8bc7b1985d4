#ifndef KVTEST_FAKEDEVICE_H
#define KVTEST_FAKEDEVICE_H

#include <QSharedPointer>
#include <QString>

#include "devs/Device.h"

namespace KvTest {

// A device with no hardware behind it: a fixed model name, serial number and
// interface, an open result chosen by the test, and call counters.
class FakeDevice : public KvMeas::Device {
    Q_OBJECT
public:
    FakeDevice(const QString &typeName, const QString &serial,
               KvMeas::Device::DeviceInterface iface = KvMeas::Device::InterfaceUSB);

    static QSharedPointer<FakeDevice> create(const QString &typeName, const QString &serial,
                                             KvMeas::Device::DeviceInterface iface = KvMeas::Device::InterfaceUSB);

    KvMeas::Device::DeviceInterface iface() const override { return m_iface; }
    bool isOpened() const override { return m_opened; }

    void setOpenResult(const KvMeas::Error &err) { m_openResult = err; }
    int openCount() const { return m_openCount; }
    int closeCount() const { return m_closeCount; }
    int configureCount() const { return m_configureCount; }

protected:
    KvMeas::Error protOpen() override;
    KvMeas::Error protClose() override;
    KvMeas::Error protConfigure(const KvMeas::DeviceConfig *cfg) override;

private:
    KvMeas::Device::DeviceInterface m_iface;
    bool m_opened = false;
    KvMeas::Error m_openResult;
    int m_openCount = 0;
    int m_closeCount = 0;
    int m_configureCount = 0;
};

} // namespace KvTest

#endif
