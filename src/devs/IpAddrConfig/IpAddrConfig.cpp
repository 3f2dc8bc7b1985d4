/*
 * Keeps the table of address entries and hands each enabled entry to the resolver that serves its
 * device type. Entries to connect pass through hand(). While connections are held they collect in
 * m_pending until connectPending() starts them in the background; otherwise a connector thread
 * starts and waitFor() blocks behind a wait box. collect() reads each connector's results in
 * order, driven by jobDone notices. retire() deletes a finished connector and emits
 * connectionsDone() once none is left. Removing or unticking an entry takes its address back from
 * the resolver unless another enabled entry still uses that address.
 */
#include "IpAddrConfig.h"

#include "Environment.h"
#include "SettingsArray.h"
#include "devs/DeviceTree.h"
#include "devs/resolver/DevicesResolver.h"
#include "devs/resolver/DevicesResolverIpAddr.h"
#include "log/Log.h"
#include "Ipv4AddrValidator.h"
#include "IpAddrConnector.h"
#include "ThreadsEndWait.h"

#include <QApplication>
#include <QSettings>
#include <QStringList>

namespace KvMeasStudio {

// Only plug-ins whose resolver is an address resolver count; a type name served by two resolvers
// keeps the later one, since QHash::insert replaces.
IpAddrConfig::IpAddrConfig(QObject *parent) : QAbstractTableModel(parent)
{
    const QList<KvDevPlugin *> plugins = Environment::instance()->deviceTree()->devPlugins();
    for (KvDevPlugin *plugin : plugins) {
        KvMeas::DevicesResolverIpAddr *res = dynamic_cast<KvMeas::DevicesResolverIpAddr *>(plugin->resolver());
        if (!res)
            continue;
        const QStringList names = res->ipSupportedDevs();
        for (const QString &name : names)
            m_devs.insert(name, res);
    }
}

IpAddrConfig::~IpAddrConfig()
{
    // Each waits for the call under way.
    stopConnections();
    // Deleting a connector waits for its thread, so no thread is still adding addresses when the
    // entries are taken back below.
    qDeleteAll(m_connectors);
    m_connectors.clear();
    // Every enabled entry's address is removed from its resolver, once per entry, even when two
    // entries share an address.
    for (const Record *rec : qAsConst(m_records)) {
        if (rec->enabled())
            m_devs.value(rec->devname())->remIpAddr(rec->ipAddr());
    }
    qDeleteAll(m_records);
}

int IpAddrConfig::rowCount(const QModelIndex &) const
{
    return m_records.size();
}

int IpAddrConfig::columnCount(const QModelIndex &) const
{
    return COLUMN_CNT;
}

QVariant IpAddrConfig::data(const QModelIndex &index, int role) const
{
    // Rows past the list yield an empty value instead of an out-of-range access.
    if (!index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const Record *rec = m_records.at(index.row());
    // The tick and the type name share the device-type cell; the address column has text only.
    if (role == Qt::DisplayRole) {
        if (index.column() == COLUMN_DEVNAME)
            return rec->devname();
        if (index.column() == COLUMN_IP_ADDR)
            return rec->ipAddr().toString();
    } else if (role == Qt::CheckStateRole && index.column() == COLUMN_DEVNAME) {
        return rec->enabled() ? Qt::Checked : Qt::Unchecked;
    }
    return QVariant();
}

bool IpAddrConfig::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the tick of the type column can be changed; anything else returns false and leaves the
    // entry as it is.
    if (!index.isValid() || index.column() != COLUMN_DEVNAME || role != Qt::CheckStateRole)
        return false;
    // Any state other than Checked, partially checked included, counts as unticked.
    enableRecord(unsigned(index.row()), value.toInt() == Qt::Checked);
    return true;
}

QVariant IpAddrConfig::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == COLUMN_DEVNAME)
        return tr("Device type");
    if (section == COLUMN_IP_ADDR)
        return tr("IP address");
    return QVariant();
}

Qt::ItemFlags IpAddrConfig::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == COLUMN_DEVNAME)
        fl |= Qt::ItemIsUserCheckable;
    return fl;
}

QStringList IpAddrConfig::supportedDevs() const
{
    QStringList names = m_devs.keys();
    // Sorted so the add dialog's type box lists the names in order.
    names.sort();
    return names;
}

const IpAddrConfig::Record *IpAddrConfig::record(QString devname, QHostAddress ip_addr) const
{
    // Entries need not be unique, so the first match in list order is returned.
    for (const Record *rec : m_records) {
        if (rec->devname() == devname && rec->ipAddr() == ip_addr)
            return rec;
    }
    return nullptr;
}

