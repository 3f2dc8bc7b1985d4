/*
 * Lists the service records announced by the resolvers' network browsers, one row each. Each row
 * has a tick that hands its record to the resolver of its device type or takes it back. Ticked
 * instance names are kept in m_enabledDevices apart from the rows, so a record that is announced
 * again is handed over without a new tick. browseEnable() starts and stops all browsers together;
 * stopping drops queued announcements, and switching off also clears the rows. saveSettings()
 * stores the names list.
 */
#include "NetworkBrowserModel.h"

#include "Environment.h"
#include "SettingsArray.h"
#include "devs/DeviceTree.h"
#include "devs/resolver/DevicesResolver.h"
#include "devs/resolver/DevicesResolverIpAddr.h"
#include "log/Log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QSettings>
#include <climits>

namespace KvMeasStudio {

// Only address resolvers that have a browser are used. Browser errors are passed on as this
// model's error(), without the text argument.
NetworkBrowserModel::NetworkBrowserModel(QObject *parent)
    : QAbstractTableModel(parent), m_enabled(false), m_running(false)
{
    const QList<KvDevPlugin *> plugins = Environment::instance()->deviceTree()->devPlugins();
    for (KvDevPlugin *plugin : plugins) {
        KvMeas::DevicesResolverIpAddr *res = dynamic_cast<KvMeas::DevicesResolverIpAddr *>(plugin->resolver());
        if (!res || !res->netBrowser())
            continue;
        KvMeas::DeviceNetworkBrowser *browser = res->netBrowser();
        connect(browser,
                SIGNAL(stateChanged(QSharedPointer<KvMeas::DeviceSvcRecord>,KvMeas::DeviceNetworkBrowser::Event)),
                this, SLOT(onStateChanged(QSharedPointer<KvMeas::DeviceSvcRecord>,KvMeas::DeviceNetworkBrowser::Event)));
        connect(browser, SIGNAL(error(KvMeas::Error,QString)), this, SIGNAL(error(KvMeas::Error)));
        m_browsers.append(browser);
        const QStringList names = res->ipSupportedDevs();
        for (const QString &name : names)
            m_devsReolvers.insert(name, res);
    }
}

NetworkBrowserModel::~NetworkBrowserModel()
{
    // The browsers stop first, so no new row can arrive, and then every ticked record is taken
    // back.
    browseStop();
    takeBackTicked(m_devrecs);
}

int NetworkBrowserModel::rowCount(const QModelIndex &) const
{
    return m_devrecs.size();
}

int NetworkBrowserModel::columnCount(const QModelIndex &) const
{
    return COLUMN_CNT;
}

QVariant NetworkBrowserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_devrecs.size())
        return QVariant();
    const svcRecState &st = m_devrecs.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case COLUMN_INSTANCE:
            return st.rec->instanceName();
        case COLUMN_DEVNAME:
            return st.rec->deviceName();
        case COLUMN_DEVSERIAL:
            return st.rec->deviceSerial();
        case COLUMN_IPADDR:
            return st.rec->hostAddress().toString();
        default:
            break;
        }
    } else if (role == Qt::CheckStateRole && index.column() == COLUMN_INSTANCE) {
        return st.en ? Qt::Checked : Qt::Unchecked;
    }
    return QVariant();
}

bool NetworkBrowserModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_devrecs.size() || index.column() != COLUMN_INSTANCE)
        return false;
    // Any other role on that column is accepted but changes nothing.
    if (role != Qt::CheckStateRole)
        return true;
    const bool en = value.toInt() == Qt::Checked;
    svcRecState &st = m_devrecs[index.row()];
    if (en == st.en)
        return true;
    st.en = en;
    const QSharedPointer<KvMeas::DeviceSvcRecord> rec = st.rec;
    // When no resolver serves the device name, the tick changes only the row and is not
    // remembered.
    KvMeas::DevicesResolverIpAddr *res = resolverOf(rec);
    if (res) {
        const QString name = rec->instanceName();
        if (en) {
            hand(rec);
            // Names stay unique, so one untick removes a name fully.
            if (!m_enabledDevices.contains(name))
                m_enabledDevices.append(name);
        } else {
            res->remSvcRec(rec);
            m_enabledDevices.removeAll(name);
        }
    }
    emit dataChanged(index, index);
    return true;
}

