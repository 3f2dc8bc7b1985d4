#include <QtTest>
#include <QElapsedTimer>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "AppIdentity.h"
#include "DataBlock.h"
#include "DataBlockProcessPlugin.h"
#include "E2eRig.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "in/AdcReceiver.h"
#include "in/ChannelInfo.h"
#include "in/InReceiveLauncher.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/AdcBlockReceiver.h"
#include "plot/KvMeasStudioPlot.h"
#include "LogSpy.h"
#include "ManualPace.h"

#include "m730sim.h"

using E2eRig::App;
using namespace KvMeasStudio;

namespace {
// Chunks of 100 ms a receiver may have queued for cutting with blocks of
// 100 ms back to back.
int queuedChunksAt100ms()
{
    return int(std::ceil(AdcBlockReceiver::queueLimitMs(100, 100) / 100));
}

// A block plug-in slower than the module: it counts the chunks sent and the
// blocks it has processed, and keeps each block's first sample index.
class SlowPlugin : public DataBlockProcessPlugin {
public:
    explicit SlowPlugin(QObject *parent) : DataBlockProcessPlugin("SlowPlugin", true, parent) {}

    void procStartPrepare() override
    {
        for (AdcReceiver *rx : Environment::instance()->inLauncher()->adcReceivers())
            connect(rx, &AdcReceiver::dataReceived, this,
                    [this](QList<QSharedPointer<AdcReceiver::Data> > list) {
                        samples += quint64(list.value(0)->data.size());
                        QMutexLocker locker(&sentLock);
                        sentStarts.append(qint64(list.value(0)->x_idx));
                        ++sent;
                    },
                    Qt::DirectConnection);
    }
    void blockProcess(QSharedPointer<DataBlock> block) override
    {
        const qint64 start = qint64(std::llround((block->startx() - block->channel()->timeShift()) / block->dt()));
        ++processed;
        {
            // Chunks handed on and not yet cut: this block's and every one
            // sent after it, whatever was dropped or discarded before.
            QMutexLocker locker(&sentLock);
            const int behind =
                int(sentStarts.end() - std::lower_bound(sentStarts.begin(), sentStarts.end(), start));
            peakBehind = qMax(peakBehind.load(), behind);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(processMs));
        starts.append(start);
        lens.append(block->values().size());
        if (rampSlope != 0) {
            // The module's clock does not begin with the run: the ramp's
            // level at the run's time 0 is taken from the first block.
            const QVector<double> v = block->values();
            if (std::isnan(rampAtZero))
                rampAtZero = v.first() - rampSlope * block->startx();
            for (int i = 0; i < v.size(); ++i) {
                const double t = block->startx() + i * block->dt();
                // The ramp falls back by its span at the end of each period.
                const double error = std::remainder(v[i] - (rampAtZero + rampSlope * t), rampSpan);
                worstError = qMax(worstError, qAbs(error));
            }
        }
    }
    void blockShowResult(QSharedPointer<DataBlock> block) override
    {
        const int behind = processed.load() - ++shown;
        peakUnshown = qMax(peakUnshown, behind);
        shownLens.append(block->values().size());
        ++shownSinceRedraw;
        if (holdFirstShowFor > 0 && shown == 1) {
            // The display stays busy with its first block until the module
            // has sent that many more chunks.
            const int until = sent.load() + holdFirstShowFor;
            QElapsedTimer clock;
            clock.start();
            while (sent.load() < until && clock.elapsed() < 60000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Counts the blocks shown between two redraws of the plot.
    void watchRedraws(QCustomPlot *plot)
    {
        connect(plot, &QCustomPlot::afterReplot, this, [this]() {
            peakShownPerRedraw = qMax(peakShownPerRedraw, shownSinceRedraw);
            shownSinceRedraw = 0;
        });
    }

    int processMs = 5;
    int holdFirstShowFor = 0;
    int shown = 0;
    int shownSinceRedraw = 0;
    int peakShownPerRedraw = 0;
    int peakUnshown = 0;
    QVector<int> shownLens;
    std::atomic<quint64> samples{0};
    std::atomic<int> sent{0};
    QMutex sentLock;
    QVector<qint64> sentStarts; // first sample index of every chunk sent
    std::atomic<int> processed{0};
    std::atomic<int> peakBehind{0};
    QVector<qint64> starts; // processing thread only until the run ends
    QVector<int> lens;
    // A ramp rising this many V/s over a span of that many V: each block's
    // samples are checked against the ramp at the times the block gives them.
    double rampSlope = 0;
    double rampSpan = 0;
    double rampAtZero = std::nan("");
    double worstError = 0;
};
} // namespace

// A module that delivers data as fast as they are read, and analysis slower
// than that: the receiver waits for the processing thread instead of queueing
// without bound, and no sample is lost.
class TestFlowControl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppIdentity::apply();
        QLocale::setDefault(QLocale::c());
    }

