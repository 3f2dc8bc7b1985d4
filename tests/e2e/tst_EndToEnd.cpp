#include <QtTest>
#include <QAction>
#include <QTableWidget>
#include <cmath>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "DataBlock.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "Environment.h"
#include "LogSpy.h"
#include "ManualPace.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "in/InReceiveLauncher.h"
#include "MainWindow.h"
#include "plot/KvMeasStudioPlot.h"

#include "m730sim.h"

using E2eRig::App;

namespace {
const int timeoutMs = 60000;

struct Expected {
    const char *serial;
    double blockLen;  // samples of a 25 ms block at the module's highest rate
    double peakFreq;  // Hz, strongest tone of channel 1 on the default bench
    double ac;        // V, RMS of channel 1's AC part
};

// Channel 1 of each module on the built-in bench, enabled alone at the
// model's highest ADC rate (2 MHz, 1 MHz for the R36).
const Expected defaultBench[] = {
    {"N7300117", 50000, 1000, std::sqrt(2.0 * 2.0 / 2 + 0.02 * 0.02 / 2)},
    {"R3600042", 25000, 2000, 1.0 / std::sqrt(2.0)},
    {"P7300009", 50000, 5000, std::sqrt(3.0 * 3.0 / 2 + 0.03 * 0.03 / 2)},
};
} // namespace

// The whole application on the simulated default bench, driven through the
// main window's actions.
class TestEndToEnd : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    E2eRig::ManualPace *m_pace = nullptr;
    App *m_app = nullptr;

    // Warnings and errors logged so far.
    QStringList problems() const
    {
        QStringList ret;
        for (const auto &msg : m_log->messages()) {
            if (msg->level().number() <= KvMeas::LogLevel::Warning)
                ret.append(msg->text());
        }
        return ret;
    }

    int rowOf(const char *serial) const
    {
        for (int r = 0; r < m_app->rows(); ++r) {
            if (m_app->cell(r, "Device").contains(QLatin1String(serial)))
                return r;
        }
        return -1;
    }

    // The panel shows every module's channel with the figures of its signal.
    void checkPanel()
    {
        QVERIFY(m_app->waitForValues(3, {"DC", "AC", "Peak Freq", "SNR"}, timeoutMs));
        QCOMPARE(m_app->rows(), 3);
        for (const Expected &e : defaultBench) {
            const int row = rowOf(e.serial);
            QVERIFY2(row >= 0, e.serial);
            QCOMPARE(m_app->cell(row, "Channel"), QString("Channel 1"));
            QVERIFY2(qAbs(m_app->value(row, "Peak Freq") / e.peakFreq - 1) < 1e-3, e.serial);
            QVERIFY2(qAbs(m_app->value(row, "AC") / e.ac - 1) < 1e-2, e.serial);
            QVERIFY2(m_app->value(row, "SNR") > 40, e.serial);
        }
    }

    // One graph per channel in both plots, each holding the last block.
    void checkPlots()
    {
        KvMeasStudio::Plot *time = m_app->timePlot();
        KvMeasStudio::Plot *spectrum = m_app->spectrumPlot();
        QCOMPARE(time->graphCount(), 3);
        QCOMPARE(spectrum->graphCount(), 3);
        for (const Expected &e : defaultBench) {
            const int row = rowOf(e.serial);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->blockPlugin()->lastDataBlocks().value(row)->values().size(),
                                      int(e.blockLen), timeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->graphMismatch(time, row), QString(), timeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->graphMismatch(spectrum, row), QString(), timeoutMs);
            QVERIFY(time->graph(row)->name().contains(QLatin1String(e.serial)));
        }
    }

