/*
 * Writes each text to one temporary file and checks SettingsFileCheck's decision: accepted with an
 * empty reason, or refused with a reason that holds the expected fragment. Further tests put the
 * file size exactly at maxFileSize and one byte over it. They also pass a missing path, a
 * directory and a file without read permission.
 */
#include <QtTest>
#include <QFile>

#include "SettingsFileCheck.h"

using KvMeasStudio::SettingsFileCheck;

// Which files may reach Qt's settings reader. The refused rows spell a
// serialized value in the ways Qt's INI grammar allows; the accepted rows
// hold what the application writes and text that only looks similar.
class TestSettingsFileCheck : public QObject {
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed; every write reuses the same
    // file inside it.
    QTemporaryDir m_dir;

    QString write(const QByteArray &text)
    {
        const QString name = m_dir.filePath(QStringLiteral("check.ini"));
        QFile file(name);
        // A failed or short write aborts, since a partial file would test a different text.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(name));
        return name;
    }

private slots:
    void text_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refusal"); // fragment of the reason, empty when accepted

        // The reason names the line where the entry begins, counted from 1; in the continued-line
        // row the value goes on to the third line, but the second is named.
        const QString serialized = QStringLiteral("line %1 holds a serialized object");
        // Quoted values and the ByteArray, Size, Point and Invalid forms are accepted. A doubled
        // at sign, which Qt writes for text that begins with @, is plain text even inside a list.
        QTest::newRow("what the application writes")
            << QByteArray("[General]\nlang=ru\nConfigFile=\"/home/a b/x, y.kvmeascfg\"\n"
                          "LastConfigFile=\"\\x414\\x430\\x31\\x61, b\"\n\n"
                          "[MainWindow]\nstate=@ByteArray(\\0\\0\\0\\xff\\0\\0\\0\\0\\xfd\\0)\n"
                          "size=@Size(800 600)\npos=@Point(0 0)\nname=@@Variant(x)\nlist=a, @@Variant(x)\n"
                          "empty=@Invalid()\n")
            << QString();
        // Text that spells the form in a comment, a key or a section name is not a value and is
        // accepted.
        QTest::newRow("a comment, a key and a section that spell it")
            << QByteArray("; k=@Variant(\\0)\nk=1 ; @Variant(\\0)\n@Variant(x)=1\n[@Variant(x)]\nk=2\n")
            << QString();
        // Here the form follows other text inside the value, so it is accepted.
        QTest::newRow("the word inside a value") << QByteArray("k=see @Variant(1)\nq=\"C:/@Variant(\"\n")
                                                 << QString();

