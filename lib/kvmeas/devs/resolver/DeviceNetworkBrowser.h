#ifndef KVMEAS_DEVICENETWORKBROWSER_H
#define KVMEAS_DEVICENETWORKBROWSER_H

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <atomic>
#include "DeviceSvcRecord.h"
#include "../../Error.h"

class QThread;

namespace KvMeas {

// Runs a device family's browse loop, run(), in a thread of its own and
// reports service records appearing, changing and going away. The object
// itself stays in the thread that created it; its signals are emitted from
// the browse thread and reach receivers there queued.
class DeviceNetworkBrowser : public QObject {
    Q_OBJECT
public:
    enum Event {
        EventAdd = 0,
        EventChange = 1,
        EventRemoved = 2
    };
    Q_ENUM(Event)

    DeviceNetworkBrowser();
    // Waits for a browse thread still running; a derived class stops and
    // waits for it in its own destructor already, since run() is its code.
    ~DeviceNetworkBrowser() override;

    // The browse loop: polls stopIsRequested() at least every 100 ms.
    virtual void run() = 0;

signals:
    void stateChanged(QSharedPointer<KvMeas::DeviceSvcRecord> svcRec, KvMeas::DeviceNetworkBrowser::Event event);
    void error(KvMeas::Error err, QString msg);

public slots:
    void start();
    void stopRequest();
    bool stopWiat(unsigned long time);

protected:
    void addRecord(QSharedPointer<KvMeas::DeviceSvcRecord> rec);
    void changeRecord(QSharedPointer<KvMeas::DeviceSvcRecord> rec);
    void removeRecord(QSharedPointer<KvMeas::DeviceSvcRecord> rec);
    void setError(Error err, QString msg);
    bool stopIsRequested() const { return m_stop_requested.load(); }

private slots:
    void startPorcessing();

private:
    int findRecord(const QSharedPointer<DeviceSvcRecord> &rec) const;
    void releaseThread();

    QList<QSharedPointer<KvMeas::DeviceSvcRecord>> m_curDevs;
    std::atomic<bool> m_stop_requested;
    QThread *m_thread;
};

} // namespace KvMeas

#endif