    void slowAnalysisBoundsTheQueue()
    {
        QVERIFY(E2eRig::loadBench("[N730]\nmodel = N730\nvariant = Usb\nserial = N7300601\npacing = free\n"
                                  "ch1 = sine(1000, 1.0)\n"));
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        KvTest::LogSpy log;
        App app;
        QCOMPARE(app.ticked().size(), 1);
        m730sim_adc_replay(E2eRig::moduleId("N7300601"), 20000);
        // Every sample in a block: blocks of one chunk, back to back.
        App::setBlockTime(100, 100);
        auto *slow = new SlowPlugin(app.window());
        Environment::instance()->addPlugin(slow);

        app.start();
        QVERIFY(app.running());
        AdcReceiver *rx = Environment::instance()->inLauncher()->adcReceivers().value(0);
        QVERIFY(rx);
        QTRY_VERIFY_WITH_TIMEOUT(slow->processed.load() >= 60, 60000);
        app.stop();
        QVERIFY(!app.running());
        QVERIFY2(answerer.count() == 0, qPrintable(answerer.summary()));

        // The chunk read when Stop comes goes on without waiting.
        QVERIFY2(slow->peakBehind.load() <= queuedChunksAt100ms() + 1,
                 qPrintable(QString::number(slow->peakBehind.load())));
        // A starved machine may make the receiver discard chunks (the
        // analysis fell behind the module's clock) and the display drop
        // blocks; both are counted and logged. Every chunk sent was cut,
        // at Stop too, and each of its blocks processed or dropped.
        const qint64 chunk = 200000;
        const quint64 dropped = App::blockPlugin()->droppedBlocks();
        QCOMPARE(quint64(slow->processed.load()) + dropped, slow->samples.load() / chunk);
        const qint64 read = qint64(slow->samples.load() + rx->discardedPoints());
        QVERIFY(rx->discardedPoints() >= rx->discardedChunks());
        for (int i = 0; i < slow->starts.size(); ++i) {
            QCOMPARE(slow->lens.at(i), int(chunk));
            QCOMPARE(slow->starts.at(i) % chunk, qint64(0));
            QVERIFY(slow->starts.at(i) < read);
            if (i > 0)
                QVERIFY(slow->starts.at(i) > slow->starts.at(i - 1));
        }
        if (dropped > 0) {
            QVERIFY(log.contains(KvMeas::LogLevel::Warning,
                                 QString("%1 data blocks were dropped during the run: their display could not keep up")
                                     .arg(dropped)));
        }
        if (rx->discardedChunks() > 0) {
            QCOMPARE(log.matching(KvMeas::LogLevel::Warning,
                                  QString("%1 chunks of acquired data (%2 samples per channel) were discarded during "
                                          "the run")
                                      .arg(rx->discardedChunks())
                                      .arg(rx->discardedPoints()))
                         .size(),
                     1);
        }
        // Nothing else is missing: without drops and discards the blocks
        // follow each other from the first sample on.
        if (dropped == 0 && rx->discardedChunks() == 0) {
            for (int i = 0; i < slow->starts.size(); ++i)
                QCOMPARE(slow->starts.at(i), qint64(i) * chunk);
        }
    }

