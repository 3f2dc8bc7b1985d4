#ifndef KVMEAS_LOG_H
#define KVMEAS_LOG_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedPointer>
#include "LogLevel.h"
#include "LogMessage.h"
#include "../Error.h"

namespace KvMeas {

class Device;

// The process-wide log. Any thread may report; listeners get each message as
// a shared record through the message() signal.
class Log : public QObject {
    Q_OBJECT
public:
    static Log *instance();

    LogLevel level(LogLevel::Number lvl) const;
    QList<LogLevel> logLevels() const;
    void retranslate();

signals:
    void message(QSharedPointer<LogMessage> msg);

public slots:
    void report(KvMeas::LogLevel::Number lvl, const QString &text, const KvMeas::Device *device = nullptr,
                const KvMeas::Error &err = Error::Success());
    void info(const QString &text, const KvMeas::Device *device = nullptr);
    void detail(const QString &text, const KvMeas::Device *device = nullptr);
    void warning(const QString &text, const KvMeas::Device *device = nullptr);
    void error(const QString &text, const KvMeas::Error &err, const KvMeas::Device *device = nullptr);

private:
    Log();
    void addLevel(LogLevel::Number lvl, Qt::GlobalColor color);

    QHash<LogLevel::Number, LogLevel> m_lvlsCfg;
    QList<LogLevel::Number> m_lvls;
    // Names change on a language change in the GUI thread while other
    // threads copy levels for their messages.
    mutable QReadWriteLock m_lvlsLock;
};

} // namespace KvMeas

#endif
