#ifndef KVTEST_LOGSPY_H
#define KVTEST_LOGSPY_H

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include "log/LogLevel.h"
#include "log/LogMessage.h"

namespace KvTest {

// Records every message of the process-wide log from its creation on, from
// any thread (direct connection, guarded list).
class LogSpy : public QObject {
    Q_OBJECT
public:
    explicit LogSpy(QObject *parent = nullptr);

    QList<QSharedPointer<KvMeas::LogMessage> > messages() const;
    QStringList texts() const;
    int count() const;
    void clear();
    // The first message with this level and exactly this text, or null.
    QSharedPointer<KvMeas::LogMessage> find(KvMeas::LogLevel::Number lvl, const QString &text) const;
    bool contains(KvMeas::LogLevel::Number lvl, const QString &text) const { return !find(lvl, text).isNull(); }
    // Messages of this level whose text contains the fragment.
    QList<QSharedPointer<KvMeas::LogMessage> > matching(KvMeas::LogLevel::Number lvl, const QString &fragment) const;
    QList<QSharedPointer<KvMeas::LogMessage> > atLevel(KvMeas::LogLevel::Number lvl) const;

private:
    mutable QMutex m_lock;
    QList<QSharedPointer<KvMeas::LogMessage> > m_messages;
};

} // namespace KvTest

#endif
