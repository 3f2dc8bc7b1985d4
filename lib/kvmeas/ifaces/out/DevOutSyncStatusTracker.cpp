/*
 * Keeps the last error reported during generation and re-emits it to the application only when it
 * is a failure.
 */
#include "DevOutSyncStatusTracker.h"

namespace KvMeas {

DevOutSyncStatusTracker::DevOutSyncStatusTracker(QObject *parent, Device *dev) : QObject(parent), m_dev(dev)
{
    // Lets Error values travel through queued signal connections.
    qRegisterMetaType<KvMeas::Error>("KvMeas::Error");
}

void DevOutSyncStatusTracker::setError(Error err)
{
    m_err = err;
    if (!err.isSuccess())
        emit errorOccured(err);
}

} // namespace KvMeas
