/*
 * End-to-end tests of DAC output during a run on three simulated modules, each with DAC1 and DAC2
 * looped back into ADC channels 31 and 32 and read from the signal parameters panel. For every
 * test function and data row, init loads a fresh bench with new serials and creates the settings
 * sandbox, modal answerer, log spy and App; cleanup deletes them and clears injected faults. Each
 * test configures output through setUp and setOutput, starts the run, waits for values, then
 * checks the panel figures, the simulated module state and call trace, the boxes shown and the
 * log. Faults injected through m730sim check how failed sends, underflows and refused stops are
 * reported, and that the next run generates again.
 */
#include <QtTest>
#include <QAction>
#include <cmath>
#include <memory>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "Environment.h"
#include "LogSpy.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "devs/m730/m730Config.h"
#include "ifaces/in/DevAdcStdSeq32Config.h"
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DevOutSyncConfig.h"
#include "out/OutSigGenaration.h"

#include "m730sim.h"

using E2eRig::App;
using KvMeas::DevOutSyncConfig;

namespace {
// Upper bound in milliseconds for each wait on values, boxes or log lines.
const int timeoutMs = 60000;
// Mask of the output streams only: enabled_streams is ANDed with it so that ADC streams never
// enter the comparisons.
const unsigned outStreams = M730_STREAM_DAC1 | M730_STREAM_DAC2 | M730_STREAM_DOUT;

// One module of each model, DAC1 and DAC2 wired to ADC channels 31 and 32.
// Every test function gets modules of its own (the serial numbers count up):
// what one run leaves in a module must not decide the next test.
QByteArray benchText(int n)
{
    QByteArray text;
    // The P730 takes the variant "Dac" where the other two models take "UsbDac".
    const char *const models[][2] = {{"N730", "UsbDac"}, {"R36", "UsbDac"}, {"P730", "Dac"}};
    for (const auto &m : models)
        text += QString("[%1]\nmodel = %1\nvariant = %2\nserial = %1G%3\nloop_dac1 = 31\nloop_dac2 = 32\n\n")
                    .arg(m[0])
                    .arg(m[1])
                    .arg(n)
                    .toLatin1();
    // For example, benchText(3) gives the serials N730G3, R36G3 and P730G3.
    return text;
}

// DAC1 gets a 1 kHz sine of 1 V amplitude and DAC2 a 2 V constant, or both
// are switched off; channels 31 and 32 are acquired. Output at 100 kHz and
// the ADC at 200 kHz, so that even a sanitizer build on a busy machine keeps
// up (1 MHz output is measured in bench/).
bool setOutput(const QSharedPointer<KvMeas::Device> &dev, bool on, DevOutSyncConfig::OutSyncRamMode mode)
{
    // The clone is changed and then handed to configure, so the device's own config stays
    // untouched until then; the unique_ptr frees the clone on every return.
    std::unique_ptr<KvMeas::DeviceConfig> cfg(dev->currentConfig()->clone());
    auto *m730 = dynamic_cast<KvMeas::m730Config *>(cfg.get());
    // A device whose config is not an m730Config is reported as not configured; setUp only warns
    // about it.
    if (!m730)
        return false;
    // Indices are zero-based: 30 and 31 are the rows named "Channel 31" and "Channel 32".
    for (int ch = 0; ch < KvMeas::DevAdcStdSeq32Config::adc_channels_cnt; ++ch)
        m730->adcSetChEnabled(ch, ch == 30 || ch == 31);
    m730->adcSetFreq(200000);
    m730->adcSetUseMaxChFreq(true);
    m730->setOutSyncGenFreq(100000);
    // Both signals are set whether or not output is on, so the acquisition-only run differs only
    // in the enable flags below.
    m730->outSyncDacSetSignal(0, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalSin(1.0, 0, 1000, 0, false)));
    m730->outSyncDacSetSignal(1, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalConst(2.0)));
    m730->outSyncDacChEnable(0, on);
    m730->outSyncDacChEnable(1, on);
    // The RAM mode is set on the clone first; the && skips configure when the mode is refused.
    return m730->outSyncSetRamMode(mode).isSuccess() && dev->configure(cfg.get()).isSuccess();
}

m730sim_state moduleState(const QSharedPointer<KvMeas::Device> &dev)
{
    m730sim_state st;
    if (m730sim_get_state(E2eRig::moduleId(dev->serial()), &st) != 0)
        qFatal("no simulated module %s", qPrintable(dev->serial()));
    return st;
}

