#ifndef TARVOLINEREADER_H
#define TARVOLINEREADER_H

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts the loader's standard output into text lines. Whatever the loader
// writes, it holds at most one line of maxLineBytes: a longer line keeps its
// start and the rest is dropped up to the newline.
class TarvoLineReader {
public:
    static constexpr int maxLineBytes = 64 * 1024;

    struct Line {
        // Decoded from UTF-8, control characters replaced, trimmed.
        QString text;
        // The line was longer than maxLineBytes.
        bool cut = false;
    };

    // The lines that `data` completes.
    QList<Line> feed(const QByteArray &data);
    // The last line when the output ended without a newline.
    bool finish(Line *line);

private:
    static Line decode(const QByteArray &bytes, bool cut);

    QByteArray m_pending;
    bool m_cut = false;
};

#endif
