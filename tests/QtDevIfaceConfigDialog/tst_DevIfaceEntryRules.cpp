/*
 * Drives the MAC address and instance name validators the way a user does: KvTest::typeText feeds
 * keystrokes into a QLineEdit that carries the validator, and the test compares what stays in the
 * edit. Each *_data slot fills a table, and the matching slot reads each row back with QFETCH, one
 * run per row. The instance name limit is counted in UTF-8 bytes, so the rows mix one-, two-,
 * three- and four-byte characters to land on either side of maxUtf8Bytes. The last slot checks
 * SecretText's overwrite and wipe on implicitly shared strings.
 */
#include <QtTest>
#include <QLineEdit>

#include "MacAddrValidator.h"
#include "SecretText.h"
#include "SvcInstanceNameValidator.h"
#include "TypeText.h"

namespace {

// Builds exact byte lengths from multibyte characters: "ж" takes two bytes in UTF-8, so
// repeated("ж", 31) is 62 bytes.
QString repeated(const char *utf8, int n)
{
    return QString::fromUtf8(utf8).repeated(n);
}

} // namespace

// The MAC and instance name entry rules as a user types, the cut of a name
// for the module, and the wiping of password copies.
class TestDevIfaceEntryRules : public QObject {
    Q_OBJECT
private slots:
    void macTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("complete");
        QTest::newRow("mixed case") << "00:1A:2b:3C:4d:5E" << "00:1A:2b:3C:4d:5E" << true;
        QTest::newRow("five pairs") << "00:1a:2b:3c:4d" << "00:1a:2b:3c:4d" << false;
        // The six pairs are already complete, so each keystroke of ":6f" is refused and the text
        // stays acceptable.
        QTest::newRow("seventh pair refused") << "00:1a:2b:3c:4d:5e:6f" << "00:1a:2b:3c:4d:5e" << true;
        // Traced: 0 is kept and g is refused; ":" is refused after a single digit; 1 is kept as
        // the pair's second digit; a is refused as a third digit.
        QTest::newRow("not hexadecimal") << "0g:1a" << "01" << false;
        QTest::newRow("three digits refused") << "001:a" << "00:a" << false;
        // The dash is refused, then 1 and a are refused as third digits of the finished pair,
        // leaving "00".
        QTest::newRow("other separator") << "00-1a" << "00" << false;
    }

    void macTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, complete);
        QLineEdit edit;
        MacAddrValidator validator;
        edit.setValidator(&validator);
        KvTest::typeText(&edit, typed);
        QCOMPARE(edit.text(), shown);
        // Only six full pairs make the input acceptable; fewer pairs stay typed but incomplete.
        QCOMPARE(edit.hasAcceptableInput(), complete);
    }

    void instanceNameTyping_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "" << "lab module" << "lab module";
        QTest::newRow("dot refused") << "" << "lab.module" << "labmodule";
        // 62 bytes plus b makes 63; c would make 64 and is refused.
        QTest::newRow("63 ASCII bytes") << QString(62, 'a') << "bc" << QString(62, 'a') + "b";
        QTest::newRow("two-byte characters fill it exactly") << repeated("ж", 31) << "xy" << repeated("ж", 31) + "x";
        // The start is already 63 bytes; another two-byte character would make 65, so it is
        // refused whole.
        QTest::newRow("two-byte character that would pass 63") << repeated("ж", 31) + "x" << "ж" << repeated("ж", 31) + "x";
        QTest::newRow("cyrillic") << "" << QString::fromUtf8("стенд 2") << QString::fromUtf8("стенд 2");
    }

    void instanceNameTyping()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit;
        SvcInstanceNameValidator validator;
        edit.setValidator(&validator);
        edit.setText(start);
        // Moves the cursor to the end without selecting, so the typed text appends to the start
        // text instead of replacing a selection.
        edit.end(false);
        KvTest::typeText(&edit, typed);
        QCOMPARE(edit.text(), shown);
        QVERIFY(edit.text().toUtf8().size() <= SvcInstanceNameValidator::maxUtf8Bytes);
    }

    void instanceNameIsNeverIntermediate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // validate answers only Acceptable or Invalid: empty text is Acceptable, and text with a
        // dot or over the limit is refused outright.
        QTest::newRow("empty") << "" << int(QValidator::Acceptable);
        QTest::newRow("dot") << "a." << int(QValidator::Invalid);
        QTest::newRow("64 bytes") << repeated("ж", 32) << int(QValidator::Invalid);
        // Fifteen four-byte characters are 60 bytes, within 63, though they take 30 UTF-16 units.
        QTest::newRow("four-byte characters, 60 bytes") << repeated("😀", 15) << int(QValidator::Acceptable);
    }

    void instanceNameIsNeverIntermediate()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        SvcInstanceNameValidator validator;
        int pos = 0;
        QCOMPARE(int(validator.validate(text, pos)), state);
    }

    void nameCutForTheModule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("short") << "lab" << "lab";
        QTest::newRow("63 bytes") << QString(63, 'a') << QString(63, 'a');
        QTest::newRow("64 bytes") << QString(64, 'a') << QString(63, 'a');
        // 32 two-byte characters are 64 bytes; cutting at 63 would split the last one, so it is
        // dropped whole, leaving 62 bytes.
        QTest::newRow("two-byte character across the limit") << repeated("ж", 32) << repeated("ж", 31);
        QTest::newRow("two-byte characters and ASCII") << repeated("ж", 31) + "xy" << repeated("ж", 31) + "x";
        // 15 four-byte characters plus ab are 62 bytes; the next character would reach 66, so the
        // cut falls before it.
        QTest::newRow("four-byte character across the limit")
            << repeated("😀", 15) + "ab" + repeated("😀", 1) << repeated("😀", 15) + "ab";
        // 60 bytes plus the three-byte euro sign is exactly 63, so nothing is cut.
        QTest::newRow("three-byte character ends at the limit") << repeated("😀", 15) + "€" << repeated("😀", 15) + "€";
    }

    void nameCutForTheModule()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        const QByteArray utf8 = SvcInstanceNameValidator::toLimitedUtf8(name);
        QCOMPARE(utf8, written.toUtf8());
        QVERIFY(utf8.size() <= SvcInstanceNameValidator::maxUtf8Bytes);
    }

    // Only the last holder of a buffer overwrites it: a copy handed to the
    // caller outlives the dialog that made it.
    void passwordCopiesAreOverwrittenByTheirLastHolder()
    {
        QString alone = QString::fromUtf8("s3cret-ü");
        const int size = alone.size();
        // alone is the only holder of its buffer, so overwrite fills it with zero characters in
        // place and keeps its size.
        QVERIFY(SecretText::overwrite(alone));
        QCOMPARE(alone, QString(size, QChar(0)));

        QString held = QString::fromUtf8("s3cret");
        QString copy = held;
        // held shares its buffer with copy, so overwrite refuses and reports false; wipe empties
        // held alone, and copy, then the last holder, may be overwritten.
        QVERIFY(!SecretText::overwrite(held));
        SecretText::wipe(held);
        QVERIFY(held.isEmpty());
        QCOMPARE(copy, QString("s3cret"));
        QVERIFY(SecretText::overwrite(copy));

        QString literal = QStringLiteral("literal");
        // A string made with QStringLiteral is refused and keeps its text.
        QVERIFY(!SecretText::overwrite(literal));
        QCOMPARE(literal, QString("literal"));

        QByteArray bytes = QString::fromUtf8("s3cret").toUtf8();
        // toUtf8 gives a buffer of its own: six bytes, all zeroed.
        QVERIFY(SecretText::overwrite(bytes));
        QCOMPARE(bytes, QByteArray(6, '\0'));
        QByteArray raw = QByteArray::fromRawData("raw", 3);
        // The array does not own fromRawData bytes, so overwrite refuses them.
        QVERIFY(!SecretText::overwrite(raw));

        QLineEdit edit;
        edit.setEchoMode(QLineEdit::Password);
        KvTest::typeText(&edit, "typed");
        const QString taken = edit.text();
        // Wiping the edit empties its text, while the copy taken before keeps its value.
        SecretText::wipe(&edit);
        QVERIFY(edit.text().isEmpty());
        QCOMPARE(taken, QString("typed"));
    }
};

// QTEST_MAIN builds a QApplication, which the QLineEdit widgets need.
QTEST_MAIN(TestDevIfaceEntryRules)
#include "tst_DevIfaceEntryRules.moc"
