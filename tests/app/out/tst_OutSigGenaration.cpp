/*
 * Tests the output generation plug-in running inside a real main window, using fake modules with
 * no ADC channels. Each test builds fake devices with DAC or digital output settings and selects
 * them in the device tree through startApp. It then triggers the window's Start and Stop actions
 * and checks four things: the plug-in's running device count, the calls each fake recorded, the
 * modal boxes captured by the answerer, and the log lines caught by the spy. init gives every test
 * a fresh settings sandbox, answerer and log spy. cleanup closes and deletes the window before
 * deleting those helpers.
 */
#include <QtTest>
#include <QAction>
#include <QTreeWidget>

#include "AppIdentity.h"
#include "DataPathRig.h"
#include "Environment.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DevOutSyncStatusTracker.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "out/OutSigGenaration.h"

using namespace KvMeasStudio;
using DataPathRig::FakeDevice;
using DataPathRig::makeDevice;
using KvMeas::DevOutSyncConfig;

namespace {
// Upper bound for the QTRY wait on the stream thread's asynchronous report, 60 s.
const int timeoutMs = 60000;

// The single fault every fake is told to fail with; the expected box texts end in "(-7): Link
// lost" because of it.
KvMeas::Error moduleFault()
{
    return KvMeas::Error(-7, QStringLiteral("Link lost"), KvMeas::Error::ERRTYPE_USER);
}

// A module without synchronous output.
class NoOutModule : public FakeDevice {
public:
    using FakeDevice::FakeDevice;
    // With no synchronous output object the module must take no part in generation, even though
    // its configuration holds an enabled DAC signal.
    KvMeas::DevOutSync *devOutSync() override { return nullptr; }
};

// The static_cast relies on the fake's mutable configuration being a FakeDeviceConfig; the result
// is used through its DevOutSyncConfig base.
DevOutSyncConfig *outCfg(FakeDevice *dev)
{
    return static_cast<KvMeasTest::FakeDeviceConfig *>(dev->mutableConfig());
}

// A module without ADC channels whose DAC channel ch generates a 100 Hz sine
// (or is only enabled, or only holds it).
QSharedPointer<FakeDevice> dacModule(const QString &serial, int ch = 0, bool enabled = true, bool withSignal = true,
                                     DevOutSyncConfig::OutSyncRamMode mode = DevOutSyncConfig::OutSyncRamModeCycle)
{
    auto dev = makeDevice(serial, {}, 1000);
    DevOutSyncConfig *cfg = outCfg(dev.data());
    // With withSignal false the channel is still enabled but holds no signal, which is how
    // preparesOnlyDevicesWithSignals builds its "enabled but empty" module.
    if (withSignal)
        cfg->outSyncDacSetSignal(ch, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalSin(1, 0, 100, 0, false)));
    cfg->outSyncDacChEnable(ch, enabled);
    // Cycle mode is the default; streamFailureAndTheNextRun passes stream mode instead.
    cfg->outSyncSetRamMode(mode);
    return dev;
}

KvMeas::DevOutSyncStatusTracker *tracker(const QSharedPointer<FakeDevice> &dev)
{
    // Needs a module whose devOutSync() is non-null, so it must not be used on a NoOutModule.
    return dev->devOutSync()->outSyncStatusTracker();
}

bool generating(const QSharedPointer<FakeDevice> &dev)
{
    // Same precondition as tracker: a module that has synchronous output.
    return dev->devOutSync()->outSyncGenRunning();
}
} // namespace

// The output generation plug-in in the real main window, on fake modules
// without ADC channels: only generation runs.
class TestOutSigGenaration : public QObject {
    Q_OBJECT
private:
    // The four pointers are created in init or startApp and deleted in cleanup, so each test
    // starts from empty settings and empty records.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;

    // QVERIFY here only returns from this helper on failure, so the calling test goes on with a
    // window that may not be exposed.
    void startApp(const QList<QSharedPointer<FakeDevice> > &devs)
    {
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        DataPathRig::selectDevices(Environment::instance()->deviceTree(), devs);
    }

