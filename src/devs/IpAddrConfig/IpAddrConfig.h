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

// The user's list of modules reached by IPv4 address. Every enabled entry is
// handed to the resolver that serves its device type at once; the device
// tree lists the module behind it at its next refresh.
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

public slots:
    void addRecord(QString devname, QHostAddress ip_addr, bool enabled = true);
    void remRecord(unsigned idx);
    void enableRecord(unsigned idx, bool enable);
    void loadSettings(QSettings &set);
    void saveSettings(QSettings &set) const;

private:
    void hand(const Record &rec);
    void takeBack(const Record &rec);

    QHash<QString, KvMeas::DevicesResolverIpAddr *> m_devs;
    QList<Record *> m_records;
};

} // namespace KvMeasStudio

#endif