    // The GUI thread slower than the processing thread: whole blocks are
    // dropped, counted and logged, and the GUI thread's queue stays bounded.
    void slowDisplayDropsWholeBlocks()
    {
        QVERIFY(E2eRig::loadBench("[N730]\nmodel = N730\nvariant = Usb\nserial = N7300602\npacing = free\n"
                                  "ch1 = sine(1000, 1.0)\n"));
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        KvTest::LogSpy log;
        App app;
        QCOMPARE(app.ticked().size(), 1);
        m730sim_adc_replay(E2eRig::moduleId("N7300602"), 20000);
        App::setBlockTime(100, 100);
        auto *slow = new SlowPlugin(app.window());
        slow->processMs = 0;
        // While the display is held, the receiver waits for at most its
        // bound of chunks, so at least this many lists are cut and all but
        // the bound of them dropped.
        slow->holdFirstShowFor =
            AdcBlockReceiver::max_lists_in_flight + queuedChunksAt100ms() + 3;
        Environment::instance()->addPlugin(slow);

        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(slow->shown >= 12, 60000);
        app.stop();
        // Lists already on their way are still shown after Stop.
        QTRY_COMPARE_WITH_TIMEOUT(slow->shown, slow->processed.load(), 60000);

        const quint64 dropped = App::blockPlugin()->droppedBlocks();
        QVERIFY2(dropped >= 2, qPrintable(QString::number(dropped)));
        // One block per chunk here: what was cut was either processed or
        // dropped, and at most the bound was ever waiting for the display.
        QCOMPARE(quint64(slow->processed.load()) + dropped, slow->samples.load() / 200000);
        QVERIFY2(slow->peakUnshown <= AdcBlockReceiver::max_lists_in_flight,
                 qPrintable(QString::number(slow->peakUnshown)));
        for (int len : slow->shownLens)
            QCOMPARE(len, 200000);
        QVERIFY(log.contains(KvMeas::LogLevel::Warning,
                             "Data blocks are dropped: their display cannot keep up with the data"));
        QVERIFY(log.contains(KvMeas::LogLevel::Warning,
                             QString("%1 data blocks were dropped during the run: their display could not keep up")
                                 .arg(dropped)));
        QVERIFY2(answerer.count() == 0, qPrintable(answerer.summary()));
    }

    // Blocks of two samples back to back, as the settings allow: the GUI
    // thread gets no more blocks than the plots can draw (one per redraw
    // interval of data per channel), the rest are dropped whole and counted,
    // and the lists waiting for it stay bounded.
    void tinyBlocksStayWithinWhatTheDisplayDraws()
    {
        QVERIFY(E2eRig::loadBench("[N730]\nmodel = N730\nvariant = Usb\nserial = N7300603\n"
                                  "ch1 = sine(1000, 1.0)\n"));
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        KvTest::LogSpy log;
        App app;
        QCOMPARE(app.ticked().size(), 1);
        const double rate = 200000;
        QVERIFY(App::setChannels(app.ticked().at(0), {0}, rate));
        App::setBlockTime(0.001, 0.001);
        auto *slow = new SlowPlugin(app.window());
        slow->processMs = 0;
        slow->watchRedraws(app.timePlot());
        Environment::instance()->addPlugin(slow);

        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(slow->shown >= 20, 60000);
        app.stop();
        QTRY_COMPARE_WITH_TIMEOUT(slow->shown, slow->processed.load(), 60000);
        QVERIFY2(answerer.count() == 0, qPrintable(answerer.summary()));

        // Blocks at least 25 ms of data apart, each of two samples.
        const double seconds = slow->samples.load() / rate;
        QVERIFY2(slow->shown <= seconds / 0.025 + 1, qPrintable(QString("%1 in %2 s").arg(slow->shown).arg(seconds)));
        for (int len : slow->shownLens)
            QCOMPARE(len, 2);
        for (int i = 1; i < slow->starts.size(); ++i)
            QVERIFY(slow->starts.at(i) - slow->starts.at(i - 1) >= qint64(0.025 * rate));
        // A chunk of 100 ms holds at most four of them.
        QVERIFY2(slow->peakShownPerRedraw <= 4 * AdcBlockReceiver::max_lists_in_flight,
                 qPrintable(QString::number(slow->peakShownPerRedraw)));
        QVERIFY(slow->peakUnshown <= 4 * AdcBlockReceiver::max_lists_in_flight);
        const quint64 dropped = App::blockPlugin()->droppedBlocks();
        QVERIFY(dropped > 1000);
        QVERIFY(log.contains(KvMeas::LogLevel::Warning,
                             QString("%1 data blocks were dropped during the run: their display could not keep up")
                                 .arg(dropped)));
    }