    QAction *action(const char *name) const { return m_win->findChild<QAction *>(name); }
    // The run counts as active exactly while the Stop action is enabled.
    bool running() const { return action("actionStop")->isEnabled(); }
    static OutSigGenaration *gen() { return Environment::instance()->outGenerator(); }
    void start() { action("actionStart")->trigger(); }
    void stop() { action("actionStop")->trigger(); }

private slots:
    void initTestCase()
    {
        AppIdentity::apply();
        QLocale::setDefault(QLocale::c());
        // Registering the metatype lets QSignalSpy store the device argument of deviceError and
        // deviceGenUnderflow and lets value<>() read it back.
        qRegisterMetaType<QSharedPointer<KvMeas::Device> >("QSharedPointer<KvMeas::Device>");
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
    }

    void cleanup()
    {
        // The window is closed before it is deleted, and it is deleted before the log spy and the
        // answerer that may still see its output.
        if (m_win)
            m_win->close();
        delete m_win;
        m_win = nullptr;
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
    }

    // The input launcher must be the first plug-in and this generator the second, and generation
    // must not be optional.
    void registeredSecond()
    {
        startApp({});
        const QList<ProcessPlugin *> plugins = Environment::instance()->processPlugings();
        QVERIFY(plugins.size() > 2);
        QCOMPARE(plugins.at(0), static_cast<ProcessPlugin *>(Environment::instance()->inLauncher()));
        QCOMPARE(plugins.at(1), static_cast<ProcessPlugin *>(gen()));
        QCOMPARE(gen()->objectName(), QString("OutSigGenaration"));
        QVERIFY(!gen()->procOptional());
    }

    // Five modules are used: a sine on DAC channel 1, an enabled DAC channel with no signal, a
    // signal on a disabled channel, a pulse on digital channel 3, and a module with no output
    // object. Only the first and the fourth should generate, so runningDevs is 2.
    void preparesOnlyDevicesWithSignals()
    {
        auto sine = dacModule("S", 1);
        auto enabledEmpty = dacModule("E", 0, true, false);
        auto heldOff = dacModule("O", 1, false, true);
        auto digital = makeDevice("D", {}, 1000);
        outCfg(digital.data())->outSyncDigSetSignal(3, QSharedPointer<KvMeas::DigSignal>(new KvMeas::DigSignalPulse(100, 0.5)));
        outCfg(digital.data())->outSyncDigChEnable(3, true);
        auto noOut = makeDevice<NoOutModule>("X", {}, 1000);
        outCfg(noOut.data())->outSyncDacSetSignal(0, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalSin(1, 0, 100, 0, false)));
        outCfg(noOut.data())->outSyncDacChEnable(0, true);
        startApp({sine, enabledEmpty, heldOff, digital, noOut});

        // Generating devices count as running: no "Start error".
        start();
        QVERIFY(running());
        QCOMPARE(m_answerer->count(), 0);
        QCOMPARE(gen()->runningDevs(), 2);
        for (const auto &dev : {sine, digital}) {
            QVERIFY2(generating(dev), qPrintable(dev->serial()));
            QVERIFY(dev->calls().contains("privOutCycleGenStart"));
        }
        // noOut is wrapped in QSharedPointer<FakeDevice> so that every element of the initializer
        // list has the same type.
        for (const auto &dev : {enabledEmpty, heldOff, QSharedPointer<FakeDevice>(noOut)})
            QVERIFY2(!dev->calls().contains("privOutCycleLoadStart"), qPrintable(dev->serial()));

