/*
 * Holds the single process-wide log, built on first use. The constructor registers the message
 * type for queued connections and fills the level table from most to least critical, with colors
 * and translated names. Each report copies its level under a read lock, prefixes the device
 * string, stamps the current time and emits one shared message. retranslate() replaces the names
 * under the write lock.
 */
#include "Log.h"

#include "../devs/Device.h"

namespace KvMeas {

Log *Log::instance()
{
    // A function-local static is initialized once, thread-safely under C++11, and lives until
    // program exit.
    static Log log;
    return &log;
}

Log::Log()
{
    // Without this registration the message signal could not cross threads through a queued
    // connection.
    qRegisterMetaType<QSharedPointer<LogMessage> >("QSharedPointer<LogMessage>");
    addLevel(LogLevel::FatalError, Qt::darkRed);
    addLevel(LogLevel::Error, Qt::red);
    addLevel(LogLevel::Warning, Qt::darkYellow);
    addLevel(LogLevel::Info, Qt::darkGreen);
    addLevel(LogLevel::Detail, Qt::black);
    addLevel(LogLevel::DebugHigh, Qt::gray);
    addLevel(LogLevel::DebugMedium, Qt::gray);
    addLevel(LogLevel::DebugLow, Qt::gray);
    // Names are set here too, so levels carry text before any language change.
    retranslate();
}

void Log::addLevel(LogLevel::Number lvl, Qt::GlobalColor color)
{
    // m_lvls keeps the insertion order for logLevels(), while the hash gives lookup by number.
    m_lvlsCfg.insert(lvl, LogLevel(lvl, color));
    m_lvls.append(lvl);
}

void Log::retranslate()
{
    QWriteLocker locker(&m_lvlsLock);
    m_lvlsCfg[LogLevel::FatalError].setText(tr("Critical Errors"));
    m_lvlsCfg[LogLevel::Error].setText(tr("Errors"));
    m_lvlsCfg[LogLevel::Warning].setText(tr("Warnings"));
    m_lvlsCfg[LogLevel::Info].setText(tr("Info"));
    m_lvlsCfg[LogLevel::Detail].setText(tr("Details"));
    m_lvlsCfg[LogLevel::DebugHigh].setText(tr("Debug 1"));
    m_lvlsCfg[LogLevel::DebugMedium].setText(tr("Debug 2"));
    m_lvlsCfg[LogLevel::DebugLow].setText(tr("Debug 3"));
}

LogLevel Log::level(LogLevel::Number lvl) const
{
    QReadLocker locker(&m_lvlsLock);
    // An unknown number yields a default level: Invalid, with an empty name and an invalid color.
    return m_lvlsCfg.value(lvl, LogLevel());
}

QList<LogLevel> Log::logLevels() const
{
    QReadLocker locker(&m_lvlsLock);
    QList<LogLevel> ret;
    for (LogLevel::Number n : m_lvls)
        ret.append(m_lvlsCfg.value(n));
    return ret;
}

void Log::report(LogLevel::Number lvl, const QString &text, const Device *device, const Error &err)
{
    // Example: a device whose devStr() is "D1" with text "started" gives "D1: started".
    const QString txt = device ? device->devStr() + QStringLiteral(": ") + text : text;
    const QDateTime time = QDateTime::currentDateTime();
    emit message(QSharedPointer<LogMessage>::create(time, level(lvl), txt, err));
}

void Log::info(const QString &text, const Device *device)
{
    report(LogLevel::Info, text, device, Error::Success());
}

void Log::detail(const QString &text, const Device *device)
{
    report(LogLevel::Detail, text, device, Error::Success());
}

void Log::warning(const QString &text, const Device *device)
{
    report(LogLevel::Warning, text, device, Error::Success());
}

void Log::error(const QString &text, const Error &err, const Device *device)
{
    report(LogLevel::Error, text, device, err);
}

} // namespace KvMeas
