/*
 * Checks the Log singleton through what it emits. A Catcher subscribes to Log::message for its own
 * lifetime and stores every message, so each case reports and then inspects the list at once. The
 * cases cover the device prefix on message text, the timestamp, what happens with level numbers
 * outside the table, the shorthand reporting calls, the fixed eight-level table, retranslation,
 * and reporting from worker threads while the levels are being renamed.
 */
#include <QtTest>

#include "log/Log.h"
#include "TestDevice.h"

using KvMeas::Error;
using KvMeas::Log;
using KvMeas::LogLevel;
using KvMeas::LogMessage;
using MsgPtr = QSharedPointer<LogMessage>;

// Collects what the log emits while it lives.
class Catcher {
public:
    Catcher()
    {
        // A functor connected without a context object is always called directly in the emitting
        // thread, so a message is already in msgs when report() returns.
        m_conn = QObject::connect(Log::instance(), &Log::message, [this](MsgPtr m) { msgs.append(m); });
    }
    // The Log singleton outlives each Catcher, so the connection has to be cut here or the lambda
    // would write into a destroyed list.
    ~Catcher() { QObject::disconnect(m_conn); }
    QList<MsgPtr> msgs;

private:
    QMetaObject::Connection m_conn;
};

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void messageText_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QString>("expected");
        // Prefix rule: with no device the text is unchanged, with a device it is "model, serial:
        // text", and with an empty serial it is "model: text".
        QTest::newRow("no device") << QString() << false << "Started";
        QTest::newRow("device with serial") << "1234" << true << "T730-2, 1234: Started";
        QTest::newRow("device without serial") << QString() << true << "T730-2: Started";
    }

    void messageText()
    {
        QFETCH(QString, serial);
        QFETCH(bool, withDevice);
        QFETCH(QString, expected);
        TestDevice dev(serial);
        Catcher c;
        // The two readings bracket the report, so the message time has to fall between them.
        const QDateTime before = QDateTime::currentDateTime();
        Log::instance()->report(LogLevel::Info, "Started", withDevice ? &dev : nullptr);
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(c.msgs.size(), 1);
        QCOMPARE(c.msgs[0]->text(), expected);
        QVERIFY(c.msgs[0]->time() >= before && c.msgs[0]->time() <= after);
    }

    void levelOutsideTableIsInvalid_data()
    {
        QTest::addColumn<int>("number");
        // 0 is the Invalid number itself, and 9 and 15 lie past the eight-entry table. All three
        // must come back as an Invalid level with no name and no color.
        QTest::newRow("Invalid") << 0;
        QTest::newRow("9") << 9;
        QTest::newRow("15") << 15;
    }

    void levelOutsideTableIsInvalid()
    {
        QFETCH(int, number);
        Catcher c;
        Log::instance()->report(static_cast<LogLevel::Number>(number), "x");
        QCOMPARE(c.msgs.size(), 1);
        const LogLevel lvl = c.msgs[0]->level();
        QCOMPARE(lvl.number(), LogLevel::Invalid);
        QVERIFY(lvl.name().isEmpty());
        QVERIFY(!lvl.color().isValid());
        // A lookup of a missing number must not add it to the table.
        QCOMPARE(Log::instance()->logLevels().size(), 8);
    }

    // Checks that info, detail, warning and error each set their level. Only messages with a
    // device get the "T730-2, 7: " prefix.
    void shorthandsCarryLevelAndError()
    {
        const Error failure(-5, "Broken", Error::ERRTYPE_DEVNATIVE_M730);
        TestDevice dev("7");
        Catcher c;
        Log::instance()->info("i", &dev);
        Log::instance()->detail("d");
        Log::instance()->warning("w");
        Log::instance()->error("e", failure, &dev);
        QCOMPARE(c.msgs.size(), 4);

        const LogLevel::Number levels[] = {LogLevel::Info, LogLevel::Detail, LogLevel::Warning, LogLevel::Error};
        const QString texts[] = {"T730-2, 7: i", "d", "w", "T730-2, 7: e"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(c.msgs[i]->level().number(), levels[i]);
            QCOMPARE(c.msgs[i]->text(), texts[i]);
        }
        // Only error() carries an Error. The other three shorthands attach Error::Success().
        for (int i = 0; i < 3; ++i) {
            QVERIFY(c.msgs[i]->error().isSuccess());
            QCOMPARE(c.msgs[i]->error().msg(), Error::Success().msg());
        }
        const Error carried = c.msgs[3]->error();
        QCOMPARE(carried.errorCode(), -5);
        QCOMPARE(carried.type(), Error::ERRTYPE_DEVNATIVE_M730);
        QCOMPARE(carried.msg(), QString("Broken"));
    }

    void logLevelsInOrder()
    {
        const QList<LogLevel> lvls = Log::instance()->logLevels();
        QCOMPARE(lvls.size(), 8);
        const QStringList names = {"Critical Errors", "Errors", "Warnings", "Info", "Details", "Debug 1", "Debug 2", "Debug 3"};
        const Qt::GlobalColor colors[] = {Qt::darkRed, Qt::red, Qt::darkYellow, Qt::darkGreen,
                                          Qt::black, Qt::gray, Qt::gray, Qt::gray};
        for (int i = 0; i < 8; ++i) {
            // The table is ordered by number, 1 through 8, and level() looks up the same entry by
            // number.
            QCOMPARE(int(lvls[i].number()), i + 1);
            QCOMPARE(lvls[i].name(), names[i]);
            QCOMPARE(lvls[i].color(), QColor(colors[i]));
            QCOMPARE(Log::instance()->level(lvls[i].number()).name(), names[i]);
        }
    }

    // A message keeps the level name it had when it was emitted. msgs[0] stays "Errors" after the
    // translator is installed, and msgs[1] keeps the translated name after the translator is
    // removed again. Only the table and new messages follow retranslate().
    void retranslateRenamesNewMessagesOnly()
    {
        Catcher c;
        Log::instance()->error("before", Error(-1, "e", Error::ERRTYPE_KVMEAS));

        QTranslator ru;
        // The translation file is looked for relative to the test binary, and the case fails if it
        // cannot be loaded.
        QVERIFY(ru.load("kvmeas_ru", QCoreApplication::applicationDirPath() + "/../../bin/translations"));
        QCoreApplication::installTranslator(&ru);
        Log::instance()->retranslate();
        Log::instance()->error("after", Error(-1, "e", Error::ERRTYPE_KVMEAS));

        QCOMPARE(c.msgs[0]->level().name(), QString("Errors"));
        QCOMPARE(c.msgs[1]->level().name(), QString::fromUtf8("Ошибки"));
        QCOMPARE(Log::instance()->logLevels().at(0).name(), QString::fromUtf8("Критические ошибки"));

        QCoreApplication::removeTranslator(&ru);
        Log::instance()->retranslate();
        QCOMPARE(Log::instance()->level(LogLevel::Error).name(), QString("Errors"));
        QCOMPARE(c.msgs[1]->level().name(), QString::fromUtf8("Ошибки"));
    }

    // Reporting from other threads while the GUI thread renames the levels:
    // every message must get one whole level entry.
    void reportWhileRetranslating()
    {
        // Counts the messages that arrive with a level whose number is wrong or whose name is
        // empty. It is atomic because both worker threads increment it.
        QAtomicInt bad = 0;
        QObject context;
        // Runs in the reporting thread.
        connect(Log::instance(), &Log::message, &context, [&bad](MsgPtr m) {
            // DirectConnection runs this check in the reporting thread, at the moment the level is
            // attached, rather than later in this thread.
            if (m->level().number() != LogLevel::Warning || m->level().name().isEmpty())
                bad.fetchAndAddRelaxed(1);
        }, Qt::DirectConnection);
        QList<QThread *> threads;
        // Two workers each report 2000 warnings, which gives retranslate() many chances to overlap
        // with a report.
        for (int t = 0; t < 2; ++t) {
            threads.append(QThread::create([]() {
                for (int i = 0; i < 2000; ++i)
                    Log::instance()->warning("w");
            }));
            threads.last()->start();
        }
        // The GUI thread keeps renaming levels as fast as it can until both workers are done, so
        // reports and renames interleave.
        while (!threads[0]->isFinished() || !threads[1]->isFinished())
            Log::instance()->retranslate();
        for (QThread *th : threads) {
            th->wait();
            delete th;
        }
        QCOMPARE(int(bad), 0);
    }
};

// Uses a QCoreApplication, since these cases need no widgets.
QTEST_GUILESS_MAIN(TestLog)
#include "tst_Log.moc"