        stop();
        QVERIFY(!running());
        QCOMPARE(gen()->runningDevs(), 0);
        for (const auto &dev : {sine, digital}) {
            QVERIFY(dev->calls().contains("privOutCycleGenStopRequest"));
            QVERIFY(dev->calls().contains("privOutCycleGenStop"));
            QVERIFY(!generating(dev));
        }
    }

    // A failed load start shows one "Data setup error" box and leaves that module out of the run,
    // while the other module still runs and is the only one stopped.
    void failedPrepareTakesNoPart()
    {
        auto bad = dacModule("A");
        auto good = dacModule("B");
        bad->failNext("privOutCycleLoadStart", moduleFault());
        startApp({bad, good});
        start();

        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Data setup error"));
        QCOMPARE(m_answerer->last().text,
                 QString("FakeDev, A: Error occured during output generation initialization (-7): Link lost"));
        QVERIFY(running());
        QCOMPARE(gen()->runningDevs(), 1);
        QVERIFY(generating(good));

        stop();
        QVERIFY(!bad->calls().contains("privOutCycleGenStart"));
        QVERIFY(!bad->calls().contains("privOutCycleGenStop"));
        QVERIFY(good->calls().contains("privOutCycleGenStop"));
        QCOMPARE(m_answerer->count(), 1);
    }

    // One row runs the failing module alone, the other runs it beside a module that works.
    void failedStartIsStillStopped_data()
    {
        QTest::addColumn<bool>("withOther");
        QTest::newRow("alone: the run ends") << false;
        QTest::newRow("beside a generating device: the run goes on") << true;
    }

    void failedStartIsStillStopped()
    {
        QFETCH(bool, withOther);
        auto bad = dacModule("A");
        auto good = dacModule("B");
        bad->failNext("privOutCycleGenStart", moduleFault());
        QList<QSharedPointer<FakeDevice> > devs{bad};
        if (withOther)
            devs.append(good);
        startApp(devs);
        start();

        // Only "at least one" is checked here because the box count differs between the two rows:
        // one box beside a working module, two when alone.
        QVERIFY(m_answerer->count() >= 1);
        const KvTest::ModalSeen first = m_answerer->seen().first();
        QCOMPARE(first.title, QString("Data generation error"));
        QCOMPARE(first.text, QString("FakeDev, A: Error occured during output generation start (-7): Link lost"));
        if (withOther) {
            QCOMPARE(m_answerer->count(), 1);
            QVERIFY(running());
            QCOMPARE(gen()->runningDevs(), 1);
            stop();
        } else {
            QCOMPARE(m_answerer->count(), 2);
            QCOMPARE(m_answerer->last().title, QString("Start error"));
            QCOMPARE(m_answerer->last().text, QString("No device has been started"));
        }
        QVERIFY(!running());
        // The device that did not start is taken through the stop as well,
        // which ends the output the failed start may have left behind.
        QVERIFY(bad->calls().contains("privOutCycleGenStop"));
        QVERIFY(!generating(bad));
        QCOMPARE(gen()->runningDevs(), 0);
    }

    // A refused stop is shown once per device; the device's output is still
    // stopped and the device counts as generating until a later stop.
    void failedStopIsReported()
    {
        auto a = dacModule("A");
        auto b = dacModule("B");
        auto good = dacModule("C");
        // A refuses every stop request until clearFailures, while B fails only its next
        // privOutCycleGenStop. Both therefore stay counted as generating, giving runningDevs 2
        // after the stop.
        a->failAlways("privOutCycleGenStopRequest", moduleFault());
        b->failNext("privOutCycleGenStop", moduleFault());
        startApp({a, b, good});
        start();
        QVERIFY(running());
        QCOMPARE(m_answerer->count(), 0);

        stop();
        QVERIFY(!running());
        QStringList texts;
        for (const KvTest::ModalSeen &box : m_answerer->seen()) {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.title, QString("Data generation error"));
            texts << box.text;
        }
        QCOMPARE(texts, QStringList({"FakeDev, A: Error occurred while stopping output generation (-7): Link lost",
                                     "FakeDev, B: Error occurred while stopping output generation (-7): Link lost"}));
        for (const auto &dev : {a, b}) {
            QVERIFY2(dev->calls().contains("privOutCycleGenStop"), qPrintable(dev->serial()));
            QVERIFY(generating(dev));
            QCOMPARE(m_log->matching(KvMeas::LogLevel::Error, "FakeDev, " + dev->serial()
                                                                  + ": Output cycle generation stop error").size(), 1);
        }
        QVERIFY(!generating(good));
        QCOMPARE(gen()->runningDevs(), 2);

        // The next run finishes the stop and generates again.
        a->clearFailures();
        start();
        QVERIFY(running());
        QCOMPARE(m_answerer->count(), 2);
        QCOMPARE(gen()->runningDevs(), 3);
        stop();
        QCOMPARE(gen()->runningDevs(), 0);
        QCOMPARE(m_answerer->count(), 2);
    }

    // Error and underflow reports from a device's status tracker must be tied to that device, and
    // only while it takes part in the current run.
    void trackerReportsReachTheirDevice()
    {
        auto a = dacModule("A");
        auto b = dacModule("B");
        startApp({a, b});
        QSignalSpy errors(gen(), SIGNAL(deviceError(QSharedPointer<KvMeas::Device>,KvMeas::Error,QString,QString)));
        QSignalSpy underflows(gen(), SIGNAL(deviceGenUnderflow(QSharedPointer<KvMeas::Device>)));
        start();
        QVERIFY(running());

        tracker(b)->setError(moduleFault());
        QCOMPARE(errors.size(), 1);
        // Column 0 of the deviceError spy holds the device, column 2 the box title and column 3
        // the message text.
        QCOMPARE(errors.at(0).at(0).value<QSharedPointer<KvMeas::Device> >(), QSharedPointer<KvMeas::Device>(b));
        QCOMPARE(errors.at(0).at(2).toString(), QString("Data generation error"));
        QCOMPARE(errors.at(0).at(3).toString(), QString("Error occured during data generation"));
        QCOMPARE(m_answerer->last().text, QString("FakeDev, B: Error occured during data generation (-7): Link lost"));
        // Both devices still generate, so the run goes on.
        QVERIFY(running());

        emit tracker(a)->underflowOccured();
        QCOMPARE(underflows.size(), 1);
        QCOMPARE(underflows.at(0).at(0).value<QSharedPointer<KvMeas::Device> >(), QSharedPointer<KvMeas::Device>(a));
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Warning, "Output generation buffer underflow occured").size(), 1);
        QVERIFY(m_log->contains(KvMeas::LogLevel::Warning, "FakeDev, A: Output generation buffer underflow occured"));

        // A success given to the tracker is no error; a caller that is no
        // tracker is ignored.
        tracker(a)->setError(KvMeas::Error::Success());
        // Calling the slots directly gives them a sender that is not a tracker, so neither spy may
        // grow.
        QVERIFY(QMetaObject::invokeMethod(gen(), "onGenError", Q_ARG(KvMeas::Error, moduleFault())));
        QVERIFY(QMetaObject::invokeMethod(gen(), "onGenUnderflow"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(underflows.size(), 1);

        // Late reports after the stop and in the next run of another device.
        stop();
        // After the stop, reports from both trackers are dropped. A is then disabled so it sits
        // out the next run, during which only B's underflow is counted, bringing underflows to 2.
        tracker(a)->setError(moduleFault());
        emit tracker(b)->underflowOccured();
        outCfg(a.data())->outSyncDacChEnable(0, false);
        start();
        QVERIFY(running());
        QVERIFY(!generating(a));
        tracker(a)->setError(moduleFault());
        emit tracker(a)->underflowOccured();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(underflows.size(), 1);
        emit tracker(b)->underflowOccured();
        QCOMPARE(underflows.size(), 2);
        stop();

        // After the clear nothing is looked up any more.
        gen()->procClear();
        QCOMPARE(gen()->runningDevs(), 0);
        tracker(b)->setError(moduleFault());
        emit tracker(b)->underflowOccured();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(underflows.size(), 2);
        QCOMPARE(m_answerer->count(), 1);
    }

    // The stream thread's own reports, and a device whose stream failed is
    // usable in the next run.
    void streamFailureAndTheNextRun()
    {
        // A streams its output while B cycles; only A's stream is scripted to fail.
        auto dev = dacModule("A", 0, true, true, DevOutSyncConfig::OutSyncRamModeStream);
        auto other = dacModule("B");
        startApp({dev, other});
        dev->pushSendAccept(1 << 30); // preload
        dev->pushSendAccept(1 << 30); // first block, then the underflow is looked at
        dev->pushSendAccept(-1);      // second block
        dev->raiseUnderflow();
        start();
        QVERIFY(running());

        // The stream thread reports asynchronously, so the box is waited for up to timeoutMs
        // instead of being checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->count(), 1, timeoutMs);
        QCOMPARE(m_answerer->last().title, QString("Data generation error"));
        QCOMPARE(m_answerer->last().text, QString("FakeDev, A: Error occured during data generation (-42): fake send failure"));
        QVERIFY(m_log->contains(KvMeas::LogLevel::Warning, "FakeDev, A: Output generation buffer underflow occured"));
        QVERIFY(running());
        stop();
        QVERIFY(!running());

        // The stop reported the stream's error; the device must not stay
        // marked as generating for good. (Cycle mode: the fake takes stream
        // blocks as fast as they come.)
        outCfg(dev.data())->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        // Back in cycle mode, A must generate again with no new box, so both modules count as
        // running.
        start();
        QVERIFY(running());
        QCOMPARE(m_answerer->last().title, QString("Data generation error"));
        QCOMPARE(m_answerer->count(), 1);
        QVERIFY(generating(dev));
        QCOMPARE(gen()->runningDevs(), 2);
        stop();
        QCOMPARE(gen()->runningDevs(), 0);
    }
};

QTEST_MAIN(TestOutSigGenaration)
#include "tst_OutSigGenaration.moc"
