/*
 * Tests QHexSpinBox, a spin box that shows words in hexadecimal behind a "0x" prefix, sized by a
 * bit width. The HexBox subclass exposes the protected validate, textFromValue and valueFromText
 * so that they can be called directly. validate is checked for its state, the text it rewrites and
 * the cursor it leaves, per width. conversions round-trips values through zero-padded text, and
 * rangeByWidth checks the limits each width sets. The last test types into a real dialog to show
 * that a widened arrow range does not widen what may be typed.
 */
#include <QtTest>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

#include "QHexSpinBox.h"

namespace {

// Reaches the protected conversions the spin box uses.
class HexBox : public QHexSpinBox {
public:
    using QHexSpinBox::textFromValue;
    using QHexSpinBox::validate;
    using QHexSpinBox::valueFromText;
};

} // namespace

// Register words in hexadecimal behind "0x".
class TestQHexSpinBox : public QObject {
    Q_OBJECT
private slots:
    void validate_data()
    {
        QTest::addColumn<unsigned>("width");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shownAs");
        // Validator states are kept as int, so the data column and the comparison in validate()
        // use plain integers.
        const int ok = QValidator::Acceptable, bad = QValidator::Invalid, mid = QValidator::Intermediate;
        // An Acceptable input is rewritten with the prefix, upper-case digits and no blanks; an
        // Invalid one keeps its digits as typed, as "100" at 8 bits shows, where only the prefix
        // is added.
        QTest::newRow("16: digits without prefix") << 16u << "ff" << ok << "0xFF";
        QTest::newRow("16: largest word") << 16u << "0xffff" << ok << "0xFFFF";
        QTest::newRow("16: one bit too many") << 16u << "0x1FFFF" << bad << "0x1FFFF";
        QTest::newRow("16: not a digit") << 16u << "0xG1" << bad << "0xG1";
        // The prefix alone, with or without trailing blanks, is Intermediate and is left
        // unchanged.
        QTest::newRow("16: prefix alone") << 16u << "0x" << mid << "0x";
        QTest::newRow("16: prefix and blanks") << 16u << "0x   " << mid << "0x   ";
        QTest::newRow("16: blanks around") << 16u << "0x 1a " << ok << "0x1A";
        QTest::newRow("8: largest byte") << 8u << "FF" << ok << "0xFF";
        QTest::newRow("8: beyond a byte") << 8u << "100" << bad << "0x100";
        // At 31 bits the largest word is 0x7FFFFFFF and the top bit is refused, while at 32 bits
        // every bit is allowed.
        QTest::newRow("31: largest") << 31u << "7fffffff" << ok << "0x7FFFFFFF";
        QTest::newRow("31: top bit") << 31u << "80000000" << bad << "0x80000000";
        QTest::newRow("32: every bit") << 32u << "FFFFFFFF" << ok << "0xFFFFFFFF";
        QTest::newRow("32: beyond 32 bits") << 32u << "100000000" << bad << "0x100000000";
    }
    void validate()
    {
        QFETCH(unsigned, width);
        QFETCH(QString, input);
        QFETCH(int, state);
        QFETCH(QString, shownAs);
        HexBox box;
        box.setBitsWidth(width);
        // The cursor starts at the end of the input and must still lie inside the text after
        // validate has rewritten it.
        int pos = input.size();
        QCOMPARE(int(box.validate(input, pos)), state);
        QCOMPARE(input, shownAs);
        QVERIFY(pos >= 0 && pos <= input.size());
    }

    void conversions_data()
    {
        QTest::addColumn<unsigned>("width");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // Text carries no prefix and is zero-padded to width/4 digits: 16 bits give 4 digits, so
        // 255 is "00FF", and 8 bits give 2, so 10 is "0A".
        QTest::newRow("16: zero padded") << 16u << 0 << "0000";
        QTest::newRow("16: byte") << 16u << 255 << "00FF";
        QTest::newRow("8: two digits") << 8u << 10 << "0A";
        // At 32 bits an int's bits are shown unsigned: -1 is "FFFFFFFF" and INT_MIN is "80000000",
        // and both parse back to the same int.
        QTest::newRow("32: negative is the top bit set") << 32u << -1 << "FFFFFFFF";
        QTest::newRow("32: lowest int") << 32u << std::numeric_limits<int>::min() << "80000000";
    }
    void conversions()
    {
        QFETCH(unsigned, width);
        QFETCH(int, value);
        QFETCH(QString, text);
        HexBox box;
        box.setBitsWidth(width);
        QCOMPARE(box.textFromValue(value), text);
        QCOMPARE(box.valueFromText(text), value);
        // Parsing accepts the text with or without the prefix, and text that is not hexadecimal
        // yields 0.
        QCOMPARE(box.valueFromText("0x" + text), value);
        QCOMPARE(box.valueFromText("zz"), 0);
    }

    // A width of up to 30 bits gives a range from 0 to 2^width-1, e.g. 30 bits give 0x3FFFFFFF,
    // while 31 bits already give the full int range.
    void rangeByWidth()
    {
        HexBox box;
        QCOMPARE(box.maximum(), 0xFFFF); // 16 bits after construction
        QCOMPARE(box.prefix(), QString("0x"));
        QCOMPARE(box.displayIntegerBase(), 16);
        box.setBitsWidth(30);
        QCOMPARE(box.minimum(), 0);
        QCOMPARE(box.maximum(), 0x3FFFFFFF);
        box.setBitsWidth(31);
        QCOMPARE(box.minimum(), std::numeric_limits<int>::min());
        QCOMPARE(box.maximum(), std::numeric_limits<int>::max());
    }

    // The forms widen the arrow range of a 16-bit box; a typed word is still
    // held to 16 bits.
    void typedWordIsHeldToTheWidth()
    {
        // A dialog with an OK button, so that a Return not taken by the spin box would accept the
        // dialog.
        QDialog dlg;
        QVBoxLayout *layout = new QVBoxLayout(&dlg);
        QHexSpinBox *box = new QHexSpinBox(&dlg);
        box->setMaximum(999999999);
        QDialogButtonBox *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
        layout->addWidget(box);
        layout->addWidget(buttons);
        connect(buttons, SIGNAL(accepted()), &dlg, SLOT(accept()));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        box->setFocus();
        QLineEdit *edit = box->findChild<QLineEdit *>();

        edit->selectAll();
        QTest::keyClicks(edit, "1fff");
        // Return commits the typed word; a Rejected result shows the dialog was not accepted.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(box->value(), 0x1FFF);
        QCOMPARE(box->text(), QString("0x1FFF"));
        // Return took the value and left the dialog open.
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));

        // End puts the cursor after the last digit, so "F" would make 0x1FFFF, which is over 16
        // bits.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "F"); // 0x1FFFF: refused as typed
        QCOMPARE(edit->text(), QString("0x1FFF"));

        // At 32 bits all-ones is accepted and read back as the int -1.
        box->setBitsWidth(32);
        edit->selectAll();
        QTest::keyClicks(edit, "FFFFFFFF");
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(box->value(), -1);
        QCOMPARE(box->text(), QString("0xFFFFFFFF"));
    }
};

QTEST_MAIN(TestQHexSpinBox)
#include "tst_QHexSpinBox.moc"