IpAddrConfig::Record *IpAddrConfig::appendRecord(const QString &devname, const QHostAddress &ip_addr, bool enabled)
{
    // A type no resolver serves yields null and adds nothing, so every listed entry has a resolver
    // in m_devs; later m_devs.value() calls rely on this.
    if (!m_devs.contains(devname))
        return nullptr;
    const int row = m_records.size();
    beginInsertRows(QModelIndex(), row, row);
    Record *rec = new Record(devname, ip_addr, enabled);
    m_records.append(rec);
    endInsertRows();
    return rec;
}

void IpAddrConfig::addRecord(QString devname, QHostAddress ip_addr, bool enabled)
{
    Record *rec = appendRecord(devname, ip_addr, enabled);
    // A disabled entry is only listed; an enabled one connects now, or is queued while connections
    // are held.
    if (rec && enabled)
        hand({rec});
}

void IpAddrConfig::remRecord(unsigned idx)
{
    if (idx >= unsigned(m_records.size()))
        return;
    const int row = int(idx);
    beginRemoveRows(QModelIndex(), row, row);
    Record *rec = m_records.takeAt(row);
    // Dropped from the queue first, so connectPending() never starts a job for a deleted entry.
    m_pending.removeAll(rec);
    // Runs after takeAt, so enabledAt() no longer sees this entry and the address is removed only
    // when no other enabled entry uses it.
    takeBack(*rec);
    delete rec;
    endRemoveRows();
}

void IpAddrConfig::enableRecord(unsigned idx, bool enable)
{
    if (idx >= unsigned(m_records.size()))
        return;
    Record *rec = m_records.at(int(idx));
    // Setting the state it already has does nothing, so there is no second connection and no
    // repeated removal.
    if (rec->enabled() == enable)
        return;
    rec->setEnabled(enable);
    // Both columns are reported, although only the tick in the first column changed.
    emit dataChanged(index(int(idx), COLUMN_DEVNAME), index(int(idx), COLUMN_IP_ADDR));
    if (enable) {
        hand({rec});
    } else {
        m_pending.removeAll(rec);
        // setEnabled(false) above already ran, so takeBack sees this entry as off.
        takeBack(*rec);
    }
}

void IpAddrConfig::hand(const QList<Record *> &recs)
{
    if (recs.isEmpty())
        return;
    // While held, entries only queue: no thread and no wait box.
    if (m_hold) {
        m_pending.append(recs);
        return;
    }
    // The blocking path: a connector starts, the wait box stays until its thread ends, then the
    // connector is retired.
    waitFor(startConnector(recs));
}

bool IpAddrConfig::connectPending()
{
    // The hold ends even when nothing waits, so later additions connect at once.
    m_hold = false;
    const QList<Record *> recs = m_pending;
    m_pending.clear();
    // With an empty queue no connector starts and no connectionsDone() follows, which the false
    // return tells the caller.
    if (recs.isEmpty())
        return false;
    // Unlike hand(), this does not wait; results come in through onJobDone, and connectionsDone()
    // follows when the last connector is retired.
    startConnector(recs);
    return true;
}

QList<IpAddrConnector *> IpAddrConfig::stopConnections()
{
    QList<IpAddrConnector *> threads;
    // Only asks each thread to stop. The connectors stay listed and are retired on finished(); the
    // caller gets them to wait on.
    for (IpAddrConnector *connector : qAsConst(m_connectors)) {
        connector->stopRequest();
        threads.append(connector);
    }
    return threads;
}

IpAddrConnector *IpAddrConfig::startConnector(const QList<Record *> &recs)
{
    QList<IpAddrConnector::Job> jobs;
    // The resolver is looked up by type; appendRecord() admitted only types that are in m_devs.
    for (const Record *rec : recs)
        jobs.append({m_devs.value(rec->devname()), rec->devname(), rec->ipAddr()});
    IpAddrConnector *connector = new IpAddrConnector(jobs);
    connect(connector, SIGNAL(jobDone()), this, SLOT(onJobDone()));
    connect(connector, SIGNAL(finished()), this, SLOT(onConnectorFinished()));
    m_connectors.append(connector);
    // The counter starts at 0, so collect() begins with the first job's result.
    m_collected.insert(connector, 0);
    // Signals are connected and the connector is listed before the thread starts, so no notice
    // arrives for a connector the model does not know.
    connector->start();
    return connector;
}

void IpAddrConfig::waitFor(IpAddrConnector *connector)
{
    // The wait box sits over the modal dialog in front, such as the configuration dialog, and
    // otherwise over the active window.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    ThreadsEndWait wait(parent, tr("Connecting to the module at IP address %1..."));
    wait.add(connector, connector->addresses());
    wait.wait();
    // If finished() was already handled during the wait, the connector is no longer listed and
    // retire() does nothing.
    retire(connector);
}

