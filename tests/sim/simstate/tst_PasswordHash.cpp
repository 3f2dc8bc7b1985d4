/*
 * Checks the simulator's password hashing: SHA-256 and PBKDF2-HMAC-SHA256 against fixed test
 * vectors, then salted hashing and verification of passwords. It also checks that isPasswordHash
 * and verifyPassword both reject malformed stored forms. As the rows show, a stored form is
 * pbkdf2-sha256, an iteration count, an even-length hex salt and a hex hash, separated by $.
 */
#include "PasswordHash.h"

#include <QtTest>

using namespace m730simstate;

class TestPasswordHash : public QObject {
    Q_OBJECT
private slots:
    void sha256Vectors_data();
    void sha256Vectors();
    void pbkdf2Vectors_data();
    void pbkdf2Vectors();
    void hashAndVerify();
    void malformedStoredForms_data();
    void malformedStoredForms();
};

void TestPasswordHash::sha256Vectors_data()
{
    QTest::addColumn<QByteArray>("msg");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes leave too little room in the first 64-byte block for the padding byte and the
    // 8-byte length, so the digest spans two blocks.
    QTest::newRow("two blocks")
        << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes run the compression over many blocks.
    QTest::newRow("million a") << QByteArray(1000000, 'a')
                               << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

void TestPasswordHash::sha256Vectors()
{
    QFETCH(QByteArray, msg);
    QFETCH(QByteArray, digest);
    uint8_t out[32];
    sha256(msg.constData(), size_t(msg.size()), out);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 32).toHex(), digest);
}

void TestPasswordHash::pbkdf2Vectors_data()
{
    QTest::addColumn<QByteArray>("pass");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iter");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("1 iteration") << QByteArray("password") << QByteArray("salt") << 1
                                 << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    QTest::newRow("4096 iterations")
        << QByteArray("password") << QByteArray("salt") << 4096
        << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    QTest::newRow("two blocks of output")
        << QByteArray("passwd") << QByteArray("salt") << 1
        << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                      "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

void TestPasswordHash::pbkdf2Vectors()
{
    QFETCH(QByteArray, pass);
    QFETCH(QByteArray, salt);
    QFETCH(int, iter);
    QFETCH(QByteArray, key);
    // key is hex, so the output is half its length: 32 bytes for one HMAC-SHA256 block, and 64 for
    // the row that needs two blocks.
    QByteArray out(key.size() / 2, 0);
    pbkdf2HmacSha256(pass.constData(), size_t(pass.size()), salt.constData(), size_t(salt.size()),
                     unsigned(iter), reinterpret_cast<uint8_t *>(out.data()), size_t(out.size()));
    QCOMPARE(out.toHex(), key);
}

// The same password hashed twice gives different stored forms, both of which verify, and neither
// contains the clear text. A case change, an empty password or a null password is rejected. With
// an explicit salt and iteration count, the result is repeatable.
void TestPasswordHash::hashAndVerify()
{
    const char *secret = "Zx9-secret";
    std::string h1 = hashPassword(secret);
    std::string h2 = hashPassword(secret);
    QVERIFY(isPasswordHash(h1));
    QVERIFY(h1 != h2); // fresh salt each time
    QVERIFY(h1.find(secret) == std::string::npos);
    QVERIFY(verifyPassword(h1, secret));
    QVERIFY(verifyPassword(h2, secret));
    QVERIFY(!verifyPassword(h1, "Zx9-secreT"));
    QVERIFY(!verifyPassword(h1, ""));
    QVERIFY(!verifyPassword(h1, nullptr));

    std::string empty = hashPassword("");
    QVERIFY(verifyPassword(empty, ""));
    QVERIFY(!verifyPassword(empty, " "));

    std::string fixed = hashPasswordWithSalt("m730sim", "00112233445566778899aabbccddeeff", 1000);
    QCOMPARE(fixed, hashPasswordWithSalt("m730sim", "00112233445566778899aabbccddeeff", 1000));
    QVERIFY(verifyPassword(fixed, "m730sim"));
}

void TestPasswordHash::malformedStoredForms_data()
{
    QTest::addColumn<QByteArray>("stored");
    const QByteArray hash(64, 'a');
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("clear text") << QByteArray("m730sim");
    QTest::newRow("other scheme") << QByteArray("md5$1$00$" + hash);
    QTest::newRow("no iterations") << QByteArray("pbkdf2-sha256$$00$" + hash);
    QTest::newRow("zero iterations") << QByteArray("pbkdf2-sha256$0$00$" + hash);
    // An iteration count this large is refused rather than computed.
    QTest::newRow("huge iterations") << QByteArray("pbkdf2-sha256$99999999$00$" + hash);
    QTest::newRow("empty salt") << QByteArray("pbkdf2-sha256$10$$" + hash);
    QTest::newRow("odd salt") << QByteArray("pbkdf2-sha256$10$0$" + hash);
    QTest::newRow("short hash") << QByteArray("pbkdf2-sha256$10$00$abcd");
    QTest::newRow("non-hex hash") << QByteArray("pbkdf2-sha256$10$00$" + QByteArray(64, 'g'));
}

// Every malformed form must be refused as a hash and for verification, even with its own text as
// the password, so unhashed text never verifies against itself.
void TestPasswordHash::malformedStoredForms()
{
    QFETCH(QByteArray, stored);
    QVERIFY(!isPasswordHash(stored.toStdString()));
    QVERIFY(!verifyPassword(stored.toStdString(), ""));
    QVERIFY(!verifyPassword(stored.toStdString(), stored.constData()));
}

QTEST_APPLESS_MAIN(TestPasswordHash)
#include "tst_PasswordHash.moc"