// Asked of the module since the trace was cleared: a start that succeeded
// and no stop. What the module did meanwhile (an overflow of a module the
// machine starved) does not change it.
bool startedAndNotStopped(const QSharedPointer<KvMeas::Device> &dev)
{
    const int id = E2eRig::moduleId(dev->serial());
    bool started = false;
    const int n = m730sim_trace_count();
    // The last StreamsStart or StreamsStop of this module decides the result. For example, start
    // OK, stop, then start OK gives true; a failed start sets it back to false.
    for (int i = 0; i < n; ++i) {
        m730sim_trace_entry e;
        // Entries that cannot be read or that belong to another module are skipped.
        if (m730sim_trace_get(unsigned(i), &e) != 0 || e.module_id != id)
            continue;
        if (qstrcmp(e.func, "M730_StreamsStart") == 0)
            started = e.result == 0;
        else if (qstrcmp(e.func, "M730_StreamsStop") == 0)
            started = false;
    }
    return started;
}

KvMeasStudio::OutSigGenaration *generator()
{
    return KvMeasStudio::Environment::instance()->outGenerator();
}
} // namespace

// DAC signals generated during a run on simulated modules, looped back into
// ADC channels and read from the signal parameters panel.
class TestOutputGeneration : public QObject {
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so each test function and each data row gets its
    // own.
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    App *m_app = nullptr;

    int rowOf(const QSharedPointer<KvMeas::Device> &dev, const QString &channel) const
    {
        // Returns the first row whose Device cell contains the serial and whose Channel cell
        // equals channel, or -1 if there is none.
        for (int r = 0; r < m_app->rows(); ++r) {
            if (m_app->cell(r, "Device").contains(dev->serial()) && m_app->cell(r, "Channel") == channel)
                return r;
        }
        return -1;
    }

    // Warnings and errors logged so far, with their errors. A machine
    // busy enough to starve the output or the analysis is reported so, and
    // that is not what these tests are about.
    QStringList problems() const
    {
        // Substrings of the tolerated texts; a message counts as tolerated only at Warning level.
        static const QStringList starved = {"Output generation buffer underflow occured",
                                            "Acquired data are discarded: their analysis cannot keep up",
                                            "chunks of acquired data", "Data blocks are dropped",
                                            "data blocks were dropped during the run"};
        QStringList ret;
        for (const auto &msg : m_log->messages()) {
            // Levels numbered above Warning are skipped, so only warnings and anything numbered
            // lower are examined.
            if (msg->level().number() > KvMeas::LogLevel::Warning)
                continue;
            bool tolerated = false;
            for (const QString &text : starved)
                tolerated = tolerated || (msg->level().number() == KvMeas::LogLevel::Warning && msg->text().contains(text));
            if (!tolerated)
                ret.append(msg->text() + ": " + msg->error().msg());
        }
        return ret;
    }

