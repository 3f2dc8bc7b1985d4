#include "IpAddrConfig.h"

#include "Environment.h"
#include "SettingsArray.h"
#include "devs/DeviceTree.h"
#include "devs/resolver/DevicesResolver.h"
#include "devs/resolver/DevicesResolverIpAddr.h"
#include "log/Log.h"
#include "Ipv4AddrValidator.h"

#include <QSettings>

namespace KvMeasStudio {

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
    if (!index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const Record *rec = m_records.at(index.row());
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
    if (!index.isValid() || index.column() != COLUMN_DEVNAME || role != Qt::CheckStateRole)
        return false;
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
    names.sort();
    return names;
}

const IpAddrConfig::Record *IpAddrConfig::record(QString devname, QHostAddress ip_addr) const
{
    for (const Record *rec : m_records) {
        if (rec->devname() == devname && rec->ipAddr() == ip_addr)
            return rec;
    }
    return nullptr;
}

void IpAddrConfig::addRecord(QString devname, QHostAddress ip_addr, bool enabled)
{
    if (!m_devs.contains(devname))
        return;
    const int row = m_records.size();
    beginInsertRows(QModelIndex(), row, row);
    Record *rec = new Record(devname, ip_addr, enabled);
    m_records.append(rec);
    if (enabled)
        hand(*rec);
    endInsertRows();
}

void IpAddrConfig::remRecord(unsigned idx)
{
    if (idx >= unsigned(m_records.size()))
        return;
    const int row = int(idx);
    beginRemoveRows(QModelIndex(), row, row);
    Record *rec = m_records.takeAt(row);
    takeBack(*rec);
    delete rec;
    endRemoveRows();
}

void IpAddrConfig::enableRecord(unsigned idx, bool enable)
{
    if (idx >= unsigned(m_records.size()))
        return;
    Record *rec = m_records.at(int(idx));
    if (rec->enabled() == enable)
        return;
    rec->setEnabled(enable);
    if (enable)
        hand(*rec);
    else
        takeBack(*rec);
    emit dataChanged(index(int(idx), COLUMN_DEVNAME), index(int(idx), COLUMN_IP_ADDR));
}

void IpAddrConfig::hand(const Record &rec)
{
    const KvMeas::Error err = m_devs.value(rec.devname())->addIpAddr(rec.devname(), rec.ipAddr());
    if (!err.isSuccess()) {
        KvMeas::Log::instance()->report(
            KvMeas::LogLevel::Warning,
            tr("Cannot reach the %1 module at IP address %2").arg(rec.devname(), rec.ipAddr().toString()),
            nullptr, err);
    }
}

// The resolver keeps one device per address, which other entries may still
// use; `rec` is already out of the list or disabled.
void IpAddrConfig::takeBack(const Record &rec)
{
    for (const Record *other : qAsConst(m_records)) {
        if (other != &rec && other->enabled() && other->ipAddr() == rec.ipAddr())
            return;
    }
    m_devs.value(rec.devname())->remIpAddr(rec.ipAddr());
}

void IpAddrConfig::loadSettings(QSettings &set)
{
    const QString array = QStringLiteral("AddrList");
    set.beginGroup(QStringLiteral("IpAddrConfig"));
    const QList<int> elements = storedArrayElements(set, array);
    for (int n : elements) {
        set.beginGroup(arrayElementGroup(array, n));
        const QHostAddress addr = Ipv4AddrValidator::toAddress(set.value(QStringLiteral("IpAddr")).toString());
        const bool hasName = set.contains(QStringLiteral("DevName"));
        const QString devname = set.value(QStringLiteral("DevName")).toString();
        const bool enabled = set.value(QStringLiteral("Enabled"), false).toBool();
        set.endGroup();
        if (addr.protocol() == QAbstractSocket::IPv4Protocol && hasName)
            addRecord(devname, addr, enabled);
    }
    set.endGroup();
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
