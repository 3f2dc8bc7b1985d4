/*
 * Declares the device base class: identity and configuration accessors, optional capability
 * getters, and public slots that log around the protected open, close and configure hooks. It also
 * declares the progress signal that subclasses emit through sendOpProgess. Subclasses must
 * implement isOpened and the three prot hooks; everything else has a default.
 */
#ifndef KVMEAS_DEVICE_H
#define KVMEAS_DEVICE_H

#include <QObject>
#include <QString>
#include "../Error.h"

class QSettings;

namespace KvMeas {

class DeviceConfig;
class DeviceInfo;
class DeviceTypeInfo;
class DevicesResolver;
class DevOutSync;
class DevOutAsyncDac;
class DevOutAsyncDig;
class DevAdc;
class DevInAsyncDig;

// Base of every device. Owns its current configuration and its identity;
// optional capabilities are mixins announced through the getters (null when absent).
class Device : public QObject {
    Q_OBJECT
public:
    // Reported by iface(); ifaceName() turns it into the text that ends devKey().
    enum DeviceInterface {
        InterfaceUnknown = 0,
        InterfaceUSB = 1,
        InterfacePCI = 2,
        InterfaceEthernet = 3,
        InterfaceKRT = 4
    };

    // Status carried by opProgress; done and size give the progress of the operation named in
    // descr.
    enum OpStatus {
        OpStatusStart = 0,
        OpStatusFinish = 1,
        OpStatusError = 2,
        OpStatusProgress = 3
    };

    Device(DeviceConfig *cfg, const DeviceInfo *info, QObject *parent = nullptr);
    ~Device() override;

    virtual DeviceInterface iface() const { return InterfaceUnknown; }
    virtual QString location() const { return QString(); }
    virtual QString devStr() const;
    virtual QString devStrFull() const;
    virtual QString devKey() const;
    virtual bool isOpened() const = 0;
    virtual DevicesResolver *childResolver() { return nullptr; }
    virtual DevOutSync *devOutSync() { return nullptr; }
    virtual DevOutAsyncDac *devOutAsyncDac() { return nullptr; }
    virtual DevOutAsyncDig *devOutAsyncDig() { return nullptr; }
    virtual DevAdc *devAdc() { return nullptr; }
    virtual DevInAsyncDig *devInAsyncDig() { return nullptr; }

    QString name() const;
    QString modificationName() const;
    QString serial() const;
    QString ifaceName() const;
    static QString ifaceName(DeviceInterface iface);

    // Requires a device identity, which is not checked for null.
    const DeviceTypeInfo *devTypeInfo() const;
    const DeviceInfo *devInfo() const { return m_info; }
    const DeviceConfig *currentConfig() const { return m_cfg; }
    // Changes made through this pointer reach the hardware only on the next configure() call.
    DeviceConfig *mutableConfig() { return m_cfg; }

public slots:
    KvMeas::Error open();
    KvMeas::Error close();
    // Null reapplies the current configuration.
    KvMeas::Error configure(const KvMeas::DeviceConfig *cfg = nullptr);
    KvMeas::Error loadConfig(QSettings &set, QString key);
    // An empty key saves under the key the configuration was last loaded from.
    KvMeas::Error saveConfig(QSettings &set, QString key = QString());

signals:
    // Emitted through sendOpProgess; the constructor registers Error so that queued connections
    // can carry it.
    void opProgress(KvMeas::Device::OpStatus status, QString descr, int done, int size, KvMeas::Error err);
    void devDescrChanged();

protected:
    virtual Error protOpen() = 0;
    virtual Error protClose() = 0;
    // Applies cfg, a configuration of the device's own, to the device; it may
    // record in cfg what the device realised of it.
    virtual Error protConfigure(DeviceConfig *cfg) = 0;

    // Takes ownership of info; null or the pointer already held is ignored.
    void setDevicInfo(const DeviceInfo *info);
    void sendOpProgess(OpStatus status, const QString &descr, int done, int size, const Error &err);

private:
    // Owned; replaced only by a configuration clone the device accepted.
    DeviceConfig *m_cfg;
    // Owned; replaced by setDevicInfo, which deletes the previous object.
    const DeviceInfo *m_info;
};

} // namespace KvMeas

#endif
