#ifndef KVMEAS_DEVOUTSYNCSTATUSTRACKER_H
#define KVMEAS_DEVOUTSYNCSTATUSTRACKER_H

#include <QObject>
#include "../../Error.h"

namespace KvMeas {

class Device;

// Relays what happens during a device's generation (underflows, errors) to
// the application.
class DevOutSyncStatusTracker : public QObject {
    Q_OBJECT
public:
    DevOutSyncStatusTracker(QObject *parent, Device *dev);

    Device *device() const { return m_dev; }

signals:
    void underflowOccured();
    void errorOccured(KvMeas::Error err);

public slots:
    void setError(KvMeas::Error err);

private:
    Device *m_dev;
    Error m_err;
};

} // namespace KvMeas

#endif
