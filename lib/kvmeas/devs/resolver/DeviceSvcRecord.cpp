/*
 * Truncates to maxLen before dropping control characters, so the result can be shorter than
 * maxLen; a negative maxLen yields an empty text.
 */
#include "DeviceSvcRecord.h"

namespace KvMeas {

QString DeviceSvcRecord::plainText(const QString &text, int maxLen)
{
    QString ret;
    const int len = qMin(text.size(), qMax(maxLen, 0));
    ret.reserve(len);
    for (int i = 0; i < len; ++i) {
        const QChar c = text.at(i);
        if (c.category() != QChar::Other_Control)
            ret.append(c);
    }
    return ret;
}

} // namespace KvMeas
