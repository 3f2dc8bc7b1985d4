/*
 * Supplies a device the log tests can name without hardware. TestDevice builds its DeviceInfo from
 * one shared static TestTypeInfo and the serial it is given. Its open, close and configure steps
 * all return success, and isOpened always reports false.
 */
#ifndef TESTDEVICE_H
#define TESTDEVICE_H

#include "devs/Device.h"
#include "devs/DeviceInfo.h"
#include "devs/DeviceTypeInfo.h"

// The smallest device the log can name: a model name and a serial number.
class TestTypeInfo : public KvMeas::DeviceTypeInfo {
public:
    QString deviceTypeName() const override { return QStringLiteral("T730"); }
    // The log tests expect this modification name, not the type name, as the prefix of a device's
    // messages, for example "T730-2, 1234: Started".
    QString devceModificationName() const override { return QStringLiteral("T730-2"); }
};

class TestInfo : public KvMeas::DeviceInfo {
public:
    TestInfo(const KvMeas::DeviceTypeInfo *type, const QString &serial) : KvMeas::DeviceInfo(type, serial) {}
    // A clone points at the same type object and copies only the serial.
    KvMeas::DeviceInfo *clone() const override { return new TestInfo(type(), serial()); }
};

class TestDevice : public KvMeas::Device {
public:
    // The device info is created with a pointer to s_type, so that object has to outlive every
    // TestInfo.
    explicit TestDevice(const QString &serial) : KvMeas::Device(nullptr, new TestInfo(&s_type, serial)) {}
    bool isOpened() const override { return false; }

protected:
    KvMeas::Error protOpen() override { return KvMeas::Error::Success(); }
    KvMeas::Error protClose() override { return KvMeas::Error::Success(); }
    KvMeas::Error protConfigure(KvMeas::DeviceConfig *) override { return KvMeas::Error::Success(); }

private:
    // Being static and inline, this type object is shared by every TestDevice and lives for the
    // whole program, which keeps the type pointer held by each TestInfo and its clones valid.
    static inline TestTypeInfo s_type;
};

#endif