    // Analysis slower than the module in real pacing: the receiver reads
    // on and discards whole chunks before the module's buffer could
    // overflow; the run goes on, the discards are counted, and no block
    // holds samples from both sides of a discarded chunk.
    void slowAnalysisDiscardsChunksInsteadOfOverflowing()
    {
        // A buffer of one second at the rate used, a ramp of 0.5 V/s.
        QVERIFY(E2eRig::loadBench("[N730]\nmodel = N730\nvariant = Usb\nserial = N7300604\n"
                                  "adc_fifo_words = 200000\nch1 = ramp(0.05, 5)\n"));
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        KvTest::LogSpy log;
        App app;
        QCOMPARE(app.ticked().size(), 1);
        const double rate = 200000;
        QVERIFY(App::setChannels(app.ticked().at(0), {0}, rate));
        // Blocks of one and a half chunks, so that a discarded chunk falls
        // inside some of them.
        App::setBlockTime(150, 150);
        auto *slow = new SlowPlugin(app.window());
        // Three times slower than the data come.
        slow->processMs = 450;
        slow->rampSlope = 0.5;
        slow->rampSpan = 10;
        Environment::instance()->addPlugin(slow);

        app.start();
        const int id = E2eRig::moduleId("N7300604");
        AdcReceiver *rx = Environment::instance()->inLauncher()->adcReceivers().value(0);
        QVERIFY(rx);
        // Long enough for the buffer to have overflowed many times over.
        QTRY_VERIFY_WITH_TIMEOUT(slow->processed.load() >= 9, 60000);
        QVERIFY(app.running());
        app.stop();
        QVERIFY2(answerer.count() == 0, qPrintable(answerer.summary()));
        m730sim_state st;
        QCOMPARE(m730sim_get_state(id, &st), 0);
        QCOMPARE(int(st.adc_overflow), 0);

        QVERIFY(rx->lastError().isSuccess());
        QVERIFY(rx->discardedChunks() > 0);
        QCOMPARE(log.matching(KvMeas::LogLevel::Warning,
                              "Acquired data are discarded: their analysis cannot keep up with the module")
                     .size(),
                 1);
        QCOMPARE(log.matching(KvMeas::LogLevel::Warning,
                              QString("%1 chunks of acquired data (%2 samples per channel) were discarded during the "
                                      "run: their analysis could not keep up with the module")
                                  .arg(rx->discardedChunks())
                                  .arg(rx->discardedPoints()))
                     .size(),
                 1);
        // Every block holds the ramp at the times it claims: no jump inside.
        QVERIFY2(slow->worstError < 0.002, qPrintable(QString::number(slow->worstError)));
        // On the grid of the run, whole.
        for (int len : slow->lens)
            QCOMPARE(len, 30000);
        for (qint64 start : slow->starts)
            QCOMPARE(start % 30000, qint64(0));
    }

    // Real pacing, analysis that keeps up: a receive call late by much more
    // than the old bound (its thread starved, say) is caught up by reading
    // on, and a long block whose analysis takes longer than that bound is
    // waited for. Nothing is discarded and every block comes, in its place
    // on the grid.
    void lateReceiverOrLongAnalysisDiscardsNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<double>("blockMs");
        QTest::addColumn<int>("processMs");
        QTest::addColumn<int>("blocks");
        QTest::newRow("late receive call") << "fault = M730_Recv, 0, after_calls=10, count=1, delay_ms=1500\n"
                                           << 100.0 << 10 << 40;
        QTest::newRow("long blocks") << QString() << 2000.0 << 1200 << 4;
    }

