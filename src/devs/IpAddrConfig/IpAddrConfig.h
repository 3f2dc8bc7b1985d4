#ifndef KVMEASSTUDIO_IPADDRCONFIG_H
#define KVMEASSTUDIO_IPADDRCONFIG_H

#include <QAbstractTableModel>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QStringList>

class QSettings;

namespace KvMeas {
class DevicesResolverIpAddr;
}

namespace KvMeasStudio {

class IpAddrConnector;

// The user's list of modules reached by IPv4 address. Every enabled entry is
// handed to the resolver that serves its device type at once; the device
// tree lists the module behind it at its next refresh. Connections run in
// threads of their own; adding, ticking and loading wait for theirs with the
// event loop running, behind a wait box.
class IpAddrConfig : public QAbstractTableModel {
    Q_OBJECT
public:
    class Record {
    public:
        Record(QString devname, QHostAddress ip_addr, bool enabled)
            : m_enabled(enabled), m_devname(devname), m_ip_addr(ip_addr) {}
        bool enabled() const { return m_enabled; }
        QString devname() const { return m_devname; }
        QHostAddress ipAddr() const { return m_ip_addr; }
        void setEnabled(bool en) { m_enabled = en; }

    private:
        bool m_enabled;
        QString m_devname;
        QHostAddress m_ip_addr;
    };

    static const int COLUMN_DEVNAME = 0;
    static const int COLUMN_IP_ADDR = 1;
    static const int COLUMN_CNT = 2;

    explicit IpAddrConfig(QObject *parent = nullptr);
    // Takes the enabled entries back from their resolvers.
    ~IpAddrConfig() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The device type names an entry may have, sorted.
    QStringList supportedDevs() const;
    // The first entry of that type at an equal address, or null.
    const Record *record(QString devname, QHostAddress ip_addr) const;

    // From now on enabled entries wait to be handed over until
    // connectPending(), so that loading does not wait on the network.
    void holdConnections() { m_hold = true; }
    // Hands the waiting entries over in the background and stops holding;
    // connectionsDone() follows. False when none was waiting.
    bool connectPending();
    // Connections under way: entries not begun yet are dropped, the threads
    // end with the call under way.
    QList<IpAddrConnector *> stopConnections();

public slots:
    void addRecord(QString devname, QHostAddress ip_addr, bool enabled = true);
    void remRecord(unsigned idx);
    void enableRecord(unsigned idx, bool enable);
    void loadSettings(QSettings &set);
    void saveSettings(QSettings &set) const;

signals:
    // Every connection under way has ended.
    void connectionsDone();

private slots:
    void onJobDone();
    void onConnectorFinished();

private:
    Record *appendRecord(const QString &devname, const QHostAddress &ip_addr, bool enabled);
    void hand(const QList<Record *> &recs);
    void takeBack(const Record &rec);
    IpAddrConnector *startConnector(const QList<Record *> &recs);
    void waitFor(IpAddrConnector *connector);
    void collect(IpAddrConnector *connector);
    void retire(IpAddrConnector *connector);
    bool enabledAt(const QHostAddress &addr) const;

    QHash<QString, KvMeas::DevicesResolverIpAddr *> m_devs;
    QList<Record *> m_records;
    bool m_hold = false;
    QList<Record *> m_pending;
    QList<IpAddrConnector *> m_connectors;
    // Results of each connector looked at so far.
    QHash<IpAddrConnector *, int> m_collected;
};

} // namespace KvMeasStudio

#endif
