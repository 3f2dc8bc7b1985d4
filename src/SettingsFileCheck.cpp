#include "SettingsFileCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace KvMeasStudio {

namespace {

// The reader below follows the INI grammar of QSettings (quoting, escapes,
// continuation lines, comments, comma-separated lists) closely enough that a
// value it sees as plain text is plain text to Qt as well.

struct Entry {
    int start = 0;
    int end = 0;
    int equals = -1;
};

bool isIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next logical line from pos on: quoted text and escaped line ends
// continue it, a ';' outside quotes ends it, and a line starting with ';' is
// a comment. False when nothing is left.
bool nextEntry(const QByteArray &data, int &pos, Entry &entry)
{
    const int n = data.size();
    int start = pos;
    while (start < n && isIniSpace(data.at(start)))
        ++start;
    int equals = -1;
    bool inQuotes = false;
    int i = start;
    while (i < n) {
        const char c = data.at(i++);
        if (c == '=') {
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < n) {
                const char next = data.at(i++);
                if (i < n) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < n && isIniSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    entry.start = start;
    entry.end = i;
    entry.equals = equals;
    return i > start;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char simpleEscape(char c)
{
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '"':
    case '?':
    case '\'':
    case '\\':
        return c;
    default:
        return 0;
    }
}

// The value text between from and to as Qt unescapes it: one string, or the
// elements of a list where commas outside quotes separate them.
QStringList valueElements(const QByteArray &data, int from, int to)
{
    QStringList elements;
    QString cur;
    bool inQuotes = false;
    int i = from;
    auto skipSpaces = [&]() {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    while (i < to) {
        const char c = data.at(i);
        if (c == '\\') {
            if (++i >= to)
                break;
            const char e = data.at(i++);
            if (const char plain = simpleEscape(e)) {
                cur += QLatin1Char(plain);
            } else if (e == 'x') {
                if (i < to && hexDigit(data.at(i)) >= 0) {
                    quint32 val = 0;
                    for (; i < to && hexDigit(data.at(i)) >= 0; ++i)
                        val = (val << 4) + quint32(hexDigit(data.at(i)));
                    cur += QChar(ushort(val & 0xffff));
                }
            } else if (e >= '0' && e <= '7') {
                quint32 val = quint32(e - '0');
                for (; i < to && data.at(i) >= '0' && data.at(i) <= '7'; ++i)
                    val = (val << 3) + quint32(data.at(i) - '0');
                cur += QChar(ushort(val & 0xffff));
            } else if (e == '\n' || e == '\r') {
                if (i < to && (data.at(i) == '\n' || data.at(i) == '\r') && data.at(i) != e)
                    ++i;
            }
            // Any other escaped character is dropped, as Qt drops it.
        } else if (c == '"') {
            ++i;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (c == ',' && !inQuotes) {
            elements.append(cur);
            cur.clear();
            ++i;
            skipSpaces();
        } else {
            cur += QLatin1Char(c);
            ++i;
        }
    }
    elements.append(cur);
    return elements;
}

// Values Qt decodes with QDataStream; the application writes none of them.
bool isSerializedValue(const QString &value)
{
    return value.startsWith(QLatin1String("@Variant(")) || value.startsWith(QLatin1String("@DateTime("));
}

} // namespace

SettingsFileCheck::SettingsFileCheck(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        m_reason = tr("the file does not exist");
        return;
    }
    if (!info.isFile()) {
        m_reason = tr("it is not a regular file");
        return;
    }
    const QString tooLarge = tr("the file is larger than %1 MiB").arg(maxFileSize / (1024 * 1024));
    if (info.size() > maxFileSize) {
        m_reason = tooLarge;
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_reason = tr("the file cannot be read: %1").arg(file.errorString());
        return;
    }
    // Read no more than the limit allows, even if the file grew meanwhile.
    const QByteArray text = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_reason = tr("the file cannot be read: %1").arg(file.errorString());
        return;
    }
    if (text.size() > maxFileSize) {
        m_reason = tooLarge;
        return;
    }
    m_reason = checkText(text);
}

QString SettingsFileCheck::checkText(const QByteArray &text) const
{
    int pos = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int line = 1;
    int counted = 0;
    Entry entry;
    while (nextEntry(text, pos, entry)) {
        for (; counted < entry.start; ++counted) {
            if (text.at(counted) == '\n')
                ++line;
        }
        if (entry.end - entry.start > maxEntryLength)
            return tr("line %1 is longer than %2 KiB").arg(line).arg(maxEntryLength / 1024);
        if (entry.equals < 0 || text.at(entry.start) == '[')
            continue;
        const QStringList elements = valueElements(text, entry.equals + 1, entry.end);
        for (const QString &value : elements) {
            if (isSerializedValue(value))
                return tr("line %1 holds a serialized object, which this application never writes").arg(line);
        }
    }
    return QString();
}

} // namespace KvMeasStudio