    void lateReceiverOrLongAnalysisDiscardsNothing()
    {
        QFETCH(QString, fault);
        QFETCH(double, blockMs);
        QFETCH(int, processMs);
        QFETCH(int, blocks);
        static int bench = 0;
        const QString serial = QString("N73007%1").arg(++bench, 2, 10, QChar('0'));
        QVERIFY(E2eRig::loadBench(
            QString("[N730]\nmodel = N730\nvariant = Usb\nserial = %1\n%2").arg(serial, fault)
                .toLatin1()));
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        KvTest::LogSpy log;
        App app;
        QCOMPARE(app.ticked().size(), 1);
        const double rate = 20000;
        QVERIFY(App::setChannels(app.ticked().at(0), {0}, rate));
        App::setBlockTime(blockMs, blockMs);
        auto *slow = new SlowPlugin(app.window());
        slow->processMs = processMs;
        Environment::instance()->addPlugin(slow);

        app.start();
        AdcReceiver *rx = Environment::instance()->inLauncher()->adcReceivers().value(0);
        QVERIFY(rx);
        QTRY_VERIFY_WITH_TIMEOUT(slow->processed.load() >= blocks, 120000);
        app.stop();
        QVERIFY2(answerer.count() == 0, qPrintable(answerer.summary()));
        QVERIFY(rx->lastError().isSuccess());
        QCOMPARE(rx->discardedChunks(), quint64(0));
        QVERIFY(log.matching(KvMeas::LogLevel::Warning, "Acquired data are discarded: their analysis cannot keep up "
                                                        "with the module")
                    .isEmpty());
        const qint64 len = qint64(std::llround(blockMs / 1000 * rate));
        for (int i = 0; i < slow->starts.size(); ++i) {
            QCOMPARE(qint64(slow->lens.at(i)), len);
            QCOMPARE(slow->starts.at(i), i * len);
        }
    }

    // Blocks at the cap on three modules of 32 fast channels would take
    // tens of GB: the run is refused with a box that says so, and nothing
    // starts; blocks that fit start as ever.
    void blocksBeyondTheMemoryBoundAreRefused_data()
    {
        QTest::addColumn<double>("blockMs");
        QTest::addColumn<bool>("refused");
        QTest::newRow("at the cap") << 1e9 << true;
        QTest::newRow("one second") << 1000.0 << false;
    }

    void blocksBeyondTheMemoryBoundAreRefused()
    {
        QFETCH(double, blockMs);
        QFETCH(bool, refused);
        static int bench = 0;
        ++bench;
        QByteArray text;
        QStringList serials;
        for (const char *model : {"N730", "R36", "P730"}) {
            serials << QString("%1M%2").arg(model).arg(bench);
            text += QString("[%1]\nmodel = %1\nvariant = Usb\nserial = %2\n\n").arg(model, serials.last()).toLatin1();
        }
        QVERIFY(E2eRig::loadBench(text.replace("P730\nvariant = Usb", "P730\nvariant = Base")));
        // Whether the modules run is read after Start: a starved machine
        // must not overflow them first.
        E2eRig::ManualPace pace(serials);
        QVERIFY(pace.ok());
        KvTest::SettingsSandbox sandbox;
        KvTest::ModalAnswerer answerer;
        App app;
        QCOMPARE(app.ticked().size(), 3);
        QVector<int> all;
        for (int ch = 0; ch < 32; ++ch)
            all.append(ch);
        for (const QSharedPointer<KvMeas::Device> &dev : app.ticked())
            QVERIFY(App::setChannels(dev, all));
        App::setBlockTime(blockMs, blockMs);

        app.start();
        QCOMPARE(app.running(), !refused);
        QCOMPARE(answerer.count(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(answerer.last().title, QString("Start error"));
            QVERIFY2(answerer.last().text.startsWith("The data blocks of this run would take up to "),
                     qPrintable(answerer.last().text));
            QVERIFY(answerer.last().text.endsWith("Shorten the block time or the interval, or acquire fewer "
                                                  "channels or at a lower frequency."));
            QVERIFY(Environment::instance()->inLauncher()->adcReceivers().isEmpty());
            QVERIFY(app.action("actionStart")->isEnabled());
        }
        for (const QSharedPointer<KvMeas::Device> &dev : app.ticked()) {
            m730sim_state st;
            QCOMPARE(m730sim_get_state(E2eRig::moduleId(dev->serial()), &st), 0);
            QCOMPARE(bool(st.running), !refused);
        }
        if (!refused) {
            // Nor does the settings dialog take such blocks during the run.
            KvTest::LogSpy log;
            App::blockPlugin()->setBlockTime(1e9, 1e9);
            QCOMPARE(App::blockPlugin()->blockTime(), blockMs);
            QVERIFY(log.contains(KvMeas::LogLevel::Warning,
                                 "A block time of 1e+09 ms with an interval of 1e+09 ms would take more memory than "
                                 "the blocks of this run may use; 1000 ms and 1000 ms are kept"));
        }
        app.stop();
    }
};

QTEST_MAIN(TestFlowControl)
#include "tst_FlowControl.moc"
