/*
 * Records every message that KvMeas::Log emits into one list that a mutex guards. Each query takes
 * the lock and then copies or filters the list, so a test can read it while other threads are
 * still logging.
 */
#include "LogSpy.h"

#include "log/Log.h"

namespace KvTest {

LogSpy::LogSpy(QObject *parent) : QObject(parent)
{
    // A direct connection runs the lambda in whichever thread emits, at the moment it emits.
    // Messages from worker threads are therefore stored without waiting for this object's event
    // loop, and that is why every access takes m_lock.
    connect(
        KvMeas::Log::instance(), &KvMeas::Log::message, this,
        [this](QSharedPointer<KvMeas::LogMessage> msg) {
            QMutexLocker locker(&m_lock);
            m_messages.append(msg);
        },
        Qt::DirectConnection);
}

QList<QSharedPointer<KvMeas::LogMessage> > LogSpy::messages() const
{
    QMutexLocker locker(&m_lock);
    // Returns a copy made under the lock, so the caller can iterate it while new messages arrive.
    return m_messages;
}

QStringList LogSpy::texts() const
{
    QMutexLocker locker(&m_lock);
    QStringList ret;
    for (const QSharedPointer<KvMeas::LogMessage> &msg : m_messages)
        ret.append(msg->text());
    return ret;
}

int LogSpy::count() const
{
    QMutexLocker locker(&m_lock);
    return m_messages.size();
}

void LogSpy::clear()
{
    QMutexLocker locker(&m_lock);
    m_messages.clear();
}

QSharedPointer<KvMeas::LogMessage> LogSpy::find(KvMeas::LogLevel::Number lvl, const QString &text) const
{
    QMutexLocker locker(&m_lock);
    for (const QSharedPointer<KvMeas::LogMessage> &msg : m_messages) {
        // Both the level and the whole text must match; "from a" does not find "from a thread".
        if (msg->level().number() == lvl && msg->text() == text)
            return msg;
    }
    // A null pointer means no match, and contains() depends on that.
    return QSharedPointer<KvMeas::LogMessage>();
}

QList<QSharedPointer<KvMeas::LogMessage> > LogSpy::matching(KvMeas::LogLevel::Number lvl,
                                                             const QString &fragment) const
{
    QMutexLocker locker(&m_lock);
    QList<QSharedPointer<KvMeas::LogMessage> > ret;
    for (const QSharedPointer<KvMeas::LogMessage> &msg : m_messages) {
        // Matches on a substring, so an empty fragment returns every message of that level.
        if (msg->level().number() == lvl && msg->text().contains(fragment))
            ret.append(msg);
    }
    return ret;
}

QList<QSharedPointer<KvMeas::LogMessage> > LogSpy::atLevel(KvMeas::LogLevel::Number lvl) const
{
    QMutexLocker locker(&m_lock);
    QList<QSharedPointer<KvMeas::LogMessage> > ret;
    for (const QSharedPointer<KvMeas::LogMessage> &msg : m_messages) {
        if (msg->level().number() == lvl)
            ret.append(msg);
    }
    return ret;
}

} // namespace KvTest
