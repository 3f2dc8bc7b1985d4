/*
 * Tests the threaded browse loop of DeviceNetworkBrowser through FakeBrowser, whose run replays
 * the operations a test queues with push; it also tests DeviceSvcRecord::plainText and the type
 * filter of DevicesResolver::getDevList. Browser tests connect an EventSink to stateChanged, start
 * the browser, queue operations from the test thread and wait with QTRY macros for the events.
 * Each test ends with stopRequest and stopWiat, so no loop outlives the objects it uses. The
 * expected events show which operations become signals and that the signals are delivered in the
 * application's main thread.
 */
#include <QtTest>

#include <QMutex>
#include <QThread>
#include <atomic>

#include "FakeDevice.h"
#include "LogSpy.h"
#include "devs/resolver/DeviceNetworkBrowser.h"
#include "devs/resolver/DevicesResolver.h"

using namespace KvMeasTest;
using KvMeas::DeviceNetworkBrowser;
using KvMeas::DeviceSvcRecord;
using KvMeas::Error;

namespace {

// Identifies a record by its instance name alone: isEqual ignores the serial, so rec("a") and
// rec("a", "changed") count as the same device, and a null record is never equal.
class FakeSvcRecord : public DeviceSvcRecord {
public:
    FakeSvcRecord(const QString &instance, const QString &serial = QString()) : m_instance(instance), m_serial(serial) {}
    QString instanceName() const override { return m_instance; }
    QString deviceName() const override { return QStringLiteral("FakeDev"); }
    QString deviceSerial() const override { return m_serial; }
    QHostAddress hostAddress() const override { return QHostAddress(); }
    bool isEqual(const DeviceSvcRecord *rec) const override { return rec && rec->instanceName() == m_instance; }

private:
    QString m_instance;
    QString m_serial;
};

using RecPtr = QSharedPointer<DeviceSvcRecord>;

// Each call makes a new shared record, so tests can tell apart records with the same name by their
// pointers.
RecPtr rec(const QString &instance, const QString &serial = QString())
{
    return RecPtr(new FakeSvcRecord(instance, serial));
}

// A browse loop that plays what the test queues, polling its stop flag like a family's loop.
class FakeBrowser : public DeviceNetworkBrowser {
    Q_OBJECT
public:
    // Fail makes the loop report an error and leave without a stop request.
    enum Op { Add, Change, Remove, Fail };

    // The loop uses this class's members: it ends before they go.
    ~FakeBrowser() override
    {
        stopRequest();
        // ULONG_MAX is the wait limit the tests also use whenever the loop must have ended.
        stopWiat(ULONG_MAX);
    }

    // Takes m_lock because run takes operations from the same queue in the browse thread.
    void push(Op op, RecPtr r)
    {
        QMutexLocker locker(&m_lock);
        m_ops.append(qMakePair(op, r));
    }
    // Both values are atomics read from the test thread: runs counts the entries into run, and
    // looping is true only while the loop body runs.
    int runs() const { return m_runs.load(); }
    bool looping() const { return m_looping.load(); }

