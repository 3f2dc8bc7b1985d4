/*
 * Builds the MAC validator from one fixed pattern, with no other logic.
 */
#include "MacAddrValidator.h"

MacAddrValidator::MacAddrValidator(QObject *parent)
    : QRegularExpressionValidator(QRegularExpression(QStringLiteral("(?:[0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}")), parent)
{
}