    QList<QSharedPointer<KvMeas::Device> > setUp(bool on, DevOutSyncConfig::OutSyncRamMode mode)
    {
        const QList<QSharedPointer<KvMeas::Device> > devs = m_app->ticked();
        for (const QSharedPointer<KvMeas::Device> &dev : devs) {
            // A device that fails to configure only produces a warning here; the checks that
            // follow then fail on it.
            if (!setOutput(dev, on, mode))
                qWarning("output of %s not configured", qPrintable(dev->serial()));
        }
        return devs;
    }

private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
        // The static counter survives across test functions and data rows, so no module is reused.
        static int bench = 0;
        QVERIFY(E2eRig::loadBench(benchText(++bench)));
        // The App is created after the bench is loaded and must tick all three modules.
        m_app = new App;
        QCOMPARE(m_app->ticked().size(), 3);
    }

    void cleanup()
    {
        // The App is deleted first, while the spy, answerer and sandbox still exist; any fault
        // rule left behind is cleared so it cannot reach the next test.
        delete m_app;
        m_app = nullptr;
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
        m730sim_fault_clear();
    }

    void loopedBackSignals_data()
    {
        QTest::addColumn<int>("mode");
        // The mode goes through an int column and is cast back in the test.
        QTest::newRow("stream") << int(DevOutSyncConfig::OutSyncRamModeStream);
        QTest::newRow("cycle") << int(DevOutSyncConfig::OutSyncRamModeCycle);
    }

    void loopedBackSignals()
    {
        QFETCH(int, mode);
        const QList<QSharedPointer<KvMeas::Device> > devs =
            setUp(true, static_cast<DevOutSyncConfig::OutSyncRamMode>(mode));
        m_app->start();
        QVERIFY(m_app->running());
        QCOMPARE(generator()->runningDevs(), 3);
        // Six rows: three modules times two looped-back channels.
        QVERIFY(m_app->waitForValues(6, {"DC", "AC", "Peak Freq"}, timeoutMs));

        // Blocks that began before the output did show something else: the
        // figures are taken once a block shows every module's signals.
        auto mismatch = [&]() {
            QStringList bad;
            for (const QSharedPointer<KvMeas::Device> &dev : devs) {
                const int sine = rowOf(dev, "Channel 31");
                const int dc = rowOf(dev, "Channel 32");
                if (sine < 0 || dc < 0) {
                    bad.append(dev->serial() + ": no rows");
                    continue;
                }
                const double freq = m_app->value(sine, "Peak Freq");
                const double ac = m_app->value(sine, "AC");
                const double sineDc = m_app->value(sine, "DC");
                const double level = m_app->value(dc, "DC");
                const double levelAc = m_app->value(dc, "AC");
                // Worked bounds: the frequency lies within 999 to 1001 Hz; AC lies within 1% of
                // the 1 V sine's RMS of sqrt(0.5), about 0.707 V; the constant lies between 1.98
                // and 2.02 V.
                const bool ok = qAbs(freq / 1000 - 1) < 1e-3 && qAbs(ac / std::sqrt(0.5) - 1) < 1e-2 &&
                                qAbs(sineDc) < 0.01 && qAbs(level / 2 - 1) < 1e-2 && levelAc < 0.01;
                if (!ok)
                    bad.append(QString("%1: sine %2 Hz, %3 V AC, %4 V DC; constant %5 V DC, %6 V AC")
                                   .arg(dev->serial())
                                   .arg(freq)
                                   .arg(ac)
                                   .arg(sineDc)
                                   .arg(level)
                                   .arg(levelAc));
            }
            return bad.join("; ");
        };
        // Retried until every module matches or the timeout passes; the message is computed again
        // for the failure report.
        QTRY_VERIFY2_WITH_TIMEOUT(mismatch().isEmpty(), qPrintable(mismatch()), timeoutMs);
        for (const QSharedPointer<KvMeas::Device> &dev : devs) {
            const m730sim_state st = moduleState(dev);
            // Only DAC1 and DAC2 are enabled; DOUT is not.
            QCOMPARE(st.enabled_streams & outStreams, unsigned(M730_STREAM_DAC1 | M730_STREAM_DAC2));
            QVERIFY(st.out_points > 0);
        }

        m_app->stop();
        QVERIFY(!m_app->running());
        QCOMPARE(generator()->runningDevs(), 0);
        for (const QSharedPointer<KvMeas::Device> &dev : devs) {
            const m730sim_state st = moduleState(dev);
            QVERIFY2(!st.running, qPrintable(dev->serial()));
            QCOMPARE(st.enabled_streams & outStreams, 0u);
        }

        // Acquisition only: no output stream comes back.
        setUp(false, static_cast<DevOutSyncConfig::OutSyncRamMode>(mode));
        // The trace is cleared and enabled before Start, so startedAndNotStopped sees only this
        // run's calls.
        m730sim_trace_clear();
        m730sim_trace_enable(1);
        m_app->start();
        QVERIFY(m_app->running());
        QVERIFY(m_app->waitForValues(6, {"AC"}, timeoutMs));
        QCOMPARE(generator()->runningDevs(), 0);
        for (const QSharedPointer<KvMeas::Device> &dev : devs) {
            QVERIFY2(startedAndNotStopped(dev), qPrintable(dev->serial()));
            QCOMPARE(moduleState(dev).enabled_streams & outStreams, 0u);
        }
        m_app->stop();
        m730sim_trace_enable(0);
        // No M730_Send or cycle load was made, so no output data reached any module in either
        // mode.
        QCOMPARE(m730sim_trace_calls("M730_Send"), 0);
        QCOMPARE(m730sim_trace_calls("M730_OutCycleLoadStart"), 0);
        QCOMPARE(m_answerer->count(), 0);
        // Any error, or any warning outside the tolerated starvation messages, fails the test.
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join("; ")));
    }

    void underflowIsLogged()
    {
        const QList<QSharedPointer<KvMeas::Device> > devs = setUp(true, DevOutSyncConfig::OutSyncRamModeStream);
        m_app->start();
        QVERIFY(m_app->running());
        QVERIFY(m_app->waitForValues(6, {"AC"}, timeoutMs));
        // The underflow is injected on the second module once values show that the run is going.
        QCOMPARE(m730sim_inject_underflow(E2eRig::moduleId(devs.at(1)->serial())), 0);
        const QString text = devs.at(1)->devStr() + ": Output generation buffer underflow occured";
        QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(KvMeas::LogLevel::Warning, text), timeoutMs);
        // Only one warning mentions that module, so the underflow is logged once and nothing else
        // is logged for it.
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Warning, devs.at(1)->devStr() + ": ").size(), 1);
        QVERIFY(m_app->running());
        m_app->stop();
        QCOMPARE(m_answerer->count(), 0);
    }

    void sendError_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The stream sends while it runs, the cycle only while it is set up.
        QTest::newRow("stream") << int(DevOutSyncConfig::OutSyncRamModeStream) << "Data generation error"
                                << "Error occured during data generation";
        QTest::newRow("cycle") << int(DevOutSyncConfig::OutSyncRamModeCycle) << "Data setup error"
                               << "Error occured during output generation initialization";
    }

    void sendError()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const bool stream = mode == DevOutSyncConfig::OutSyncRamModeStream;
        const QList<QSharedPointer<KvMeas::Device> > devs =
            setUp(true, static_cast<DevOutSyncConfig::OutSyncRamMode>(mode));
        const QSharedPointer<KvMeas::Device> dev = devs.at(0);
        m730sim_fault rule;
        m730sim_fault_init(&rule, "M730_Send", M730_ERR_IO);
        rule.module_id = E2eRig::moduleId(dev->serial());
        // With a count of 1 the fault hits one call only, so the second run below sends normally.
        rule.count = 1;
        // In cycle mode the rule is added before Start, because sends happen only while the cycle
        // is set up. In stream mode it is added once values appear, so the failing send comes
        // during the run.
        if (!stream)
            QVERIFY(m730sim_fault_add(&rule) > 0);
        m_app->start();
        QVERIFY(m_app->running());
        if (stream) {
            QVERIFY(m_app->waitForValues(6, {"AC"}, timeoutMs));
            QVERIFY(m730sim_fault_add(&rule) > 0);
        }

        QVERIFY(m_answerer->waitForCount(1, timeoutMs));
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, title);
        // Expected form: "<devStr>: <message> (<code>): " followed by the error text.
        const QString prefix = dev->devStr() + ": " + message + " (" + QString::number(M730_ERR_IO) + "): ";
        QVERIFY2(m_answerer->last().text.startsWith(prefix), qPrintable(m_answerer->last().text));
        // The other modules go on.
        QVERIFY(m_app->running());
        // After a stream send error the failing module still counts as running, whereas a failed
        // cycle setup leaves only the other two.
        QCOMPARE(generator()->runningDevs(), stream ? 3 : 2);
        m_app->stop();
        QVERIFY(!m_app->running());
        QVERIFY(!moduleState(dev).running);

        // The module generates again in the next run.
        m_app->start();
        QVERIFY(m_app->running());
        QCOMPARE(generator()->runningDevs(), 3);
        QVERIFY(m_app->waitForValues(6, {"AC"}, timeoutMs));
        QCOMPARE(moduleState(dev).enabled_streams & outStreams, unsigned(M730_STREAM_DAC1 | M730_STREAM_DAC2));
        m_app->stop();
        // Still only the one box: the second run raised none.
        QCOMPARE(m_answerer->count(), 1);
    }

    // A module that refuses to stop its cycle: the stop is shown and logged
    // once, the module's stream is stopped all the same, and the next run
    // generates on it again.
    void refusedStop()
    {
        const QList<QSharedPointer<KvMeas::Device> > devs = setUp(true, DevOutSyncConfig::OutSyncRamModeCycle);
        const QSharedPointer<KvMeas::Device> dev = devs.at(1);
        m730sim_fault rule;
        m730sim_fault_init(&rule, "M730_OutCycleStop", M730_ERR_IO);
        rule.module_id = E2eRig::moduleId(dev->serial());
        // The rule stays in place until m730sim_fault_clear below.
        QVERIFY(m730sim_fault_add(&rule) > 0);
        m_app->start();
        QVERIFY(m_app->running());
        QVERIFY(m_app->waitForValues(6, {"AC"}, timeoutMs));

        m_app->stop();
        QVERIFY(!m_app->running());
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Data generation error"));
        const QString prefix = dev->devStr() + ": Error occurred while stopping output generation ("
                               + QString::number(M730_ERR_IO) + "): ";
        QVERIFY2(m_answerer->last().text.startsWith(prefix), qPrintable(m_answerer->last().text));
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Error, "Output cycle generation stop error").size(), 1);
        QVERIFY(m_log->contains(KvMeas::LogLevel::Error, dev->devStr() + ": Output cycle generation stop error"));
        // The module whose cycle stop was refused is still counted as running by the generator.
        QCOMPARE(generator()->runningDevs(), 1);
        // Yet every module, including that one, is stopped and has its output streams disabled.
        for (const QSharedPointer<KvMeas::Device> &d : devs) {
            const m730sim_state st = moduleState(d);
            QVERIFY2(!st.running, qPrintable(d->serial()));
            QCOMPARE(st.enabled_streams & outStreams, 0u);
        }

        // With the fault cleared, the next run starts output on all three modules, and stopping it
        // brings the count back to zero.
        m730sim_fault_clear();
        m_app->start();
        QVERIFY(m_app->running());
        QCOMPARE(generator()->runningDevs(), 3);
        m_app->stop();
        QCOMPARE(generator()->runningDevs(), 0);
        QCOMPARE(m_answerer->count(), 1);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestOutputGeneration)
#include "tst_OutputGeneration.moc"
