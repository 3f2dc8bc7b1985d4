/*
 * Finds the family's modules and keeps them as shared Device objects in three collections: local
 * USB and PCI modules, modules registered by IPv4 address, and modules built from network service
 * records. Local modules are enumerated again on every getDevList call. Each model's records are
 * counted, read into one zeroed array and matched to existing devices by serial and name, so a
 * device keeps its object and receives a fresh record. Records that match no device become new
 * devices, and devices that match no record are dropped. The address map is shared across threads
 * under m_tcpLock; the other lists are used without a lock.
 */
#include "m730Resolver.h"
#include "m730.h"
#include "n730NetBrowser.h"
#include "n730SvcRecord.h"
#include "modules/N730/N730.h"
#include "modules/N730/N730TypeInfo.h"
#include "modules/P730/P730.h"
#include "modules/P730/P730TypeInfo.h"
#include "modules/R36/R36.h"
#include "modules/R36/R36TypeInfo.h"
#include "StdErrors.h"
#include "log/Log.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <cstring>
#include <vector>

namespace KvMeas {

namespace {

// Error code mapped through m730::error when addIpAddr is given a model name that cannot be
// reached by address.
const int errInvalidDevice = -28;

QString recName(const t_m730_devrec &rec)
{
    return m730::recordText(rec.devname, sizeof rec.devname);
}

// A new device of the model the record names; null for any other name.
QSharedPointer<Device> newDevice(const t_m730_devrec &rec, bool withP730)
{
    const QString name = recName(rec);
    if (name == N730TypeInfo::name())
        return QSharedPointer<Device>(new N730(&rec));
    if (name == R36TypeInfo::name())
        return QSharedPointer<Device>(new R36(&rec));
    // Network callers pass withP730 false, so a P730 name in a network record yields null.
    if (withP730 && name == P730TypeInfo::name())
        return QSharedPointer<Device>(new P730(&rec));
    // On null, refreshLocalDevs and addSvcRec free the record themselves.
    return QSharedPointer<Device>();
}

} // namespace

m730Resolver *m730Resolver::resolver()
{
    // Function-local static: built on first use and destroyed at exit.
    static m730Resolver instance;
    return &instance;
}

QList<QSharedPointer<Device>> m730Resolver::getDevList()
{
    // The local modules are enumerated again on each call; the address map is copied under its
    // lock because addIpAddr may fill it from another thread.
    refreshLocalDevs();
    QList<QSharedPointer<Device>> list = m_devs;
    {
        QMutexLocker lock(&m_tcpLock);
        list.append(m_tcpDevs.values());
    }
    list.append(m_svcDevs);
    return list;
}

// A list that cannot be read leaves the devices as they were, or without
// its modules: the user is told why.
void m730Resolver::warnListFailed(const QString &model, Device::DeviceInterface iface, int res)
{
    Log::instance()->report(LogLevel::Warning,
                            tr("Cannot get the list of %1 modules on %2").arg(model, Device::ifaceName(iface)),
                            nullptr, m730::error(res));
}

void m730Resolver::refreshLocalDevs()
{
    unsigned n730Cnt = 0, r36Cnt = 0, p730Cnt = 0;
    // Called with no buffer and size 0 to learn each model's record count; any failure here
    // returns before m_devs is touched.
    int res = N730_UsbGetDevRecordsList(nullptr, 0, 0, &n730Cnt);
    if (res < 0) {
        warnListFailed(N730TypeInfo::name(), Device::InterfaceUSB, res);
        return;
    }
    res = R36_UsbGetDevRecordsList(nullptr, 0, 0, &r36Cnt);
    if (res < 0) {
        warnListFailed(R36TypeInfo::name(), Device::InterfaceUSB, res);
        return;
    }
    res = P730_GetDevRecordsList(nullptr, 0, 0, &p730Cnt);
    if (res < 0) {
        warnListFailed(P730TypeInfo::name(), Device::InterfacePCI, res);
        return;
    }

    // Modules may come or go between the count and the read: only the
    // records actually written are used, each list within its own room.
    const size_t total = size_t(n730Cnt) + r36Cnt + p730Cnt;
    // Example: counts 2, 1 and 0 give a vector of 4 zeroed records; N730 fills from index 0 and
    // R36 from index 2, giving filled = 3.
    std::vector<t_m730_devrec> recs(total + 1);
    std::memset(recs.data(), 0, recs.size() * sizeof(t_m730_devrec));
    // When no module is present, filled stays 0 and every existing local device is removed below.
    int filled = 0;
    if (total != 0) {
        // Each read is capped at its own count. A failed N730 read returns and leaves the devices
        // as they were, while a failed R36 or P730 read only warns, and those modules then drop
        // out below.
        filled = N730_UsbGetDevRecordsList(recs.data(), n730Cnt, 0, nullptr);
        if (filled < 0) {
            warnListFailed(N730TypeInfo::name(), Device::InterfaceUSB, filled);
            return;
        }
        filled = qMin<int>(filled, static_cast<int>(n730Cnt));
        const int r = R36_UsbGetDevRecordsList(recs.data() + filled, r36Cnt, 0, nullptr);
        if (r > 0)
            filled += qMin<int>(r, static_cast<int>(r36Cnt));
        else if (r < 0)
            warnListFailed(R36TypeInfo::name(), Device::InterfaceUSB, r);
        const int p = P730_GetDevRecordsList(recs.data() + filled, p730Cnt, 0, nullptr);
        if (p > 0)
            filled += qMin<int>(p, static_cast<int>(p730Cnt));
        else if (p < 0)
            warnListFailed(P730TypeInfo::name(), Device::InterfacePCI, p);
    }

    // Marks records already given to an existing device, so two devices with the same serial and
    // name never share one record.
    std::vector<bool> handedOver(static_cast<size_t>(filled), false);
    for (auto it = m_devs.begin(); it != m_devs.end();) {
        // An entry that is not an m730 object gets a null dev, never matches, and is removed.
        m730 *dev = qobject_cast<m730 *>(it->data());
        int found = -1;
        for (int i = 0; dev && i < filled && found < 0; ++i) {
            if (!handedOver[i] && m730::recordText(recs[i].serial, sizeof recs[i].serial) == dev->serial()
                && recName(recs[i]) == dev->name()) {
                found = i;
            }
        }
        if (found < 0) {
            // No record names this device, so its object leaves the list.
            it = m_devs.erase(it);
            continue;
        }
        // The device object is kept and takes the fresh record.
        dev->setNewDevrecord(&recs[found]);
        std::memset(recs[found].devname, 0, sizeof recs[found].devname);
        handedOver[found] = true;
        ++it;
    }

    // Leftover records are modules new since the last refresh. A record whose name no model
    // recognises is freed here, because no device takes ownership of it.
    for (int i = 0; i < filled; ++i) {
        if (handedOver[i])
            continue;
        const QSharedPointer<Device> dev = newDevice(recs[i], true);
        if (dev)
            m_devs.append(dev);
        else
            M730_FreeDevRecordList(&recs[i], 1);
    }
}

Error m730Resolver::addIpAddr(QString devname, QHostAddress addr)
{
    bool isV4 = false;
    // Only IPv4 addresses are accepted, and the 32-bit address is the map key.
    const quint32 key = addr.toIPv4Address(&isV4);
    if (!isV4)
        return StdErrors::InvalidParameter();
    {
        QMutexLocker lock(&m_tcpLock);
        // An address that is already registered succeeds without contacting the network again.
        if (m_tcpDevs.contains(key))
            return Error::Success();
    }
    // Only the names of the models reachable over Ethernet, before anything is asked of the network.
    if (devname != N730TypeInfo::name() && devname != R36TypeInfo::name())
        return m730::error(errInvalidDevice);

    t_m730_devrec rec;
    std::memset(&rec, 0, sizeof rec);
    // The same N730 call builds the record for both accepted models.
    const Error err = m730::error(N730_MakeDevRecordByIpAddr(&rec, key, 0, m_con_tout));
    if (!err.isSuccess())
        return err;

    const QByteArray name = devname.toLocal8Bit();
    std::memset(rec.devname, 0, sizeof rec.devname);
    // The caller's model name replaces the record's name, cut so that at least one zero byte
    // remains: with an n-byte field, at most n-1 bytes are copied.
    std::memcpy(rec.devname, name.constData(), qMin<size_t>(name.size(), sizeof rec.devname - 1));
    const QSharedPointer<Device> dev = newDevice(rec, false);
    // A connection thread hands the device, its children with it (the output
    // tracker and modes, which take the stream thread's queued reports), to
    // the GUI thread before it ends.
    QCoreApplication *app = QCoreApplication::instance();
    // Skipped when there is no application object or when the device already lives in the
    // application's thread.
    if (dev && app && dev->thread() != app->thread())
        dev->moveToThread(app->thread());
    QMutexLocker lock(&m_tcpLock);
    // Another thread may have registered the address meanwhile.
    if (!m_tcpDevs.contains(key))
        m_tcpDevs.insert(key, dev);
    // If another thread registered the address first, the new device is dropped when dev goes out
    // of scope, and success is still returned.
    return err;
}

void m730Resolver::remIpAddr(QHostAddress addr)
{
    bool isV4 = false;
    const quint32 key = addr.toIPv4Address(&isV4);
    // Addresses that are not IPv4 are ignored silently.
    if (!isV4)
        return;
    // Declared before the locker; locals are destroyed in reverse order, so the lock is freed
    // before this pointer.
    QSharedPointer<Device> gone;
    QMutexLocker lock(&m_tcpLock);
    // The device goes after the lock is released.
    gone = m_tcpDevs.take(key);
}

bool m730Resolver::isIpAddrDevice(const Device *dev) const
{
    QMutexLocker lock(&m_tcpLock);
    for (const QSharedPointer<Device> &tcp : m_tcpDevs) {
        // A null dev is never reported, even if the map holds a null entry.
        if (tcp.data() == dev)
            return dev != nullptr;
    }
    return false;
}

QStringList m730Resolver::ipSupportedDevs()
{
    // The model names that addIpAddr accepts.
    return {N730TypeInfo::name(), R36TypeInfo::name()};
}

DeviceNetworkBrowser *m730Resolver::netBrowser()
{
    // One browser for the process, created on the first call.
    static n730NetBrowser browser;
    return &browser;
}

Error m730Resolver::addSvcRec(QSharedPointer<DeviceSvcRecord> rec)
{
    const n730SvcRecord *svc = dynamic_cast<const n730SvcRecord *>(rec.data());
    // Records of other kinds are not handled by this family; they are accepted without effect.
    if (!svc)
        return Error::Success();

    t_m730_devrec devrec;
    std::memset(&devrec, 0, sizeof devrec);
    const Error err = m730::error(N730_MakeDevRecordByEthSvc(&devrec, svc->handle(), 0, m_con_tout));
    if (!err.isSuccess())
        return err;
    const QSharedPointer<Device> dev = newDevice(devrec, false);
    // A record whose model is neither N730 nor R36 is freed and reported as success without being
    // listed.
    if (!dev) {
        M730_FreeDevRecordList(&devrec, 1);
        return err;
    }
    // m_svcDevs and m_svcList grow together, so index i of one matches index i of the other;
    // remSvcRec relies on this.
    m_svcDevs.append(dev);
    m_svcList.append(rec);
    return err;
}

void m730Resolver::updateSvcRec(QSharedPointer<DeviceSvcRecord> rec)
{
    // Changes to a known record have no effect on its device.
    Q_UNUSED(rec)
}

void m730Resolver::remSvcRec(QSharedPointer<DeviceSvcRecord> rec)
{
    // A null record removes nothing, and only the first entry equal to the record is removed.
    if (!rec)
        return;
    for (int i = 0; i < m_svcList.size(); ++i) {
        if (rec->isEqual(m_svcList.at(i).data())) {
            m_svcDevs.removeAt(i);
            m_svcList.removeAt(i);
            return;
        }
    }
}

} // namespace KvMeas