private slots:
    void initTestCase()
    {
        KvMeasStudio::AppIdentity::apply();
        QLocale::setDefault(QLocale::c());
        QVERIFY(E2eRig::loadBench());
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
        // Time is not the subject here: a machine busy enough to hold the
        // receivers back for the seconds a module buffers at its highest
        // rate would otherwise overflow it.
        QStringList serials;
        for (const Expected &e : defaultBench)
            serials << QLatin1String(e.serial);
        m_pace = new E2eRig::ManualPace(serials);
        QVERIFY(m_pace->ok());
        m_app = new App;
    }

    void cleanup()
    {
        // A box that came up unasked for explains many a failure.
        if (QTest::currentTestFailed() && m_answerer->count() > 0)
            qWarning("Boxes during the test:\n%s", qPrintable(m_answerer->summary()));
        delete m_app;
        m_app = nullptr;
        delete m_pace;
        m_pace = nullptr;
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
        m730sim_fault_clear();
    }

    void defaultBenchRuns()
    {
        QCOMPARE(m_app->ticked().size(), 3);
        QVERIFY(m_app->action("actionStart")->isEnabled());
        QVERIFY(!m_app->action("actionStop")->isEnabled());

        m_app->start();
        QVERIFY(m_app->running());
        QVERIFY(!m_app->action("actionStart")->isEnabled());
        QVERIFY(!m_app->action("actionRefreshDevList")->isEnabled());
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 3);
        checkPanel();
        checkPlots();

        m_app->stop();
        QVERIFY(!m_app->running());
        QVERIFY(m_app->action("actionStart")->isEnabled());
        QVERIFY(m_app->action("actionRefreshDevList")->isEnabled());
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 0);
        for (const QSharedPointer<KvMeas::Device> &dev : m_app->ticked()) {
            m730sim_state st;
            QCOMPARE(m730sim_get_state(E2eRig::moduleId(dev->serial()), &st), 0);
            QVERIFY2(!st.running, qPrintable(dev->serial()));
        }
        // The last figures and curves stay after Stop.
        QCOMPARE(m_app->rows(), 3);
        QVERIFY(!std::isnan(m_app->value(0, "AC")));
        QCOMPARE(m_app->timePlot()->graphCount(), 3);

        // A second run starts afresh on the same modules.
        m_app->start();
        QVERIFY(m_app->running());
        checkPanel();
        checkPlots();
        m_app->stop();
        QVERIFY(!m_app->running());
        QVERIFY2(m_answerer->count() == 0, qPrintable(m_answerer->summary()));
        QCOMPARE(problems(), QStringList());
    }

    void refreshKeepsTicks()
    {
        const QList<QSharedPointer<KvMeas::Device> > before = m_app->ticked();
        m_app->action("actionRefreshDevList")->trigger();
        QCOMPARE(m_app->ticked(), before);
        m_app->start();
        QVERIFY(m_app->running());
        QVERIFY(m_app->waitForValues(3, {"AC"}, timeoutMs));
        m_app->stop();
    }

    void startWithNothingTicked()
    {
        m_app->tickAll(false);
        QVERIFY(m_app->ticked().isEmpty());
        m_app->start();
        QVERIFY(m_answerer->waitForCount(1, timeoutMs));
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Start error"));
        QCOMPARE(m_answerer->last().text, QString("No device has been started"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->running(), timeoutMs);
        QVERIFY(m_app->action("actionStart")->isEnabled());
        QCOMPARE(m_app->rows(), 0);

        // Ticking a module again makes the next Start work.
        m_app->tickAll(true);
        m_app->start();
        QVERIFY(m_app->running());
        QVERIFY(m_app->waitForValues(3, {"AC"}, timeoutMs));
        m_app->stop();
        QCOMPARE(m_answerer->count(), 1);
    }

    void closeDuringRun()
    {
        m_app->start();
        QVERIFY(m_app->waitForValues(3, {"AC"}, timeoutMs));
        const QList<QSharedPointer<KvMeas::Device> > devs = m_app->ticked();
        m_app->window()->close();
        // Every module stopped and closed, nothing left running.
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 0);
        for (const QSharedPointer<KvMeas::Device> &dev : devs) {
            m730sim_state st;
            QCOMPARE(m730sim_get_state(E2eRig::moduleId(dev->serial()), &st), 0);
            QVERIFY2(!st.running, qPrintable(dev->serial()));
            QCOMPARE(st.open_count, 0);
        }
        QVERIFY2(m_answerer->count() == 0, qPrintable(m_answerer->summary()));
    }

    void moduleUnpluggedMidRun()
    {
        m_app->start();
        QVERIFY(m_app->waitForValues(3, {"AC"}, timeoutMs));

        // The module drops off the bus: its next reads fail.
        const QList<QSharedPointer<KvMeas::Device> > devs = m_app->ticked();
        QCOMPARE(devs.size(), 3);
        auto unplug = [](const QSharedPointer<KvMeas::Device> &dev) {
            m730sim_fault rule;
            m730sim_fault_init(&rule, "M730_Recv", M730_ERR_DEVICE_DISCONNECTED);
            rule.module_id = E2eRig::moduleId(dev->serial());
            return m730sim_fault_add(&rule);
        };
        QVERIFY(unplug(devs.at(0)) > 0);
        QVERIFY(m_answerer->waitForCount(1, timeoutMs));
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Data acquisition error"));
        const QString prefix = devs.at(0)->devStr() + ": Error occured during data acquisition (" +
                               QString::number(M730_ERR_DEVICE_DISCONNECTED) + "): ";
        QVERIFY2(m_answerer->last().text.startsWith(prefix), qPrintable(m_answerer->last().text));

        // The others go on acquiring.
        QVERIFY(m_app->running());
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 2);
        const int other = rowOf(qPrintable(devs.at(1)->serial()));
        QVERIFY(other >= 0);
        m_app->panel()->item(other, m_app->column("AC"))->setText(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!std::isnan(m_app->value(other, "AC")), timeoutMs);

        // The run ends with the last module gone.
        QVERIFY(unplug(devs.at(1)) > 0);
        QVERIFY(unplug(devs.at(2)) > 0);
        QVERIFY(m_answerer->waitForCount(3, timeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->running(), timeoutMs);
        QVERIFY(m_app->action("actionStart")->isEnabled());
        QCOMPARE(KvMeasStudio::Environment::instance()->inLauncher()->runningDevs(), 0);
        for (const KvTest::ModalSeen &seen : m_answerer->seen())
            QCOMPARE(seen.title, QString("Data acquisition error"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