    void run() override
    {
        ++m_runs;
        m_looping.store(true);
        // The stop flag is checked once per pass, so after stopRequest the loop ends within one 5
        // ms sleep or one operation.
        while (!stopIsRequested()) {
            QPair<Op, RecPtr> next;
            bool have = false;
            {
                QMutexLocker locker(&m_lock);
                if (!m_ops.isEmpty()) {
                    // The lock is held only while an operation is taken and is released before
                    // addRecord and the others run, so push never waits on them.
                    next = m_ops.takeFirst();
                    have = true;
                }
            }
            if (!have) {
                QThread::msleep(5);
                continue;
            }
            if (next.first == Add)
                addRecord(next.second);
            else if (next.first == Change)
                changeRecord(next.second);
            else if (next.first == Remove)
                removeRecord(next.second);
            else {
                // The break ends run on its own. errorEndsLoopAndIsReported expects code -21 on
                // the error signal and the second text as the single Error log entry.
                setError(Error(-21, QStringLiteral("browse failed"), Error::ERRTYPE_DEVNATIVE_M730),
                         QStringLiteral("Browse error"));
                break;
            }
        }
        m_looping.store(false);
    }

private:
    QMutex m_lock;
    QList<QPair<Op, RecPtr>> m_ops;
    std::atomic<int> m_runs{0};
    std::atomic<bool> m_looping{false};
};

// Records every event together with the thread it was delivered in.
class EventSink : public QObject {
    Q_OBJECT
public:
    struct Ev {
        RecPtr rec;
        DeviceNetworkBrowser::Event event;
        // True when the slot ran in the thread of the application object, which is the main
        // thread.
        bool inGuiThread;
    };
    QList<Ev> events;

public slots:
    // The parameter types are written in full because connectSink connects by SIGNAL and SLOT
    // strings, and these must match the signal's signature.
    void onStateChanged(QSharedPointer<KvMeas::DeviceSvcRecord> r, KvMeas::DeviceNetworkBrowser::Event e)
    {
        events.append(Ev{r, e, QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
};

class FakeResolver : public KvMeas::DevicesResolver {
public:
    QList<QSharedPointer<KvMeas::Device>> devs;
    using KvMeas::DevicesResolver::getDevList;
    // This override hides the base's other getDevList; the using line above keeps
    // getDevList(QStringList) callable on FakeResolver.
    QList<QSharedPointer<KvMeas::Device>> getDevList() override { return devs; }
};

} // namespace

class TestDeviceResolver : public QObject {
    Q_OBJECT
private:
    // Upper bound for each QTRY wait; the macros return as soon as their condition holds.
    static constexpr int waitMs = 60000;

    static void connectSink(FakeBrowser &b, EventSink &sink)
    {
        // A string-based connect returns false when the signatures do not match, and QVERIFY turns
        // that into a test failure.
        QVERIFY(QObject::connect(&b,
                                 SIGNAL(stateChanged(QSharedPointer<KvMeas::DeviceSvcRecord>,
                                                     KvMeas::DeviceNetworkBrowser::Event)),
                                 &sink,
                                 SLOT(onStateChanged(QSharedPointer<KvMeas::DeviceSvcRecord>,
                                                     KvMeas::DeviceNetworkBrowser::Event))));
    }

private slots:
    // Of the seven operations only four give events: a Change or Remove of a record that was never
    // added gives none, and so does a second Remove of a. The Change event carries the new record
    // a2.
    void eventsArriveInGuiThread()
    {
        FakeBrowser b;
        EventSink sink;
        connectSink(b, sink);
        b.start();
        const RecPtr a = rec("a"), a2 = rec("a", "changed"), aGone = rec("a");
        b.push(FakeBrowser::Add, a);
        b.push(FakeBrowser::Change, a2);
        b.push(FakeBrowser::Change, rec("never added"));
        b.push(FakeBrowser::Remove, rec("never added"));
        b.push(FakeBrowser::Remove, aGone);
        b.push(FakeBrowser::Remove, rec("a")); // already gone
        b.push(FakeBrowser::Add, rec("b"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), 4, waitMs);
        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));
        // Delivers signals still queued for the main thread, so the count check below would catch
        // a fifth event.
        QCoreApplication::processEvents();

        QCOMPARE(sink.events.size(), 4);
        QCOMPARE(sink.events[0].event, DeviceNetworkBrowser::EventAdd);
        QCOMPARE(sink.events[0].rec, a);
        QCOMPARE(sink.events[1].event, DeviceNetworkBrowser::EventChange);
        QCOMPARE(sink.events[1].rec, a2);
        QCOMPARE(sink.events[2].event, DeviceNetworkBrowser::EventRemoved);
        QCOMPARE(sink.events[2].rec, aGone); // the record given, not the kept one
        QCOMPARE(sink.events[3].rec->instanceName(), QString("b"));
        for (const auto &e : sink.events)
            QVERIFY(e.inGuiThread);
    }

