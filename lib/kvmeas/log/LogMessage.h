/*
 * Holds one log record: time, level, text and error. All are const members set once by the
 * constructor, so nothing changes after the record is shared between threads through
 * QSharedPointer.
 */
#ifndef KVMEAS_LOGMESSAGE_H
#define KVMEAS_LOGMESSAGE_H

#include <QDateTime>
#include <QSharedPointer>
#include "LogLevel.h"
#include "../Error.h"

namespace KvMeas {

// One immutable log record, shared between threads.
class LogMessage {
public:
    LogMessage(const QDateTime &time, const LogLevel &lvl, const QString &txt, const Error &err)
        : m_lvl(lvl), m_err(err), m_txt(txt), m_time(time) {}

    const LogLevel &level() const { return m_lvl; }
    const Error &error() const { return m_err; }
    const QString &text() const { return m_txt; }
    const QDateTime &time() const { return m_time; }

private:
    // Held by value, so a later retranslate does not rename records already made.
    const LogLevel m_lvl;
    const Error m_err;
    const QString m_txt;
    const QDateTime m_time;
};

} // namespace KvMeas

#endif
