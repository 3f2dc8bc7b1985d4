/*
 * Limits service instance names to 63 UTF-8 bytes with no dots, and cuts longer names without
 * splitting a character.
 */
#include "SvcInstanceNameValidator.h"

SvcInstanceNameValidator::SvcInstanceNameValidator(QObject *parent) : QValidator(parent) {}

QValidator::State SvcInstanceNameValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (input.contains(QLatin1Char('.')) || input.toUtf8().size() > maxUtf8Bytes)
        return Invalid;
    return Acceptable;
}

QByteArray SvcInstanceNameValidator::toLimitedUtf8(const QString &name)
{
    QByteArray utf8 = name.toUtf8();
    if (utf8.size() <= maxUtf8Bytes)
        return utf8;
    // Back to the first byte of the character that the limit would split.
    int cut = maxUtf8Bytes;
    // Steps back over continuation bytes (10xxxxxx): if byte 63 continues a character that starts
    // at byte 62, cut becomes 62.
    while (cut > 0 && (uchar(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    utf8.truncate(cut);
    return utf8;
}
