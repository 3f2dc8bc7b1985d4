#ifndef KVMEAS_DEVICESVCRECORD_H
#define KVMEAS_DEVICESVCRECORD_H

#include <QHostAddress>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

namespace KvMeas {

// One network service record of a device found by browsing. Its texts come
// from the network: implementations pass them through plainText().
class DeviceSvcRecord {
public:
    virtual QString instanceName() const = 0;
    virtual QString deviceName() const = 0;
    virtual QString deviceSerial() const = 0;
    virtual QHostAddress hostAddress() const = 0;
    // The two records describe the same service instance.
    virtual bool isEqual(const DeviceSvcRecord *rec) const = 0;
    virtual ~DeviceSvcRecord() = default;

    static constexpr int maxTextLength = 255;
    // At most maxLen characters, without control characters.
    static QString plainText(const QString &text, int maxLen = maxTextLength);
};

} // namespace KvMeas

Q_DECLARE_METATYPE(QSharedPointer<KvMeas::DeviceSvcRecord>)

#endif
