#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "SimClock.h"
#include "ThreadsEndWait.h"
#include "WaitDialog.h"
#include "devs/Device.h"
#include "in/InReceiveLauncher.h"

#include "m730sim.h"

using E2eRig::App;

namespace {
const int timeoutMs = 60000;
const char childVar[] = "KV_BLOCKED_RECV_CHILD";
const char heldMark[] = "receive call held";
// Far beyond anything a test waits: the call does not return by itself.
const unsigned holdMs = 3600 * 1000;

// The built-in bench on the stand-in's manual clock: no time passes on a
// module, so none overflows while a call is held or the test is starved.
bool loadStillBench()
{
    return E2eRig::loadBench() && KvTest::useManualClock({"N7300117", "R3600042", "P7300009"});
}

// Holds the next receive call of the module until released.
int holdNextRecv(const QString &serial)
{
    m730sim_fault rule;
    m730sim_fault_init(&rule, "M730_Recv", 0);
    rule.module_id = E2eRig::moduleId(serial);
    rule.count = 1;
    rule.delay_ms = holdMs;
    return m730sim_fault_add(&rule);
}

WaitDialog *shownWaitBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<WaitDialog *>(w)) {
            if (box->isVisible())
                return box;
        }
    }
    return nullptr;
}

// A run whose first module's receive call is held; the module's device.
QSharedPointer<KvMeas::Device> runWithHeldCall(App &app, int *rule)
{
    app.start();
    if (!app.running() || app.ticked().isEmpty())
        return {};
    const QSharedPointer<KvMeas::Device> dev = app.ticked().first();
    *rule = holdNextRecv(dev->serial());
    if (*rule <= 0 || !QTest::qWaitFor([rule] { return m730sim_fault_fired(*rule) == 1; }, timeoutMs))
        return {};
    return dev;
}

// Started as a child process: closes the window while a receive call is held.
int runChild()
{
    KvMeasStudio::AppIdentity::apply();
    if (!loadStillBench())
        return 10;
    App app;
    int rule = 0;
    if (!runWithHeldCall(app, &rule))
        return 11;
    std::printf("%s\n", heldMark);
    std::fflush(stdout);
    if (qgetenv(childVar) == "during-stop") {
        // The window is closed while Stop waits for the call.
        QTimer::singleShot(KvMeasStudio::ThreadsEndWait::graceMs * 2, app.window(), SLOT(close()));
        app.stop();
    } else {
        app.window()->close();
    }
    // Only reached when closing waited for the call.
    return 12;
}
} // namespace

// Stop and Close while a module's receive call does not return.
class TestBlockedReceiveCall : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;

private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        QVERIFY(loadStillBench());
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
    }

    void cleanup()
    {
        delete m_answerer;
        delete m_sandbox;
        m730sim_fault_clear();
    }

    // Stop waits for the held call behind a box naming its module while the
    // window's event loop runs; the run ends once the call returns.
    void stopWaitsBehindTheBoxWithTheEventLoopRunning()
    {
        App app;
        int rule = 0;
        const QSharedPointer<KvMeas::Device> dev = runWithHeldCall(app, &rule);
        QVERIFY(dev);

        int ticks = 0;
        QString boxText;
        bool boxModal = false;
        std::atomic<bool> released{false};
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            ++ticks;
            WaitDialog *box = shownWaitBox();
            if (box && !released) {
                boxText = box->findChild<QLabel *>("label")->text();
                boxModal = box->isModal();
                released = true;
                m730sim_fault_release(rule);
            }
        });
        probe.start(20);
        // A window that freezes never sees the box; the call is let go then,
        // so the test fails instead of hanging.
        std::thread watchdog([&] {
            for (int i = 0; i < 600 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!released.exchange(true))
                m730sim_fault_release(rule);
        });
        app.stop();
        probe.stop();
        released = true;
        watchdog.join();

        QVERIFY(ticks > 0);
        QVERIFY2(boxText.contains(dev->devStr()), qPrintable(boxText));
        QVERIFY(boxModal);
        QVERIFY(!shownWaitBox());
        QVERIFY(!app.running());
        QVERIFY(app.action("actionStart")->isEnabled());
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 0);
        m730sim_state st;
        QCOMPARE(m730sim_get_state(E2eRig::moduleId(dev->serial()), &st), 0);
        QVERIFY(!st.running);
        QCOMPARE(m_answerer->count(), 0);
    }

    void closeEndsTheProcess_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("during a run") << QByteArray("run");
        QTest::newRow("while Stop waits") << QByteArray("during-stop");
    }

    // Closing saves the settings and ends the process although the call
    // never returns.
    void closeEndsTheProcess()
    {
        QFETCH(QByteArray, mode);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(childVar, QString::fromLatin1(mode));
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        const bool ended = child.waitForFinished(120000);
        if (!ended)
            child.kill();
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(out.contains(heldMark), out.constData());
        QVERIFY2(ended, "closing waited for the held call");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), EXIT_FAILURE);
        QVERIFY2(err.contains("has not returned"), err.constData());

        QDirIterator files(home.path(), {"m730studio.conf"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(files.hasNext());
        QSettings saved(files.next(), QSettings::IniFormat);
        QVERIFY(saved.contains("MainWindow/size"));
        QVERIFY(saved.childGroups().contains("Devices"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childVar))
        return runChild();
    TestBlockedReceiveCall test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_BlockedReceiveCall.moc"
