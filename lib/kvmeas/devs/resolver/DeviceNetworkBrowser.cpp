/*
 * Thread management and record bookkeeping for network browsers. start() launches run() in a new
 * QThread, and run() polls the stop flag. The add, change and remove helpers keep the list of
 * current records and, when called from run(), emit stateChanged from the browse thread.
 */
#include "DeviceNetworkBrowser.h"
#include "../../log/Log.h"

#include <QThread>

namespace KvMeas {

DeviceNetworkBrowser::DeviceNetworkBrowser() : QObject(nullptr), m_stop_requested(false), m_thread(nullptr)
{
    // Registered so that the signals' argument types can be queued across threads.
    qRegisterMetaType<KvMeas::Error>("KvMeas::Error");
    qRegisterMetaType<QSharedPointer<KvMeas::DeviceSvcRecord>>("QSharedPointer<KvMeas::DeviceSvcRecord>");
    qRegisterMetaType<KvMeas::DeviceNetworkBrowser::Event>("KvMeas::DeviceNetworkBrowser::Event");
}

DeviceNetworkBrowser::~DeviceNetworkBrowser()
{
    if (m_thread) {
        m_stop_requested.store(true);
        m_thread->wait();
        releaseThread();
    }
}

void DeviceNetworkBrowser::start()
{
    if (m_thread) {
        // A loop that was not asked to stop is still browsing: nothing to do.
        if (!m_thread->isFinished() && !m_stop_requested.load())
            return;
        // A stop was requested but not waited for; the loop ends within its poll interval.
        m_thread->wait();
        releaseThread();
    }
    m_stop_requested.store(false);
    // The lambda captures this, so the object must outlive the thread; the destructors wait for
    // it.
    m_thread = QThread::create([this] { startPorcessing(); });
    m_thread->start(QThread::InheritPriority);
}

void DeviceNetworkBrowser::startPorcessing()
{
    run();
}

void DeviceNetworkBrowser::stopRequest()
{
    // Without a thread the flag stays as it is; start() clears it anyway.
    if (m_thread)
        m_stop_requested.store(true);
}

bool DeviceNetworkBrowser::stopWiat(unsigned long time)
{
    if (!m_thread)
        return true;
    // On timeout the thread is kept, so a later stopWiat() or start() can wait for it again.
    if (!m_thread->wait(time))
        return false;
    releaseThread();
    return true;
}

void DeviceNetworkBrowser::releaseThread()
{
    delete m_thread;
    m_thread = nullptr;
}

int DeviceNetworkBrowser::findRecord(const QSharedPointer<DeviceSvcRecord> &rec) const
{
    if (!rec)
        return -1;
    for (int i = 0; i < m_curDevs.size(); ++i) {
        if (rec->isEqual(m_curDevs.at(i).data()))
            return i;
    }
    return -1;
}

void DeviceNetworkBrowser::addRecord(QSharedPointer<DeviceSvcRecord> rec)
{
    if (!rec)
        return;
    // Records are kept across a restart; one announced again replaces its old copy.
    const int idx = findRecord(rec);
    if (idx >= 0)
        m_curDevs[idx] = rec;
    else
        m_curDevs.append(rec);
    // Emitted for a re-announced record too, carrying the new copy.
    emit stateChanged(rec, EventAdd);
}

void DeviceNetworkBrowser::changeRecord(QSharedPointer<DeviceSvcRecord> rec)
{
    const int idx = findRecord(rec);
    // Unknown records are ignored without a signal.
    if (idx < 0)
        return;
    m_curDevs[idx] = rec;
    emit stateChanged(rec, EventChange);
}

void DeviceNetworkBrowser::removeRecord(QSharedPointer<DeviceSvcRecord> rec)
{
    const int idx = findRecord(rec);
    if (idx < 0)
        return;
    // Emitted before removal, and it carries the browser's new record rather than the stored one.
    emit stateChanged(rec, EventRemoved);
    m_curDevs.removeAt(idx);
}

void DeviceNetworkBrowser::setError(Error err, QString msg)
{
    Log::instance()->error(msg, err);
    emit error(err, msg);
}

} // namespace KvMeas
