/*
 * Feeds raw output bytes to TarvoLineReader in chunks and checks the lines it returns. feed hands
 * back only lines ended by a newline and keeps the rest for the next call, and finish hands out
 * what is left once. Lines are trimmed, carriage returns dropped, control and invalid bytes
 * replaced, and lines past maxLineBytes cut to that length and flagged.
 */
#include <QtTest>

#include "TarvoLineReader.h"

namespace {

QStringList texts(const QList<TarvoLineReader::Line> &lines)
{
    QStringList ret;
    for (const TarvoLineReader::Line &l : lines)
        ret << l.text;
    return ret;
}

} // namespace

class TestTarvoLineReader : public QObject {
    Q_OBJECT
private slots:
    void linesAcrossChunks()
    {
        TarvoLineReader reader;
        QList<TarvoLineReader::Line> lines = reader.feed("open_dev");
        QVERIFY(lines.isEmpty());
        // The carriage return is dropped, and the empty line between two newlines is still
        // returned as an empty string.
        lines += reader.feed("ice:start\r\n\n  write");
        // Spaces around a line are trimmed; start_app:start has no newline yet, so it stays held.
        lines += reader.feed("_firmware:start  \nstart_app:start");
        QCOMPARE(texts(lines), (QStringList{"open_device:start", "", "write_firmware:start"}));
        for (const TarvoLineReader::Line &l : lines)
            QVERIFY(!l.cut);

        // The output may end without a newline.
        TarvoLineReader::Line last;
        QVERIFY(reader.finish(&last));
        QCOMPARE(last.text, QString("start_app:start"));
        // The remainder is handed out once; a second finish returns false.
        QVERIFY(!reader.finish(&last));
    }

    void binaryBytesAreKeptVisible()
    {
        TarvoLineReader reader;
        // NUL, escape, 0xff and the lone 0xc3 each become one replacement character, while the
        // 0x28 after 0xc3 survives as "("; sizeof raw - 1 keeps the embedded NUL and drops the
        // terminator.
        const char raw[] = "a\0b\x1b[2J\xff\xc3\x28:start\n";
        const QList<TarvoLineReader::Line> lines = reader.feed(QByteArray(raw, sizeof raw - 1));
        QCOMPARE(lines.size(), 1);
        const QChar r = QChar::ReplacementCharacter;
        QCOMPARE(lines[0].text, QString("a") + r + "b" + r + "[2J" + r + r + "(:start");
    }

    void longLinesAreCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<bool>("cut");
        QTest::newRow("exactly the limit") << TarvoLineReader::maxLineBytes << 1000 << false;
        // One byte over the limit, fed a byte at a time, is enough to cut.
        QTest::newRow("one byte more") << TarvoLineReader::maxLineBytes + 1 << 1 << true;
        QTest::newRow("1 MiB in one chunk") << (1 << 20) << (1 << 20) << true;
        // Pieces of 4093 bytes never line up with the limit.
        QTest::newRow("1 MiB in pieces") << (1 << 20) << 4093 << true;
    }

    void longLinesAreCut()
    {
        QFETCH(int, length);
        QFETCH(int, chunk);
        QFETCH(bool, cut);
        const QByteArray data = QByteArray(length, 'x') + "\nnext:start\n";
        TarvoLineReader reader;
        QList<TarvoLineReader::Line> lines;
        for (int i = 0; i < data.size(); i += chunk)
            lines += reader.feed(data.mid(i, chunk));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].cut, cut);
        // A cut line keeps its first maxLineBytes bytes; the newline after it still ends it, so
        // the next line comes whole.
        QCOMPARE(lines[0].text, QString(qMin(length, int(TarvoLineReader::maxLineBytes)), 'x'));
        QCOMPARE(lines[1].text, QString("next:start"));
        QVERIFY(!lines[1].cut);
    }

    void endlessLineWithoutNewlineStaysBounded()
    {
        TarvoLineReader reader;
        const QByteArray chunk(1 << 16, 'z');
        // 256 chunks of 64 KiB, 16 MiB in all, without a newline return nothing.
        for (int i = 0; i < 256; ++i)
            QVERIFY(reader.feed(chunk).isEmpty());
        TarvoLineReader::Line last;
        QVERIFY(reader.finish(&last));
        QVERIFY(last.cut);
        // All that is left is a single cut line of maxLineBytes single-byte characters.
        QCOMPARE(last.text.size(), int(TarvoLineReader::maxLineBytes));
    }
};

// No widgets are used here, so the test runs with a QCoreApplication.
QTEST_GUILESS_MAIN(TestTarvoLineReader)
#include "tst_TarvoLineReader.moc"