QVariant NetworkBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case COLUMN_INSTANCE:
        return tr("Instance name");
    case COLUMN_DEVNAME:
        return tr("Device name");
    case COLUMN_DEVSERIAL:
        return tr("Device serial");
    case COLUMN_IPADDR:
        return tr("IP address");
    default:
        return QVariant();
    }
}

Qt::ItemFlags NetworkBrowserModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == COLUMN_INSTANCE)
        fl |= Qt::ItemIsUserCheckable;
    return fl;
}

void NetworkBrowserModel::browseEnable(bool en)
{
    // Stored before browseStart(), which checks it.
    m_enabled = en;
    if (en) {
        if (!m_running)
            browseStart();
    } else {
        if (m_running)
            browseStop();
        // Switching off clears the rows every time and takes back the ticked records.
        browseClearResult();
    }
}

void NetworkBrowserModel::browseStart()
{
    if (!m_enabled || m_running)
        return;
    for (KvMeas::DeviceNetworkBrowser *browser : qAsConst(m_browsers))
        browser->start();
    m_running = true;
}

void NetworkBrowserModel::browseStop()
{
    // All browsers are asked first and waited for afterwards, so they wind down at the same time
    // instead of one after another.
    for (KvMeas::DeviceNetworkBrowser *browser : qAsConst(m_browsers))
        browser->stopRequest();
    for (KvMeas::DeviceNetworkBrowser *browser : qAsConst(m_browsers))
        browser->stopWiat(ULONG_MAX);
    m_running = false;
    // Events of the ended browse still queued for this model describe a
    // session that is over; the next one announces every record afresh.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void NetworkBrowserModel::browseClearResult()
{
    if (m_devrecs.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_devrecs.size() - 1);
    // A copy is kept so the records are taken back after the rows have left the views.
    const QList<svcRecState> removed = m_devrecs;
    m_devrecs.clear();
    endRemoveRows();
    takeBackTicked(removed);
}

QStringList NetworkBrowserModel::notPresentDevs() const
{
    // Ticked names that no listed row carries. Example: names A, B and C with rows for A and C
    // give B. The loop stops early once nothing is left.
    QStringList names = m_enabledDevices;
    for (const svcRecState &st : m_devrecs) {
        if (names.isEmpty())
            break;
        names.removeAll(st.rec->instanceName());
    }
    return names;
}

void NetworkBrowserModel::removeNotPresentDevs()
{
    const QStringList gone = notPresentDevs();
    for (const QString &name : gone)
        m_enabledDevices.removeAll(name);
}

void NetworkBrowserModel::onStateChanged(QSharedPointer<KvMeas::DeviceSvcRecord> svcRec,
                                         KvMeas::DeviceNetworkBrowser::Event event)
{
    if (!svcRec)
        return;
    const int row = findRow(svcRec);
    KvMeas::DevicesResolverIpAddr *res = resolverOf(svcRec);

    // A record announced again while its row is still listed replaces it:
    // one module never gets two rows, nor two devices behind them.
    if (event == KvMeas::DeviceNetworkBrowser::EventChange
        || (event == KvMeas::DeviceNetworkBrowser::EventAdd && row >= 0)) {
        // A change for a record without a row is ignored, not added.
        if (row < 0)
            return;
        // The row keeps its tick; only the record it shows is replaced.
        m_devrecs[row].rec = svcRec;
        emit dataChanged(index(row, COLUMN_INSTANCE), index(row, COLUMN_IPADDR));
        if (res)
            res->updateSvcRec(svcRec);
        return;
    }

    if (event == KvMeas::DeviceNetworkBrowser::EventRemoved) {
        if (row < 0)
            return;
        beginRemoveRows(QModelIndex(), row, row);
        m_devrecs.removeAt(row);
        endRemoveRows();
        // The record is taken back from its resolver whether or not its row was ticked.
        if (res)
            res->remSvcRec(svcRec);
        return;
    }

    // Any other event is ignored.
    if (event != KvMeas::DeviceNetworkBrowser::EventAdd)
        return;
    const QString name = svcRec->instanceName();
    // The tick is restored from the remembered names, so a module ticked earlier is used again as
    // soon as it is announced.
    const bool en = m_enabledDevices.contains(name);
    const int newRow = m_devrecs.size();
    beginInsertRows(QModelIndex(), newRow, newRow);
    m_devrecs.append(svcRecState{svcRec, en});
    endInsertRows();
    // Without a resolver the row shows ticked but nothing is handed over.
    if (en && res) {
        KvMeas::Log::instance()->info(tr("Network device \"%1\" (%2 %3) was found again and is used")
                                          .arg(name, svcRec->deviceName(), svcRec->deviceSerial()));
        hand(svcRec);
    }
}

int NetworkBrowserModel::findRow(const QSharedPointer<KvMeas::DeviceSvcRecord> &rec) const
{
    for (int i = 0; i < m_devrecs.size(); ++i) {
        // Compared with isEqual(), not by pointer, so a fresh record object for the same service
        // finds its row.
        if (rec->isEqual(m_devrecs.at(i).rec.data()))
            return i;
    }
    return -1;
}

KvMeas::DevicesResolverIpAddr *NetworkBrowserModel::resolverOf(const QSharedPointer<KvMeas::DeviceSvcRecord> &rec) const
{
    // Null when no resolver serves that device name; callers check this before hand().
    return m_devsReolvers.value(rec->deviceName(), nullptr);
}

void NetworkBrowserModel::hand(const QSharedPointer<KvMeas::DeviceSvcRecord> &rec)
{
    // A failure is only logged; the row stays ticked and its name stays remembered.
    const KvMeas::Error err = resolverOf(rec)->addSvcRec(rec);
    if (!err.isSuccess()) {
        KvMeas::Log::instance()->report(KvMeas::LogLevel::Warning,
                                        tr("Cannot reach network device \"%1\"").arg(rec->instanceName()),
                                        nullptr, err);
    }
}

void NetworkBrowserModel::takeBackTicked(const QList<svcRecState> &rows)
{
    for (const svcRecState &st : rows) {
        KvMeas::DevicesResolverIpAddr *res = st.en ? resolverOf(st.rec) : nullptr;
        if (res)
            res->remSvcRec(st.rec);
    }
}

void NetworkBrowserModel::loadSettings(QSettings &set)
{
    // Browsing stops and rows clear before the names are replaced, so records are taken back under
    // the old ticks and no announcement meets a half-loaded list.
    if (m_running)
        browseStop();
    browseClearResult();

    const QString array = QStringLiteral("EnabledDevs");
    set.beginGroup(QStringLiteral("NetworkBrowserModel"));
    // Browsing is on when nothing is stored.
    const bool en = set.value(QStringLiteral("Enabled"), true).toBool();
    m_enabledDevices.clear();
    const QList<int> elements = storedArrayElements(set, array);
    for (int n : elements) {
        set.beginGroup(arrayElementGroup(array, n));
        const QString name = set.value(QStringLiteral("InstanceName")).toString();
        set.endGroup();
        if (!name.isEmpty())
            m_enabledDevices.append(name);
    }
    set.endGroup();
    // On, the browsers start again and announce every record; off, the rows, already empty, stay
    // empty.
    browseEnable(en);
}

void NetworkBrowserModel::saveSettings(QSettings &set) const
{
    set.beginGroup(QStringLiteral("NetworkBrowserModel"));
    set.setValue(QStringLiteral("Enabled"), m_enabled);
    // Removed first, so elements of a longer list saved earlier do not remain.
    set.remove(QStringLiteral("EnabledDevs"));
    set.beginWriteArray(QStringLiteral("EnabledDevs"), m_enabledDevices.size());
    for (int i = 0; i < m_enabledDevices.size(); ++i) {
        set.setArrayIndex(i);
        set.setValue(QStringLiteral("InstanceName"), m_enabledDevices.at(i));
    }
    set.endArray();
    set.endGroup();
}

} // namespace KvMeasStudio