void IpAddrConfig::onJobDone()
{
    IpAddrConnector *connector = static_cast<IpAddrConnector *>(sender());
    // A notice queued by a connector that was already retired is dropped; the pointer is only
    // compared, never followed.
    if (m_connectors.contains(connector))
        collect(connector);
}

void IpAddrConfig::onConnectorFinished()
{
    retire(static_cast<IpAddrConnector *>(sender()));
}

void IpAddrConfig::collect(IpAddrConnector *connector)
{
    // A reference, so the progress is stored. Example: doneCount() is 3 and seen is 1; jobs 1 and
    // 2 are read and seen becomes 3, and the next call reads nothing until doneCount() rises.
    int &seen = m_collected[connector];
    for (; seen < connector->doneCount(); ++seen) {
        const IpAddrConnector::Job &job = connector->jobs().at(seen);
        const KvMeas::Error err = connector->result(seen);
        // A failure is only logged; the entry stays listed and enabled.
        if (!err.isSuccess()) {
            KvMeas::Log::instance()->report(
                KvMeas::LogLevel::Warning,
                tr("Cannot reach the %1 module at IP address %2").arg(job.devname, job.addr.toString()), nullptr,
                err);
        }
        // Removed or unticked while it connected: taken back now.
        if (!enabledAt(job.addr))
            job.resolver->remIpAddr(job.addr);
    }
}

void IpAddrConfig::retire(IpAddrConnector *connector)
{
    // Acts only on a listed connector whose thread has ended; waitFor() and onConnectorFinished()
    // may both call it, and the later call finds nothing to do.
    if (!m_connectors.contains(connector) || !connector->isFinished())
        return;
    // Results are collected before the connector leaves the list, because jobDone notices handled
    // afterwards are dropped.
    collect(connector);
    m_connectors.removeAll(connector);
    m_collected.remove(connector);
    // Its notices still queued find it no longer listed.
    delete connector;
    // Emitted each time the list becomes empty, after a blocking wait too.
    if (m_connectors.isEmpty())
        emit connectionsDone();
}

bool IpAddrConfig::enabledAt(const QHostAddress &addr) const
{
    // Matches on the address alone, whatever the device type.
    for (const Record *rec : m_records) {
        if (rec->enabled() && rec->ipAddr() == addr)
            return true;
    }
    return false;
}

// The resolver keeps one device per address, which other entries may still
// use; `rec` is already out of the list or disabled.
void IpAddrConfig::takeBack(const Record &rec)
{
    if (!enabledAt(rec.ipAddr()))
        m_devs.value(rec.devname())->remIpAddr(rec.ipAddr());
}

void IpAddrConfig::loadSettings(QSettings &set)
{
    const QString array = QStringLiteral("AddrList");
    set.beginGroup(QStringLiteral("IpAddrConfig"));
    const QList<int> elements = storedArrayElements(set, array);
    QList<Record *> enabled;
    for (int n : elements) {
        set.beginGroup(arrayElementGroup(array, n));
        // The address is read through the validator's conversion; one that is not IPv4 is skipped
        // below.
        const QHostAddress addr = Ipv4AddrValidator::toAddress(set.value(QStringLiteral("IpAddr")).toString());
        const bool hasName = set.contains(QStringLiteral("DevName"));
        const QString devname = set.value(QStringLiteral("DevName")).toString();
        const bool isEnabled = set.value(QStringLiteral("Enabled"), false).toBool();
        set.endGroup();
        // Elements without a DevName key or an IPv4 address are skipped, and Enabled defaults to
        // false.
        if (addr.protocol() == QAbstractSocket::IPv4Protocol && hasName) {
            Record *rec = appendRecord(devname, addr, isEnabled);
            if (rec && isEnabled)
                enabled.append(rec);
        }
    }
    set.endGroup();
    // All enabled entries loaded go to one connector together, or into the queue while connections
    // are held.
    hand(enabled);
}

void IpAddrConfig::saveSettings(QSettings &set) const
{
    set.beginGroup(QStringLiteral("IpAddrConfig"));
    // Elements of a longer list saved before would otherwise linger in a file.
    set.remove(QStringLiteral("AddrList"));
    set.beginWriteArray(QStringLiteral("AddrList"), m_records.size());
    for (int i = 0; i < m_records.size(); ++i) {
        const Record *rec = m_records.at(i);
        set.setArrayIndex(i);
        set.setValue(QStringLiteral("IpAddr"), rec->ipAddr().toString());
        set.setValue(QStringLiteral("DevName"), rec->devname());
        set.setValue(QStringLiteral("Enabled"), rec->enabled());
    }
    set.endArray();
    set.endGroup();
}

} // namespace KvMeasStudio
