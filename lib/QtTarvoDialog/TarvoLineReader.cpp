/*
 * Splits the loader's byte stream into decoded lines. feed() holds an unfinished line in m_pending
 * across calls until a newline arrives, and finish() flushes what is left once the output ends.
 */
#include "TarvoLineReader.h"

QList<TarvoLineReader::Line> TarvoLineReader::feed(const QByteArray &data)
{
    QList<Line> lines;
    int from = 0;
    while (from < data.size()) {
        const int nl = data.indexOf('\n', from);
        const int end = nl < 0 ? data.size() : nl;
        // room can reach 0, and then every later byte of the line is dropped. For example, with
        // 65530 bytes pending and a 10-byte segment, 6 bytes are kept and cut is set.
        const int room = maxLineBytes - m_pending.size();
        if (end - from > room) {
            m_pending.append(data.constData() + from, room);
            m_cut = true;
        } else {
            m_pending.append(data.constData() + from, end - from);
        }
        if (nl < 0)
            break;
        lines << decode(m_pending, m_cut);
        m_pending.clear();
        m_cut = false;
        from = nl + 1;
    }
    return lines;
}

bool TarvoLineReader::finish(Line *line)
{
    if (m_pending.isEmpty() && !m_cut)
        return false;
    *line = decode(m_pending, m_cut);
    m_pending.clear();
    m_cut = false;
    return true;
}

TarvoLineReader::Line TarvoLineReader::decode(const QByteArray &bytes, bool cut)
{
    Line line;
    line.cut = cut;
    // The size is passed on, so a NUL byte does not end the line early.
    line.text = QString::fromUtf8(bytes.constData(), bytes.size()).trimmed();
    // Trimming runs before this loop, so the trailing '\r' of a CRLF line is removed rather than
    // replaced.
    for (QChar &c : line.text) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return line;
}