    // The start right after stopRequest and the start after stopWiat each begin a new run, while a
    // start on a running loop adds none, so run is entered three times. The browser object itself
    // stays in the main thread.
    void startStopStartKeepsBrowsing()
    {
        FakeBrowser b;
        EventSink sink;
        connectSink(b, sink);

        b.start();
        b.stopRequest();
        b.start();
        b.push(FakeBrowser::Add, rec("x"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), 1, waitMs);

        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));
        b.start();
        b.start(); // already browsing: ignored
        b.push(FakeBrowser::Add, rec("y"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), 2, waitMs);
        QCOMPARE(b.runs(), 3);
        QVERIFY(b.looping());
        QCOMPARE(b.thread(), QCoreApplication::instance()->thread());

        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));
        QVERIFY(!b.looping());
    }

    // Extra starts on a running loop neither restart it nor add runs, and the count is still 1
    // after the stop.
    void secondStartWhileRunningIsIgnored()
    {
        FakeBrowser b;
        b.start();
        QTRY_VERIFY_WITH_TIMEOUT(b.looping(), waitMs);
        b.start();
        b.start();
        QCOMPARE(b.runs(), 1);
        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));
        QCOMPARE(b.runs(), 1);
    }

    // stopWiat(0) returns true at once when no loop runs, and returns false without waiting while
    // one does.
    void stopAndWaitWithoutThread()
    {
        FakeBrowser b;
        b.stopRequest();
        QVERIFY(b.stopWiat(0));

        b.start();
        QTRY_VERIFY_WITH_TIMEOUT(b.looping(), waitMs);
        QVERIFY(!b.stopWiat(0)); // still browsing, thread kept
        QVERIFY(b.looping());
        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));
        QVERIFY(b.stopWiat(0));
    }

    // After the restart, the second Add of m is delivered with the new record. One Remove clears
    // it, the second Remove gives no event, and end arrives as the fourth event.
    void recordAnnouncedAgainAfterRestartReplacesOldCopy()
    {
        FakeBrowser b;
        EventSink sink;
        connectSink(b, sink);
        b.start();
        b.push(FakeBrowser::Add, rec("m"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), 1, waitMs);
        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));

        b.start();
        const RecPtr again = rec("m", "new");
        b.push(FakeBrowser::Add, again);
        b.push(FakeBrowser::Remove, rec("m"));
        b.push(FakeBrowser::Remove, rec("m"));
        b.push(FakeBrowser::Add, rec("end"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.events.size(), 4, waitMs);
        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));
        QCoreApplication::processEvents();
        QCOMPARE(sink.events.size(), 4);
        QCOMPARE(sink.events[1].rec, again);
        QCOMPARE(sink.events[2].event, DeviceNetworkBrowser::EventRemoved);
        QCOMPARE(sink.events[3].rec->instanceName(), QString("end"));
    }

    void errorEndsLoopAndIsReported()
    {
        FakeBrowser b;
        KvTest::LogSpy log;
        QObject sink;
        QList<QPair<Error, QString>> errors;
        // The lambda is bound to sink as its context, so it goes away with sink at the end of the
        // test; errors is captured by reference.
        connect(&b, &DeviceNetworkBrowser::error, &sink,
                [&errors](KvMeas::Error err, QString msg) { errors.append(qMakePair(err, msg)); });
        b.start();
        b.push(FakeBrowser::Fail, RecPtr());
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, waitMs);
        QCOMPARE(errors[0].first.errorCode(), -21);
        QCOMPARE(errors[0].second, QString("Browse error"));
        // The loop left through the Fail branch, without any stop request.
        QTRY_VERIFY_WITH_TIMEOUT(!b.looping(), waitMs);
        QCOMPARE(log.atLevel(KvMeas::LogLevel::Error).size(), 1);
        QCOMPARE(log.atLevel(KvMeas::LogLevel::Error)[0]->text(), QString("Browse error"));

        // A finished loop is started afresh.
        b.start();
        QTRY_COMPARE_WITH_TIMEOUT(b.runs(), 2, waitMs);
        b.stopRequest();
        QVERIFY(b.stopWiat(ULONG_MAX));
    }

    void destroyingRunningBrowserStopsIt()
    {
        // Made on the heap so it can be deleted while its loop is still running.
        auto *b = new FakeBrowser;
        b->start();
        QTRY_VERIFY_WITH_TIMEOUT(b->looping(), waitMs);
        delete b; // must not hang
    }

    void recordTextsArePlain()
    {
        // Control characters such as newline, tab and 0x01 are dropped, not replaced; long text is
        // cut to maxTextLength, or to the length given.
        QCOMPARE(DeviceSvcRecord::plainText(QString("N730\n\x01name\t")), QString("N730name"));
        QCOMPARE(DeviceSvcRecord::plainText(QString(600, QChar('a'))).size(), DeviceSvcRecord::maxTextLength);
        QCOMPARE(DeviceSvcRecord::plainText("abcdef", 3), QString("abc"));
    }

    // Null entries are dropped and an empty type list keeps every device. A type name keeps only
    // the devices whose FakeDeviceTypeInfo was given that name, in list order, and an unknown name
    // gives an empty list.
    void devListFilters()
    {
        FakeDeviceTypeInfo typeA(QStringLiteral("A")), typeB(QStringLiteral("B"));
        FakeResolver r;
        r.devs << QSharedPointer<KvMeas::Device>(new FakeDevice(&typeA)) << QSharedPointer<KvMeas::Device>()
               << QSharedPointer<KvMeas::Device>(new FakeDevice(&typeB))
               << QSharedPointer<KvMeas::Device>(new FakeDevice(&typeA, "2"));

        const auto all = r.getDevList(QStringList());
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0], r.devs[0]);
        QCOMPARE(all[1], r.devs[2]);
        const auto onlyA = r.getDevList(QStringList{"A"});
        QCOMPARE(onlyA.size(), 2);
        QCOMPARE(onlyA[1], r.devs[3]);
        QCOMPARE(r.getDevList(QStringList{"C"}).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDeviceResolver)
#include "tst_DeviceResolver.moc"
