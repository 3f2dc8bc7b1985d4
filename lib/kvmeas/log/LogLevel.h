#ifndef KVMEAS_LOGLEVEL_H
#define KVMEAS_LOGLEVEL_H

#include <QColor>
#include <QString>

namespace KvMeas {

class LogLevel {
public:
    // A smaller number is more critical.
    enum Number {
        Invalid = 0,
        FatalError = 1,
        Error = 2,
        Warning = 3,
        Info = 4,
        Detail = 5,
        DebugHigh = 6,
        DebugMedium = 7,
        DebugLow = 8
    };

    // The number of a level stored as an integer; Invalid outside the table,
    // so that no other value ever becomes a Number.
    static Number fromInt(int n) { return n >= FatalError && n <= DebugLow ? static_cast<Number>(n) : Invalid; }

    LogLevel() = default;
    LogLevel(Number lvl, Qt::GlobalColor color) : m_lvl(lvl), m_color(color) {}

    void setText(const QString &text) { m_text = text; }
    Number number() const { return m_lvl; }
    QString name() const { return m_text; }
    QColor color() const { return m_color; }
    // True when this level is less critical than lvl.
    bool isLessCritical(const LogLevel *lvl) const { return lvl->m_lvl < m_lvl; }

private:
    Number m_lvl = Invalid;
    QString m_text;
    QColor m_color;
};

} // namespace KvMeas

#endif
