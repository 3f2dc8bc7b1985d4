/*
 * Tests the M730 digital-output pin dialog only through its widgets. Helpers find the named pin
 * grid and hex field and read the pin labels and LEDs from left to right. The slots compare what
 * these show against the value and pin count given to the constructor. One data-driven test checks
 * the initial display, one checks that clicking an LED rewrites the word at once, and one checks
 * that typed hex reaches the LEDs only when Return finishes the edit, with the dialog still open.
 */
#include <QtTest>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "NamedChild.h"
#include "QHexSpinBox.h"
#include "QLedIndicator.h"
#include "devs/plugins/m730/M730DoutPinStatesDialog.h"

namespace {

// The pins as the user sees them, from left to right.
struct Pin {
    QString name;
    QLedIndicator *led;
};

// Labels come from grid row 0 and LEDs from row 1, starting at column 1 so column 0 is skipped; a
// cell without a QLabel gives an empty name.
QList<Pin> pinsOf(M730DoutPinStatesDialog *dlg)
{
    auto *grid = KvTest::namedChild<QGridLayout>(dlg, "asyncOutGrid");
    QList<Pin> ret;
    for (int col = 1; col < grid->columnCount(); ++col) {
        auto *label = qobject_cast<QLabel *>(grid->itemAtPosition(0, col)->widget());
        auto *led = qobject_cast<QLedIndicator *>(grid->itemAtPosition(1, col)->widget());
        ret << Pin{label ? label->text() : QString(), led};
    }
    return ret;
}

// Results come in grid order, highest pin first: 0x8001 on 16 pins gives DO16, then DO1.
QStringList litPins(M730DoutPinStatesDialog *dlg)
{
    QStringList ret;
    for (const Pin &pin : pinsOf(dlg)) {
        if (pin.led->isChecked())
            ret << pin.name;
    }
    return ret;
}

QHexSpinBox *field(M730DoutPinStatesDialog *dlg)
{
    return KvTest::namedChild<QHexSpinBox>(dlg, "hexValue");
}

} // namespace

class TestM730DoutPinStatesDialog : public QObject {
    Q_OBJECT
private slots:
    void showsTheWord_data()
    {
        QTest::addColumn<int>("pins");
        QTest::addColumn<unsigned>("value");
        QTest::addColumn<QStringList>("lit");
        QTest::addColumn<QString>("text");
        QTest::newRow("highest and lowest pin") << 16 << 0x8001u << QStringList{"DO16", "DO1"} << "0x8001";
        QTest::newRow("nothing set") << 16 << 0u << QStringList() << "0x0000";
        // Bit 2 lights only DO3, while bits 16 and 17 of 0x30004 lie beyond the pins but still
        // reach the field and currentValue().
        QTest::newRow("bits above the pins kept in the field")
            << 16 << 0x30004u << QStringList{"DO3"} << "0x30004";
        // The text is padded to four hex digits, so 0xA shows as 0x000A, lighting DO4 (bit 3) and
        // DO2 (bit 1).
        QTest::newRow("four pins") << 4 << 0xAu << QStringList{"DO4", "DO2"} << "0x000A";
        // With no pins the grid has no pin columns, yet the value is kept whole.
        QTest::newRow("no pins") << 0 << 0x1234u << QStringList() << "0x1234";
    }
    void showsTheWord()
    {
        QFETCH(int, pins);
        QFETCH(unsigned, value);
        QFETCH(QStringList, lit);
        QFETCH(QString, text);
        M730DoutPinStatesDialog dlg(nullptr, value, pins);
        QCOMPARE(dlg.windowTitle(), QString("Digital Output Pin States"));
        const QList<Pin> shown = pinsOf(&dlg);
        QCOMPARE(shown.size(), pins);
        // The highest pin on the left.
        for (int i = 0; i < pins; ++i)
            QCOMPARE(shown[i].name, QString("DO%1").arg(pins - i));
        QCOMPARE(litPins(&dlg), lit);
        QCOMPARE(field(&dlg)->text(), text);
        QCOMPARE(dlg.currentValue(), value);
    }

    void ledChangesTheFieldAtOnce()
    {
        // Starting from 0x30004 shows that a click drops the upper bits: DO16 sets bit 15 and DO3
        // keeps bit 2, giving 0x8004.
        M730DoutPinStatesDialog dlg(nullptr, 0x30004u, 16);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QList<Pin> pins = pinsOf(&dlg);
        // A click on DO16: the word is built from the pins alone.
        QTest::mouseClick(pins[0].led, Qt::LeftButton);
        QCOMPARE(field(&dlg)->text(), QString("0x8004"));
        QCOMPARE(dlg.currentValue(), 0x8004u);
        // pins[13] is DO3 (16 - 13), so clicking it clears bit 2 and leaves 0x8000.
        QTest::mouseClick(pins[13].led, Qt::LeftButton);
        QCOMPARE(dlg.currentValue(), 0x8000u);
        QCOMPARE(litPins(&dlg), QStringList{"DO16"});
    }

    void fieldChangesTheLedsWhenEditingFinishes()
    {
        M730DoutPinStatesDialog dlg(nullptr, 0u, 16);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QHexSpinBox *hex = field(&dlg);
        hex->setFocus();
        hex->selectAll();
        QTest::keyClicks(hex, "8001");
        QCOMPARE(hex->value(), 0x8001);
        // Typing alone changes the spin box value but leaves every LED dark.
        QVERIFY(litPins(&dlg).isEmpty());
        // Return finishes the edit and leaves the dialog open.
        QTest::keyClick(hex, Qt::Key_Return);
        QCOMPARE(litPins(&dlg), QStringList({"DO16", "DO1"}));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);

        auto *buttons = KvTest::namedChild<QDialogButtonBox>(&dlg, "buttonBox");
        // OK accepts the dialog, and the accepted value is the word that was typed.
        buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.currentValue(), 0x8001u);
    }
};

QTEST_MAIN(TestM730DoutPinStatesDialog)
#include "tst_M730DoutPinStatesDialog.moc"
