#ifndef KVMEASSTUDIO_NETWORKBROWSERMODEL_H
#define KVMEASSTUDIO_NETWORKBROWSERMODEL_H

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include "Error.h"
#include "devs/resolver/DeviceNetworkBrowser.h"
#include "devs/resolver/DeviceSvcRecord.h"

class QSettings;

namespace KvMeas {
class DevicesResolverIpAddr;
}

namespace KvMeasStudio {

// The modules that the device families' network browsers find, one row per
// service record. A ticked row's record is handed to its resolver, and its
// instance name is remembered so that the module is ticked again when it is
// found in a later session.
class NetworkBrowserModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct svcRecState {
        QSharedPointer<KvMeas::DeviceSvcRecord> rec;
        bool en;
    };

    static const int COLUMN_INSTANCE = 0;
    static const int COLUMN_DEVNAME = 1;
    static const int COLUMN_DEVSERIAL = 2;
    static const int COLUMN_IPADDR = 3;
    static const int COLUMN_CNT = 4;

    explicit NetworkBrowserModel(QObject *parent = nullptr);
    // Stops browsing and takes the ticked records back from their resolvers.
    ~NetworkBrowserModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool browseIsEnabled() const { return m_enabled; }
    void browseEnable(bool en);
    void browseStart();
    // Waits until every browse thread has ended.
    void browseStop();
    void browseClearResult();

    bool allEnabledDevsPresent() const { return notPresentDevs().isEmpty(); }
    // Remembered instance names that no row has, in remembered order.
    QStringList notPresentDevs() const;
    void removeNotPresentDevs();

    void loadSettings(QSettings &set);
    void saveSettings(QSettings &set) const;

signals:
    void error(KvMeas::Error err);

private slots:
    void onStateChanged(QSharedPointer<KvMeas::DeviceSvcRecord> svcRec,
                        KvMeas::DeviceNetworkBrowser::Event event);

private:
    int findRow(const QSharedPointer<KvMeas::DeviceSvcRecord> &rec) const;
    KvMeas::DevicesResolverIpAddr *resolverOf(const QSharedPointer<KvMeas::DeviceSvcRecord> &rec) const;
    void hand(const QSharedPointer<KvMeas::DeviceSvcRecord> &rec);
    void takeBackTicked(const QList<svcRecState> &rows);

    QList<svcRecState> m_devrecs;
    QList<KvMeas::DeviceNetworkBrowser *> m_browsers;
    QStringList m_enabledDevices;
    bool m_enabled;
    bool m_running;
    QHash<QString, KvMeas::DevicesResolverIpAddr *> m_devsReolvers;
};

} // namespace KvMeasStudio

#endif
