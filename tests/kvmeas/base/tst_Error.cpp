/*
 * Checks the value semantics of KvMeas::Error. A default-constructed error equals Success() but
 * has an empty message, while Success() says "Ok". Equality looks at code and type, not at the
 * text. The StdErrors factories return fixed library codes and messages. The Success text follows
 * the translator installed at the time it is read.
 */
#include <QtTest>

#include "Error.h"
#include "StdErrors.h"

using KvMeas::Error;
using KvMeas::StdErrors;

class TestError : public QObject {
    Q_OBJECT
private slots:
    void successAndDefaultAreEqual()
    {
        QVERIFY(Error() == Error::Success());
        QVERIFY(Error().isSuccess());
        QVERIFY(Error::Success().isSuccess());
        QCOMPARE(Error().msg(), QString());
        QCOMPARE(Error::Success().msg(), QString("Ok"));
    }

    void zeroCodeOfAnotherTypeIsNoSuccess()
    {
        // Whether an error is a success depends on its type as well as its code, so a zero code of
        // a device-native type is still a failure.
        QVERIFY(!Error(0, "x", Error::ERRTYPE_DEVNATIVE_M730).isSuccess());
    }

    void equalityIgnoresMessage()
    {
        // Both errors use code -7 of the library type, so they compare equal although their texts
        // differ.
        QVERIFY(StdErrors::OutGenRunning() == StdErrors::OutSignalPointCount());
        QVERIFY(StdErrors::SendBusy() == Error(-2, "anything", Error::ERRTYPE_KVMEAS));
        // The code is the same, but a different type makes the errors unequal.
        QVERIFY(!(StdErrors::SendBusy() == Error(-2, "busy", Error::ERRTYPE_DEVNATIVE_M730)));
    }

    void libraryErrors_data()
    {
        QTest::addColumn<Error>("err");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("SendBusy") << StdErrors::SendBusy() << -2
                                  << "Data sending in progress. No free space for new data";
        QTest::newRow("OutGenRunning") << StdErrors::OutGenRunning() << -7 << "Output generation already running";
        // Shares code -7 with OutGenRunning and is told apart only by its message.
        QTest::newRow("OutSignalPointCount") << StdErrors::OutSignalPointCount() << -7
                                             << "Output signal requires too many points";
        QTest::newRow("InvalidConfigType") << StdErrors::InvalidConfigType() << -8 << "Invalid configuration type";
        QTest::newRow("UnsupOutSyncRamMode") << StdErrors::UnsupOutSyncRamMode() << -10
                                             << "Unsupported synchronous output generation mode";
    }

    void libraryErrors()
    {
        QFETCH(Error, err);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(err.errorCode(), code);
        QCOMPARE(err.msg(), text);
        QCOMPARE(err.type(), Error::ERRTYPE_KVMEAS);
        QVERIFY(!err.isSuccess());
    }

    void successFollowsTranslation()
    {
        QTranslator tr;
        // The Russian catalogue is loaded from a path relative to the test binary. If the file is
        // not found, the test fails here.
        QVERIFY(tr.load("kvmeas_ru", QCoreApplication::applicationDirPath() + "/../../bin/translations"));
        QCoreApplication::installTranslator(&tr);
        // Success() is built anew on each call, and its message comes out in the language of the
        // translator installed at that moment.
        QCOMPARE(Error::Success().msg(), QString::fromUtf8("Ок"));
        QCoreApplication::removeTranslator(&tr);
        // Once the translator is removed, the same call gives the English text again.
        QCOMPARE(Error::Success().msg(), QString("Ok"));
    }
};

QTEST_GUILESS_MAIN(TestError)
#include "tst_Error.moc"