        QTest::newRow("variant") << QByteArray("k=1\nk2=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
                                 << serialized.arg(2);
        QTest::newRow("date and time") << QByteArray("k=@DateTime(\\0)\n") << serialized.arg(1);
        // Each refused row reaches the start of a value by a different route: quotes, leading
        // blanks, escapes, list elements, a continuation, a byte order mark or a section.
        QTest::newRow("quoted") << QByteArray("k=\"@Variant(\\0)\"\n") << serialized.arg(1);
        QTest::newRow("after spaces") << QByteArray("k =  \t@Variant(x)\n") << serialized.arg(1);
        QTest::newRow("escaped at sign") << QByteArray("k=\\x40Variant(x)\n") << serialized.arg(1);
        QTest::newRow("long hex escape") << QByteArray("k=\\x10040Variant(x)\n") << serialized.arg(1);
        QTest::newRow("octal escape") << QByteArray("k=\\100Variant(x)\n") << serialized.arg(1);
        QTest::newRow("dropped escape first") << QByteArray("k=\\z@Variant(x)\n") << serialized.arg(1);
        QTest::newRow("empty quotes first") << QByteArray("k=\"\"  @Variant(x)\n") << serialized.arg(1);
        QTest::newRow("list element") << QByteArray("k=a, @Variant(x)\n") << serialized.arg(1);
        QTest::newRow("quoted list element") << QByteArray("k=a,\"@Variant(x)\"\n") << serialized.arg(1);
        QTest::newRow("continued line") << QByteArray("a=1\nk=\\\n@Variant(x)\n") << serialized.arg(2);
        QTest::newRow("quotes across lines") << QByteArray("k=\"a\n\", @Variant(x)\n") << serialized.arg(1);
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfk=@Variant(x)\n") << serialized.arg(1);
        // The key is the fourth line, after a header, an empty line and a second header.
        QTest::newRow("in a section") << QByteArray("[General]\n\n[KvMeasEnviroment]\nk=@Variant(x)\n")
                                      << serialized.arg(4);

        const int max = SettingsFileCheck::maxEntryLength;
        // k= plus max - 2 letters is exactly max bytes and is accepted; one more letter, on the
        // second line, is refused.
        QTest::newRow("longest entry") << "k=" + QByteArray(max - 2, 'a') + "\nb=1\n" << QString();
        QTest::newRow("entry too long") << "b=1\nk=" + QByteArray(max - 1, 'a') + "\n"
                                        << QStringLiteral("line 2 is longer than 64 KiB");
        // Twenty physical lines of 4000 letters, each well under the limit, join into one value of
        // 80 000 letters, which exceeds 64 KiB, so the first line is named.
        QByteArray continued("k=");
        for (int i = 0; i < 20; ++i)
            continued += QByteArray(4000, 'a') + "\\\n";
        QTest::newRow("entry continued beyond the limit") << continued << QStringLiteral("line 1 is longer than");
        // An empty file holds nothing to refuse.
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void text()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, refusal);
        const SettingsFileCheck check(write(text));
        if (refusal.isEmpty()) {
            QVERIFY2(check.accepted(), qPrintable(check.reason()));
            QVERIFY(check.reason().isEmpty());
        } else {
            QVERIFY(!check.accepted());
            QVERIFY2(check.reason().contains(refusal), qPrintable(check.reason()));
        }
    }

    void fileSize()
    {
        // Short entries up to the limit are read; one byte more is not.
        QByteArray text;
        text.reserve(int(SettingsFileCheck::maxFileSize));
        // Appends 8-byte lines while the size is below max - 8, so the loop ends with 1 to 8 bytes
        // left; spaces and a final newline then fill to exactly the limit.
        while (text.size() < SettingsFileCheck::maxFileSize - 8)
            text += "k=12345\n";
        text += QByteArray(int(SettingsFileCheck::maxFileSize - text.size() - 1), ' ') + '\n';
        QCOMPARE(qint64(text.size()), SettingsFileCheck::maxFileSize);
        QVERIFY(SettingsFileCheck(write(text)).accepted());

        text += '\n';
        const SettingsFileCheck tooLarge(write(text));
        QVERIFY(!tooLarge.accepted());
        QVERIFY2(tooLarge.reason().contains("larger than 16 MiB"), qPrintable(tooLarge.reason()));
    }

    void notAReadableFile()
    {
        // A missing path, a directory and an unreadable file each get their own reason.
        const SettingsFileCheck missing(m_dir.filePath("missing.kvmeascfg"));
        QVERIFY(!missing.accepted());
        QCOMPARE(missing.reason(), QString("the file does not exist"));

        const SettingsFileCheck dir(m_dir.path());
        QVERIFY(!dir.accepted());
        QCOMPARE(dir.reason(), QString("it is not a regular file"));

        const QString locked = write("k=1\n");
        QFile::setPermissions(locked, QFileDevice::Permissions());
        QFile probe(locked);
        // Skipped where permissions do not stop this process from reading.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this process reads files without read permission");
        const SettingsFileCheck unreadable(locked);
        QVERIFY(!unreadable.accepted());
        QVERIFY(unreadable.reason().startsWith("the file cannot be read"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileCheck)
#include "tst_SettingsFileCheck.moc"
