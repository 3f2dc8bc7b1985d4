#ifndef KVMEAS_ERROR_H
#define KVMEAS_ERROR_H

#include <QString>
#include <QMetaType>

namespace KvMeas {

// Result of every fallible operation. Two errors are the same error when code
// and type match; the message is only for people.
class Error {
public:
    enum Type {
        ERRTYPE_KVMEAS = 0,
        ERRTYPE_DEVNATIVE_KRT = 1,
        ERRTYPE_DEVNATIVE_HALDO = 2,
        ERRTYPE_DEVNATIVE_GPIB = 3,
        ERRTYPE_DEVNATIVE_M730 = 4,
        ERRTYPE_USER = 128
    };

    Error() = default;
    Error(int code, const QString &msg, Type type) : m_err_code(code), m_msg(msg), m_type(type) {}

    static Error Success();

    int errorCode() const { return m_err_code; }
    QString msg() const { return m_msg; }
    Type type() const { return m_type; }

    bool isEqual(const Error &other) const { return m_err_code == other.m_err_code && m_type == other.m_type; }
    bool operator==(const Error &other) const { return isEqual(other); }
    bool operator!=(const Error &other) const { return !isEqual(other); }
    bool isSuccess() const { return m_err_code == 0 && m_type == ERRTYPE_KVMEAS; }

private:
    qint32 m_err_code = 0;
    QString m_msg;
    Type m_type = ERRTYPE_KVMEAS;
};

} // namespace KvMeas

Q_DECLARE_METATYPE(KvMeas::Error)

#endif
