/*
 * Checks dotted IPv4 text while typing and turns complete text into an address, reading each part
 * as decimal.
 */
#include "Ipv4AddrValidator.h"
#include "EditMarking.h"

#include <QStringList>

namespace {

// One part from 0 to 255 in one to three digits, leading zeros allowed.
const QString octet = QStringLiteral("(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)");

QRegularExpression addressPattern()
{
    return QRegularExpression(QStringLiteral("(?:%1\\.){3}%1").arg(octet));
}

} // namespace

Ipv4AddrValidator::Ipv4AddrValidator(QObject *parent) : QRegularExpressionValidator(addressPattern(), parent)
{
}

QHostAddress Ipv4AddrValidator::toAddress(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("\\A(?:%1\\.){3}%1\\z").arg(octet));
    if (!whole.match(text).hasMatch())
        return QHostAddress();
    quint32 addr = 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString &part : parts)
        addr = (addr << 8) | part.toUInt(nullptr, 10);
    return QHostAddress(addr);
}

bool Ipv4AddrValidator::markEdit(QLineEdit *edit) const
{
    return EditMarking::mark(edit, *this);
}
