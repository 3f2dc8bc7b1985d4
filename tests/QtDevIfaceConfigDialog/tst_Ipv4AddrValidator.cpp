/*
 * Types each row into a QLineEdit with QTest::keyClicks, so the validator judges every keystroke.
 * It then checks what stayed in the edit, the colour markEdit gives it and the address toAddress
 * reads from it. The second pair of slots hands text to toAddress and validate directly and
 * expects neither to accept it.
 */
#include <QtTest>
#include <QLineEdit>

#include "Ipv4AddrValidator.h"

// Typing into an edit that carries the validator, as a user would, and what
// the typed text stands for.
class TestIpv4AddrValidator : public QObject {
    Q_OBJECT
private slots:
    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("address");

        QTest::newRow("highest octet") << "192.168.1.255" << "192.168.1.255" << true << "192.168.1.255";
        // The 6 would make 256 and is refused, leaving a complete 192.168.1.25.
        QTest::newRow("256 refused") << "192.168.1.256" << "192.168.1.25" << true << "192.168.1.25";
        QTest::newRow("three octets") << "192.168.1" << "192.168.1" << false << "";
        QTest::newRow("leading zeros are decimal") << "192.168.010.1" << "192.168.010.1" << true << "192.168.10.1";
        // Octets are read as decimal, so 089 is 89 and 08 is 8 rather than an octal error.
        QTest::newRow("089 is not octal") << "10.089.0.08" << "10.089.0.08" << true << "10.89.0.8";
        QTest::newRow("all zero") << "0.0.0.0" << "0.0.0.0" << true << "0.0.0.0";
        // The fourth digit is refused; the rest types on, giving 192.1.1.1.
        QTest::newRow("four digits refused") << "1921.1.1.1" << "192.1.1.1" << true << "192.1.1.1";
        // A fifth dot is refused, so the 5 joins the last octet as 45.
        QTest::newRow("fifth part refused") << "1.2.3.4.5" << "1.2.3.45" << true << "1.2.3.45";
        QTest::newRow("letters refused") << "a1b.c2" << "1.2" << false << "";
        // The second dot is refused because it would leave an empty part.
        QTest::newRow("empty dot part") << "1..2" << "1.2" << false << "";
    }

    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, complete);
        QFETCH(QString, address);

        QLineEdit edit;
        Ipv4AddrValidator validator;
        edit.setValidator(&validator);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), shown);

        // markEdit returns whether the text is a complete address and colours the edit dark green
        // or dark red to match.
        QCOMPARE(validator.markEdit(&edit), complete);
        QCOMPARE(edit.styleSheet(), complete ? QString("QLineEdit { color: darkGreen }")
                                             : QString("QLineEdit { color: darkRed }"));
        const QHostAddress addr = Ipv4AddrValidator::toAddress(edit.text());
        // toAddress yields an IPv4 address exactly when the text was complete; otherwise its
        // protocol is unknown.
        QCOMPARE(addr.protocol() == QAbstractSocket::IPv4Protocol, complete);
        if (complete)
            QCOMPARE(addr, QHostAddress(address));
    }

    // Text that never went through an edit: stored or pasted.
    void textThatIsNoAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("out of range") << "1.2.3.256";
        QTest::newRow("surrounding space") << " 1.2.3.4";
        QTest::newRow("trailing newline") << "1.2.3.4\n";
        QTest::newRow("sign") << "+1.2.3.4";
        QTest::newRow("IPv6") << "::1";
        QTest::newRow("host name") << "localhost";
        // A bare number without dots is refused.
        QTest::newRow("one number") << "3232235777";
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("1\u0662.3.4.5");
    }

    void textThatIsNoAddress()
    {
        QFETCH(QString, text);
        QCOMPARE(Ipv4AddrValidator::toAddress(text).protocol(), QAbstractSocket::UnknownNetworkLayerProtocol);
        Ipv4AddrValidator validator;
        int pos = 0;
        // Such text may be Intermediate or Invalid, but never Acceptable.
        QVERIFY(validator.validate(text, pos) != QValidator::Acceptable);
    }
};

QTEST_MAIN(TestIpv4AddrValidator)
#include "tst_Ipv4AddrValidator.moc"
