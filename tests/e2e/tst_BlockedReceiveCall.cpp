#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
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
#include "WindowSystemClose.h"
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

// Every later call of M730_StreamsDisable on the module fails.
int failStreamsDisable(const QString &serial)
{
    m730sim_fault rule;
    m730sim_fault_init(&rule, "M730_StreamsDisable", M730_ERR_IO);
    rule.module_id = E2eRig::moduleId(serial);
    return m730sim_fault_add(&rule);
}

QString waitBoxText(WaitDialog *box)
{
    return box->findChild<QLabel *>("label")->text();
}

// Lets a held call go at the latest after the time given, so that a test
// whose window froze fails instead of hanging; or earlier, when asked.
class HeldCallRelease {
public:
    HeldCallRelease(int rule, int ms)
        : m_rule(rule), m_watch([this, ms] {
              for (int i = 0; i < ms / 100 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              now();
          })
    {
    }
    // Stops watching; the call has returned by now.
    ~HeldCallRelease()
    {
        m_done = true;
        m_watch.join();
    }
    void now()
    {
        if (!m_done.exchange(true) && m_rule > 0)
            m730sim_fault_release(m_rule);
    }

private:
    const int m_rule;
    std::atomic<bool> m_done{false};
    std::thread m_watch;
};

template <class Box>
Box *shown()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<Box *>(w)) {
            if (box->isVisible())
                return box;
        }
    }
    return nullptr;
}

WaitDialog *shownWaitBox()
{
    return shown<WaitDialog>();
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
    const QByteArray mode = qgetenv(childVar);
    if (mode == "during-stop") {
        // The window is closed while Stop waits for the call.
        QTimer::singleShot(KvMeasStudio::ThreadsEndWait::graceMs * 2, app.window(), SLOT(close()));
        app.stop();
    } else if (mode == "window-system") {
        // As the title bar's close button once the box is up.
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (shownWaitBox()) {
                probe.stop();
                KvTest::windowSystemClose(app.window());
            }
        });
        probe.start(20);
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
        QStringList letThrough;
        bool tried = false;
        // A window that freezes never sees the box.
        HeldCallRelease release(rule, timeoutMs);
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            ++ticks;
            WaitDialog *box = shownWaitBox();
            if (box && !tried) {
                tried = true;
                boxText = waitBoxText(box);
                // What a user may try meanwhile: the box stays, the window
                // takes no input.
                KvTest::windowSystemClose(box);
                if (!box->isVisible())
                    letThrough << "the box's close";
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
                if (!box->isVisible())
                    letThrough << "Escape on the box";
                QMenuBar *menus = app.window()->menuBar();
                const QPoint title = menus->actionGeometry(menus->actions().last()).center();
                QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  menus->mapTo(app.window(), title));
                if (QApplication::activePopupWidget()) {
                    letThrough << "a click on the menu bar";
                    QApplication::activePopupWidget()->close();
                }
                release.now();
            }
        });
        probe.start(20);
        app.stop();
        probe.stop();

        QVERIFY(ticks > 0);
        QVERIFY2(boxText.contains(dev->devStr()), qPrintable(boxText));
        QVERIFY2(letThrough.isEmpty(), qPrintable(letThrough.join(", ")));
        QVERIFY(!shownWaitBox());
        QVERIFY(!app.running());
        QVERIFY(app.action("actionStart")->isEnabled());
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 0);
        m730sim_state st;
        QCOMPARE(m730sim_get_state(E2eRig::moduleId(dev->serial()), &st), 0);
        QVERIFY(!st.running);
        QCOMPARE(m_answerer->count(), 0);
    }

    void errorBoxDuringStop_data()
    {
        QTest::addColumn<bool>("heldBeside");
        QTest::newRow("alone") << false;
        QTest::newRow("beside a held receive call") << true;
    }

    // A module whose stream cannot be disabled reports it when its receiver
    // ends inside Stop's wait; the user reads the box for longer than the
    // wait's grace. The box stays answerable, the wait box never covers it
    // nor comes up naming nothing, and Stop ends once nothing is held.
    void errorBoxDuringStop()
    {
        QFETCH(bool, heldBeside);
        App app;
        app.start();
        QVERIFY(app.running());
        const QList<QSharedPointer<KvMeas::Device> > devs = app.ticked();
        QVERIFY(devs.size() >= 2);
        const QSharedPointer<KvMeas::Device> failing = devs.at(0);
        const QSharedPointer<KvMeas::Device> held = devs.at(1);
        int holdRule = 0;
        if (heldBeside) {
            holdRule = holdNextRecv(held->serial());
            QVERIFY(holdRule > 0);
            QVERIFY(QTest::qWaitFor([holdRule] { return m730sim_fault_fired(holdRule) == 1; }, 60000));
        }
        QVERIFY(failStreamsDisable(failing->serial()) > 0);
        // A user reading the error box for longer than the wait's grace.
        QPointer<QWidget> reading;
        QElapsedTimer readingFor;
        m_answerer->setAnswerWhen([&](QWidget *box) {
            if (reading != box) {
                reading = box;
                readingFor.start();
            }
            return readingFor.elapsed() >= KvMeasStudio::ThreadsEndWait::graceMs * 3;
        });

        QStringList boxTexts;      // every wait box seen
        QStringList answeredTexts; // those seen once the error box was answered
        bool covered = false;
        HeldCallRelease release(holdRule, 60000);
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            WaitDialog *box = shownWaitBox();
            if (!box)
                return;
            if (shown<QMessageBox>()) {
                covered = true;
                // Lets the error box be answered, so the test ends.
                box->hide();
                return;
            }
            const QString text = waitBoxText(box);
            if (!boxTexts.contains(text))
                boxTexts << text;
            if (m_answerer->count() == 1 && !answeredTexts.contains(text))
                answeredTexts << text;
            if (m_answerer->count() == 1)
                release.now();
        });
        probe.start(20);
        app.stop();
        probe.stop();

        QVERIFY(!covered);
        QCOMPARE(m_answerer->count(), 1);
        QVERIFY2(m_answerer->last().text.contains(failing->devStr()), qPrintable(m_answerer->last().text));
        QVERIFY(!app.running());
        QVERIFY(app.action("actionStart")->isEnabled());
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 0);
        for (const QString &text : boxTexts) {
            bool names = false;
            for (const QSharedPointer<KvMeas::Device> &dev : devs)
                names = names || text.contains(dev->devStr());
            QVERIFY2(names, qPrintable(text));
        }
        if (heldBeside) {
            QVERIFY2(!answeredTexts.isEmpty(), qPrintable(boxTexts.join(" | ")));
            for (const QString &text : answeredTexts) {
                QVERIFY2(text.contains(held->devStr()), qPrintable(text));
                QVERIFY2(!text.contains(failing->devStr()), qPrintable(text));
            }
        }
    }

    void closeEndsTheProcess_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("during a run") << QByteArray("run");
        QTest::newRow("while Stop waits") << QByteArray("during-stop");
        QTest::newRow("by the window system while Stop's box is up") << QByteArray("window-system");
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
