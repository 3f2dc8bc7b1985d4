/*
 * End-to-end runs of the main window on fake modules. Each test builds FakeDevice objects with
 * chosen channels, rates, queued sample words or faults, lists them in the device tree, drives the
 * Start and Stop actions, and checks the channels, the launcher's receivers, the blocks
 * AdcBlockReceivePlugin emits, and the boxes and log lines that result. startApp connects
 * receiveBlock so that m_blocks gathers every block of the run in arrival order, and blocksOf
 * filters one channel from it. Helper plug-ins hold the processing thread on semaphores so a test
 * can act while a block is in flight. init gives each test a fresh sandbox, answerer, log spy and
 * block list.
 */
#include <QtTest>
#include <QAction>
#include <QSemaphore>
#include <QThread>
#include <QTableWidget>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>

#include "AppIdentity.h"
#include "ChannelSignalParamPanel.h"
#include "DataBlock.h"
#include "DataBlockProcessPlugin.h"
#include "DataPathRig.h"
#include "FakeDeviceConfig.h"
#include "Environment.h"
#include "LogSpy.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "devs/DeviceTree.h"
#include "in/AdcReceiver.h"
#include "in/InDataChannelsConfig.h"
#include "in/InReceiveLauncher.h"
#include "log/Log.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/BlockMathCache.h"

using namespace KvMeasStudio;
using DataPathRig::FakeDevice;
using DataPathRig::frames;
using DataPathRig::makeDevice;

namespace {
// The upper bound for each wait on the run's threads.
const int timeoutMs = 60000;

KvMeas::Error moduleFault()
{
    // One fixed error for pushed and failed calls, so reports can be compared as "(-7): Link
    // lost".
    return KvMeas::Error(-7, QStringLiteral("Link lost"), KvMeas::Error::ERRTYPE_USER);
}

// A module that no longer reports its ADC as running once a transfer failed.
class FaultStoppedModule : public FakeDevice {
public:
    using FakeDevice::FakeDevice;
    // Shows that protAdcStop is still called once after a fault even when the module reports its
    // ADC as not running.
    bool adcIsRunning() const override { return false; }
};

// Attaches a result to every block and records what becomes of it; its
// processing waits for the test, which may switch it off in between.
class HoldingPlugin : public DataBlockProcessPlugin {
public:
    explicit HoldingPlugin(QObject *parent) : DataBlockProcessPlugin("HoldingPlugin", true, parent) {}
    void blockProcess(QSharedPointer<DataBlock> block) override
    {
        // Tells the test a block has arrived, then holds the processing thread until the test
        // releases proceed; only after that is the held marker set.
        entered.release();
        proceed.acquire();
        block->setParameter("held", 1);
    }
    void blockShowResult(QSharedPointer<DataBlock> block) override
    {
        // Counts results that reach display and clears their marker.
        ++shown;
        block->removeParameter("held");
    }
    void blockDropResult(QSharedPointer<DataBlock> block) override
    {
        // Counts only blocks that carry the marker, so a drop of a block this plug-in never marked
        // is not counted.
        if (block->hasParameter("held"))
            ++dropped;
        block->removeParameter("held");
    }
    // Both semaphores start at zero: entered is released by the processing thread, proceed by the
    // test.
    QSemaphore entered;
    QSemaphore proceed;
    int shown = 0;
    int dropped = 0;
};

// Looks at the processing thread from inside: whether its first block
// finds the registry this plug-in belongs to once it may go on, and how many
// analysis caches are left when the thread ends.
class ThreadWitness : public DataBlockProcessPlugin {
public:
    explicit ThreadWitness(QObject *parent) : DataBlockProcessPlugin("ThreadWitness", true, parent) {}
    void blockProcess(QSharedPointer<DataBlock>) override
    {
        // testAndSetRelaxed turns first from 1 to 0 just once, so only the first block does this
        // work and later ones pass straight through.
        if (first.testAndSetRelaxed(1, 0)) {
            // The lambda runs directly on the ending thread and stores the live analysis cache
            // count at that moment; it captures the shared counter, not this, so it can still
            // write after the plug-in is gone.
            QObject::connect(QThread::currentThread(), &QThread::finished, QThread::currentThread(),
                             [seen = cachesAtEnd]() { *seen = BlockMathCache::liveCount(); },
                             Qt::DirectConnection);
            entered.release();
            // After release, records 1 if the Environment's registry still holds this plug-in and
            // 0 if not.
            proceed.acquire();
            *ownRegistry = Environment::instance()->processPlugings().contains(this) ? 1 : 0;
        }
    }
    void blockShowResult(QSharedPointer<DataBlock>) override {}
    QAtomicInt first{1};
    QSemaphore entered;
    QSemaphore proceed;
    // Outlive the plug-in, which goes with the window.
    std::shared_ptr<std::atomic<int> > ownRegistry = std::make_shared<std::atomic<int> >(-1);
    // -1 marks a value never written.
    std::shared_ptr<std::atomic<int> > cachesAtEnd = std::make_shared<std::atomic<int> >(-1);
};

// A module without analog inputs.
class NoAdcModule : public FakeDevice {
public:
    using FakeDevice::FakeDevice;
    // A null devAdc makes the module contribute no channels and receive no ADC start.
    KvMeas::DevAdc *devAdc() override { return nullptr; }
};
} // namespace

// Runs of the main window on fake modules: channels, receiver threads,
// block cutting, analysis and error handling.
class TestDataPathRun : public QObject {
    Q_OBJECT
private:
    KvTest::SettingsSandbox *m_sandbox = nullptr;
    KvTest::ModalAnswerer *m_answerer = nullptr;
    KvTest::LogSpy *m_log = nullptr;
    MainWindow *m_win = nullptr;
    // Filled by the receiveBlock connection and cleared in init.
    QList<QSharedPointer<DataBlock> > m_blocks;

    void startApp(const QList<QSharedPointer<FakeDevice> > &devs)
    {
        m_win = new MainWindow;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win));
        DataPathRig::selectDevices(Environment::instance()->deviceTree(), devs);
        // Every block list the plug-in emits is appended, so tests can count and inspect the
        // blocks per channel.
        connect(blockPlugin(), &AdcBlockReceivePlugin::receiveBlock, this,
                [this](QList<QSharedPointer<DataBlock> > list) { m_blocks += list; });
    }

    QAction *action(const char *name) const { return m_win->findChild<QAction *>(name); }
    static AdcBlockReceivePlugin *blockPlugin()
    {
        return qobject_cast<AdcBlockReceivePlugin *>(Environment::instance()->plugin("AdcBlockReceivePlugin"));
    }
    static InReceiveLauncher *launcher() { return Environment::instance()->inLauncher(); }
    static QTableWidget *panelTable() { return Environment::instance()->chSignalParamsPanel()->table(); }
    // Taken as the run state, since Stop is enabled only while a run is on.
    bool running() const { return action("actionStop")->isEnabled(); }

    QList<QSharedPointer<DataBlock> > blocksOf(int chNum) const
    {
        QList<QSharedPointer<DataBlock> > ret;
        for (const QSharedPointer<DataBlock> &b : m_blocks) {
            // Channel numbers run across all devices of the run, not per device.
            if (b->channel()->num() == chNum)
                ret.append(b);
        }
        return ret;
    }

private slots:
    void initTestCase()
    {
        AppIdentity::apply();
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        m_sandbox = new KvTest::SettingsSandbox;
        m_answerer = new KvTest::ModalAnswerer;
        m_log = new KvTest::LogSpy;
        m_blocks.clear();
    }

    void cleanup()
    {
        if (m_win)
            m_win->close();
        delete m_win;
        m_win = nullptr;
        delete m_log;
        delete m_answerer;
        delete m_sandbox;
    }

    void channelsAcrossDevices()
    {
        auto a = makeDevice("A", {2, 5}, 1000);
        // N has no channel enabled and D has no ADC, so neither adds channels: five in all, A's
        // two followed by B's three.
        auto none = makeDevice("N", {}, 1000);
        auto noAdc = makeDevice<NoAdcModule>("D", {0, 1}, 1000);
        auto b = makeDevice("B", {0, 1, 3}, 500);
        startApp({a, none, noAdc, b});
        action("actionStart")->trigger();
        QVERIFY(running());

        const QVector<QSharedPointer<ChannelInfo> > chs = Environment::instance()->channelsConfig()->channels();
        QCOMPARE(chs.size(), 5);
        // Names use the device channel plus one, so A's channels 2 and 5 are "Channel 3" and
        // "Channel 6"; devChIdx is the position within the device's enabled channels.
        const QStringList names{"Channel 3", "Channel 6", "Channel 1", "Channel 2", "Channel 4"};
        const QVector<int> devIdx{0, 1, 0, 1, 2};
        const QVector<QColor> colors{Qt::blue, Qt::red, Qt::green, Qt::magenta, Qt::gray};
        // Sequential ADCs: the channel's position in its frame over the ADC frequency.
        const QVector<double> shifts{0, 1.0 / 2000, 0, 1.0 / 1500, 2.0 / 1500};
        for (int i = 0; i < chs.size(); ++i) {
            QCOMPARE(chs[i]->num(), i);
            QCOMPARE(chs[i]->name(), names[i]);
            QCOMPARE(chs[i]->devChIdx(), devIdx[i]);
            QCOMPARE(chs[i]->device(), QSharedPointer<KvMeas::Device>(i < 2 ? a : b));
            QCOMPARE(chs[i]->color(), colors[i]);
            // A's two channels at 1000 Hz run its ADC at 2000 Hz, so the second is 1/2000 s late;
            // B's three at 500 Hz run at 1500 Hz, giving 0, 1/1500 and 2/1500.
            QVERIFY(qAbs(chs[i]->timeShift() - shifts[i]) < 1e-12);
            QCOMPARE(panelTable()->item(i, ChannelSignalParamPanel::column_ch)->text(), names[i]);
        }
        QCOMPARE(chs[4]->uniqueName(), QString("FakeDev, B - Channel 4"));
        QCOMPARE(chs[4]->rangeMaxVal(), 10.0);
        QCOMPARE(chs[4]->freq(), 500.0);

        // The run keeps what it took from the configuration it was started
        // with, whatever the device is configured with meanwhile.
        {
            // Reconfiguring B through a clone disables channel 0 and changes channel 3's range
            // during the run.
            std::unique_ptr<KvMeas::DeviceConfig> cfg(b->currentConfig()->clone());
            auto *fake = static_cast<KvMeasTest::FakeDeviceConfig *>(cfg.get());
            fake->adcSetChEnabled(0, false);
            fake->adcSetChRangeNum(3, 1);
            QVERIFY(b->configure(cfg.get()).isSuccess());
        }
        QVERIFY(qAbs(chs[4]->timeShift() - shifts[4]) < 1e-12);
        QCOMPARE(chs[4]->rangeMaxVal(), 10.0);
        QCOMPARE(chs[4]->freq(), 500.0);
        // Only A and B get receivers and count as running.
        QCOMPARE(launcher()->adcReceivers().size(), 2);
        QCOMPARE(launcher()->runningDevs(), 2);
        QVERIFY(!none->calls().contains("protAdcStart"));
        QVERIFY(!noAdc->calls().contains("protAdcStart"));

        action("actionStop")->trigger();
        QVERIFY(!running());
        QCOMPARE(launcher()->runningDevs(), 0);
        // Stop stops the ADC of each started device.
        QVERIFY(a->calls().contains("protAdcStop"));
        QVERIFY(b->calls().contains("protAdcStop"));
    }

    void externalStartFirstAndFailedStart()
    {
        auto a = makeDevice("A", {0}, 1000);
        auto ext = makeDevice("X", {0}, 1000, true);
        auto bad = makeDevice("C", {0, 1}, 1000);
        // C's next protAdcStart fails with the module fault, while the others start.
        bad->failNext("protAdcStart", moduleFault());
        startApp({a, ext, bad});
        action("actionStart")->trigger();

        // The failure is reported in a single box naming the device and the error.
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->count(), 1, timeoutMs);
        QCOMPARE(m_answerer->last().icon, QMessageBox::Critical);
        QCOMPARE(m_answerer->last().title, QString("Data acquisition error"));
        QCOMPARE(m_answerer->last().text,
                 QString("FakeDev, C: Error occured during data acquisition (-7): Link lost"));

        QStringList started;
        for (const auto &msg : m_log->matching(KvMeas::LogLevel::Detail, "Data acquisition started successfully"))
            started.append(msg->text().section(':', 0, 0));
        // X, set for external start, is started before A even though it is listed after it.
        QCOMPARE(started, (QStringList{"FakeDev, X", "FakeDev, A"}));

        QVERIFY(running());
        // The run goes on with the two devices that did start.
        QCOMPARE(launcher()->runningDevs(), 2);
        // The failed device keeps its channels in the list.
        QCOMPARE(Environment::instance()->channelsConfig()->channels().size(), 4);
        action("actionStop")->trigger();
        QVERIFY(!running());
        // C never started, so Stop does not stop it.
        QVERIFY(!bad->calls().contains("protAdcStop"));
    }

    void blockCutting_data()
    {
        QTest::addColumn<int>("chCnt");
        QTest::addColumn<double>("blockMs");
        QTest::addColumn<double>("intervalMs");
        QTest::addColumn<int>("frameCnt");
        QTest::addColumn<int>("blockLen");
        QTest::addColumn<int>("intervalLen");
        QTest::addColumn<int>("blockCnt");
        // 2500 frames at 1 kHz give blocks at frames 0, 1000 and 2000, each 25 samples long; one
        // at 3000 would pass the end of the data.
        QTest::newRow("defaults") << 4 << 25.0 << 1000.0 << 2500 << 25 << 1000 << 3;
        // A 500-sample block spans five 100-point chunks; 1600 frames hold blocks at 0 and 1000.
        QTest::newRow("block longer than a chunk") << 1 << 500.0 << 1000.0 << 1600 << 500 << 1000 << 2;
        // Back to back at 50, 230 frames hold four whole blocks, frames 0 to 199; the 30 left do
        // not make a fifth.
        QTest::newRow("back to back") << 2 << 50.0 << 50.0 << 230 << 50 << 50 << 4;
    }
    void blockCutting()
    {
        QFETCH(int, chCnt);
        QFETCH(double, blockMs);
        QFETCH(double, intervalMs);
        QFETCH(int, frameCnt);
        QFETCH(int, blockLen);
        QFETCH(int, intervalLen);
        QFETCH(int, blockCnt);
        QVector<int> enabled;
        for (int c = 0; c < chCnt; ++c)
            enabled.append(c);
        // 1 kHz per channel; channel c carries (c + 1) V plus 1 mV per sample index.
        auto dev = makeDevice("A", enabled, 1000);
        dev->pushRecvWords(frames(chCnt, frameCnt, [](int c, int i) { return (c + 1) + i * 0.001; }));
        startApp({dev});
        QCOMPARE(blockPlugin()->blockTime(), 25.0);
        QCOMPARE(blockPlugin()->blockInterval(), 1000.0);
        // Set before Start, so the run cuts blocks with these times.
        blockPlugin()->setBlockTime(blockMs, intervalMs);
        action("actionStart")->trigger();

        // The run is done once every channel has its blockCnt blocks.
        QTRY_COMPARE_WITH_TIMEOUT(m_blocks.size(), chCnt * blockCnt, timeoutMs);
        for (int c = 0; c < chCnt; ++c) {
            const QList<QSharedPointer<DataBlock> > blocks = blocksOf(c);
            QCOMPARE(blocks.size(), blockCnt);
            for (int k = 0; k < blockCnt; ++k) {
                const QSharedPointer<DataBlock> &b = blocks[k];
                const int first = k * intervalLen;
                QCOMPARE(b->values().size(), blockLen);
                QCOMPARE(b->dt(), 0.001);
                // The channel's time shift: its place in the frame over the ADC frequency.
                QVERIFY(qAbs(b->startx() - (first * 0.001 + c / (1000.0 * chCnt))) < 1e-12);
                for (int j = 0; j < blockLen; ++j)
                    QVERIFY(qAbs(b->values()[j] - ((c + 1) + (first + j) * 0.001)) < 1e-9);
            }
            // The plug-in's last block for each channel is the last one emitted for it.
            QCOMPARE(blockPlugin()->lastDataBlocks().at(c), blocks.last());
        }
        action("actionStop")->trigger();
        // Stop adds no block here, as the frames left over are too few to complete another.
        QCOMPARE(m_blocks.size(), chCnt * blockCnt);
    }

    void stopKeepsTheWholeFramesOfAHalfChunk()
    {
        auto dev = makeDevice("A", {0, 1}, 1000);
        // 150 frames and one word of the next: the second chunk stays half full.
        QVector<unsigned> words = frames(2, 150, [](int c, int i) { return c + i * 0.001; });
        // The lone extra word is only half a frame.
        words.append(FakeDevice::voltsToWord(9.0));
        dev->pushRecvWords(words);
        startApp({dev});
        // With 25 ms back-to-back blocks the 150 frames make six blocks per channel, 12 in all.
        blockPlugin()->setBlockTime(25, 25);
        action("actionStart")->trigger();
        // At 100 frames per chunk, only the first chunk's four blocks per channel, 8 in all,
        // arrive before Stop.
        QTRY_COMPARE_WITH_TIMEOUT(m_blocks.size(), 8, timeoutMs);
        // Everything offered has been read once the device waits for more.
        QTRY_VERIFY_WITH_TIMEOUT(dev->recvRequests().size() >= 3, timeoutMs);
        action("actionStop")->trigger();
        // Stop passes on the 50 whole frames of the second chunk, giving two more blocks per
        // channel.
        QTRY_COMPARE_WITH_TIMEOUT(m_blocks.size(), 12, timeoutMs);
        // Channel 1's last block starts at frame 125, 0.125 s, plus 0.0005 s for its place in the
        // two-channel frame; its last value, 1 + 0.149, comes from frame 149, the last whole
        // frame.
        QVERIFY(qAbs(blocksOf(1).last()->startx() - (0.125 + 0.0005)) < 1e-12);
        QCOMPARE(blocksOf(1).last()->values().last(), 1.149);
    }

    void readFailureEndsTheRun()
    {
        auto dev = makeDevice<FaultStoppedModule>("A", {0, 1}, 1000);
        // 2000 frames hold blocks at frames 0 and 1000 only; then the fault ends the receiver.
        dev->pushRecvWords(frames(2, 2000, [](int c, int i) { return c + i * 0.001; }));
        dev->pushRecvError(moduleFault());
        startApp({dev});
        action("actionStart")->trigger();

        QVERIFY(m_answerer->waitForCount(1, timeoutMs));
        QCOMPARE(m_answerer->last().title, QString("Data acquisition error"));
        QCOMPARE(m_answerer->last().text,
                 QString("FakeDev, A: Error occured during data acquisition (-7): Link lost"));
        // The fault ends the run without a Stop: Stop becomes disabled and Start enabled again.
        QTRY_VERIFY_WITH_TIMEOUT(!running(), timeoutMs);
        QVERIFY(action("actionStart")->isEnabled());
        QCOMPARE(launcher()->runningDevs(), 0);
        // The ADC is stopped after the fault as after any run, whatever the
        // module reports, so the shared module stream is released.
        QCOMPARE(dev->calls().count("protAdcStop"), 1);
        // The receiver keeps the fault it ended on.
        QCOMPARE(launcher()->adcReceivers().first()->lastError(), moduleFault());
        // Data before the fault was processed: blocks at 0 s and 1 s.
        QTRY_COMPARE_WITH_TIMEOUT(blocksOf(0).size(), 2, timeoutMs);
        // Channel 1's block starts at 1 s plus 1/2000 s, its place in a two-channel frame at 2000
        // Hz.
        QCOMPARE(blockPlugin()->lastDataBlocks().at(1)->startx(), 1.0 + 1.0 / 2000);
    }

    // A receiver that ended with a fault before Stop has its report shown
    // within the Stop, however late its notice is handled: never after it,
    // when a new Start may already have freed the receiver.
    void noticeOfAnEndedReceiverComesWithinTheStop_data()
    {
        QTest::addColumn<bool>("withOther");
        QTest::newRow("alone") << false;
        QTest::newRow("beside a running module") << true;
    }

    void noticeOfAnEndedReceiverComesWithinTheStop()
    {
        QFETCH(bool, withOther);
        auto failing = makeDevice("A", {0}, 1000);
        QList<QSharedPointer<FakeDevice> > devs{failing};
        if (withOther)
            devs << makeDevice("B", {0}, 1000);
        startApp(devs);
        action("actionStart")->trigger();
        QVERIFY(running());
        // The fault comes only once the run is up, so Start itself never
        // sees the receiver end; its end notice still waits in the queue
        // when Stop comes, as when another module's error box stops the run
        // the moment it is answered.
        failing->pushRecvError(moduleFault());
        // Waits until the receiver thread has ended with its fault, while the notice of its end is
        // still queued.
        QVERIFY(launcher()->adcReceivers().first()->wait(timeoutMs));
        action("actionStop")->trigger();
        QVERIFY(!running());
        // The report is shown once, during the Stop itself.
        QCOMPARE(m_answerer->count(), 1);
        QCOMPARE(m_answerer->last().title, QString("Data acquisition error"));
        QCOMPARE(m_answerer->last().text,
                 QString("FakeDev, A: Error occured during data acquisition (-7): Link lost"));
        QCOMPARE(launcher()->runningDevs(), 0);
        QVERIFY(action("actionStart")->isEnabled());

        // Nothing of the old run comes after the next Start.
        action("actionStart")->trigger();
        QVERIFY(running());
        // Two passes of the event loop give any stale notice from the old run a chance to raise a
        // second box; the count must stay at one.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m_answerer->count(), 1);
        // Every listed module runs again, including the one that failed before.
        QCOMPARE(launcher()->runningDevs(), devs.size());
        action("actionStop")->trigger();
    }

    void closingTheWindowDuringARun()
    {
        auto dev = makeDevice("A", {0, 1}, 1000);
        dev->pushRecvWords(frames(2, 5000, [](int c, int i) { return c + i * 0.0001; }));
        startApp({dev});
        action("actionStart")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().at(1), timeoutMs);
        // Closing during a run is accepted and ends it: channels and receivers are cleared and the
        // ADC is stopped.
        QVERIFY(m_win->close());
        QCOMPARE(Environment::instance()->channelsConfig()->channels().size(), 0);
        QCOMPARE(launcher()->adcReceivers().size(), 0);
        QVERIFY(dev->calls().contains("protAdcStop"));
        delete m_win;
        m_win = nullptr;
        // Events left after deleting the window must not raise any box.
        QCoreApplication::processEvents();
        QCOMPARE(m_answerer->count(), 0);
    }

    // The analysis caches (with their FFT plans) are freed by the
    // processing thread itself before it ends, not after Stop has joined it.
    void processingThreadFreesItsCaches()
    {
        auto dev = makeDevice("A", {0}, 1000);
        dev->pushRecvWords(frames(1, 300, [](int, int i) { return std::sin(i * 0.3); }));
        startApp({dev});
        // Owned by the window and registered in the Environment, so the run's blocks go through
        // it.
        auto *witness = new ThreadWitness(m_win);
        Environment::instance()->addPlugin(witness);
        action("actionStart")->trigger();
        // The processing thread now waits inside the witness with its first block; releasing lets
        // the run go on.
        QVERIFY(witness->entered.tryAcquire(1, timeoutMs));
        witness->proceed.release();
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().at(0), timeoutMs);
        action("actionStop")->trigger();
        // The witness stored the count from the thread's finished signal, so 0 means the caches
        // were already gone before the thread ended.
        QCOMPARE(witness->cachesAtEnd->load(), 0);
    }

    // A window destroyed while a run goes on (not closed first) ends the
    // run before the registry goes: the processing thread never finds the
    // registry gone or replaced by an empty one.
    void windowDestroyedDuringARun()
    {
        auto dev = makeDevice("A", {0}, 1000);
        dev->pushRecvWords(frames(1, 300, [](int, int) { return 0.5; }));
        startApp({dev});
        auto *witness = new ThreadWitness(m_win);
        Environment::instance()->addPlugin(witness);
        // A copy of the shared flag, which outlives the witness that the window's deletion
        // destroys.
        const auto ownRegistry = witness->ownRegistry;
        action("actionStart")->trigger();
        QVERIFY(witness->entered.tryAcquire(1, timeoutMs));
        // The processing thread waits inside the witness until the receiver
        // thread has ended, which happens only as the run is torn down.
        QSemaphore *proceed = &witness->proceed;
        // Releases the witness on the receiver thread the moment it finishes, so the processing
        // thread reads the registry only during teardown.
        connect(launcher()->adcReceivers().first(), &QThread::finished, launcher()->adcReceivers().first(),
                [proceed]() { proceed->release(); }, Qt::DirectConnection);
        // Deleted without being closed, so the run must be ended by the destruction itself.
        delete m_win;
        m_win = nullptr;
        // 1 means the witness still found itself in the registry once it was released.
        QCOMPARE(ownRegistry->load(), 1);
        QVERIFY(dev->calls().contains("protAdcStop"));
    }

    void blockLengthIsCapped()
    {
        auto dev = makeDevice("A", {0}, 1000);
        dev->pushRecvWords(frames(1, 300, [](int, int) { return 1.0; }));
        startApp({dev});
        // 1e9 ms at 1 kHz would be 1e9 samples, capped at 1 << 24 = 16777216, the number the
        // warning names.
        blockPlugin()->setBlockTime(1e9, 1e9);
        action("actionStart")->trigger();
        const QString warning("Data blocks of Channel 1 are limited to 16777216 samples");
        QTRY_COMPARE_WITH_TIMEOUT(m_log->matching(KvMeas::LogLevel::Warning, warning).size(), 1, timeoutMs);
        action("actionStop")->trigger();
        // 300 frames cannot fill even the capped block, so none is emitted.
        QVERIFY(m_blocks.isEmpty());
        // The limit is warned about once for the run.
        QCOMPARE(m_log->matching(KvMeas::LogLevel::Warning, "limited to").size(), 1);
    }

    void resultsOfAPluginSwitchedOffMeanwhileAreReleased()
    {
        auto dev = makeDevice("A", {0}, 1000);
        dev->pushRecvWords(frames(1, 100, [](int, int) { return 0.5; }));
        startApp({dev});
        auto *holding = new HoldingPlugin(m_win);
        Environment::instance()->addPlugin(holding);
        action("actionStart")->trigger();
        QVERIFY(holding->entered.tryAcquire(1, timeoutMs));
        // Switched off while its block is held, so the result set afterwards must be dropped
        // rather than shown.
        holding->procSetEnabled(false);
        holding->proceed.release();
        QTRY_COMPARE_WITH_TIMEOUT(holding->dropped, 1, timeoutMs);
        QCOMPARE(holding->shown, 0);
        QVERIFY(blockPlugin()->lastDataBlocks().at(0));
        // blockDropResult removed the marker from the block the plug-in keeps.
        QVERIFY(!blockPlugin()->lastDataBlocks().at(0)->hasParameter("held"));
        action("actionStop")->trigger();
    }

    void otherDeviceKeepsRunning()
    {
        auto failing = makeDevice("A", {0}, 1000);
        failing->pushRecvWords(frames(1, 300, [](int, int) { return 0.5; }));
        // A's words are read, then the fault ends its receiver.
        failing->pushRecvError(moduleFault());
        auto healthy = makeDevice("B", {0}, 1000);
        startApp({failing, healthy});
        action("actionStart")->trigger();

        QVERIFY(m_answerer->waitForCount(1, timeoutMs));
        QCOMPARE(m_answerer->last().text,
                 QString("FakeDev, A: Error occured during data acquisition (-7): Link lost"));
        QVERIFY(running());
        // Only B still counts as running, and the run itself goes on.
        QCOMPARE(launcher()->runningDevs(), 1);

        // Data still flows from the healthy device.
        healthy->pushRecvWords(frames(1, 100, [](int, int) { return 0.25; }));
        // A block for B shows that its data still reaches the plug-in after A's fault.
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().at(1), timeoutMs);
        action("actionStop")->trigger();
        QVERIFY(!running());
        // Stop raises no second report for A.
        QCOMPARE(m_answerer->count(), 1);
    }

    void sineMeasurement()
    {
        const double fs = 10000;
        const double f = 1234.5;
        const double amp = 2.0;
        const double dc = 0.4;
        const double sigma = 0.02;
        auto dev = makeDevice("A", {0}, fs);
        // A fixed seed keeps the noise, and so the measured values, the same on every run.
        std::mt19937 gen(12345);
        std::normal_distribution<double> noise(0.0, sigma);
        dev->pushRecvWords(frames(1, 12000, [&](int, int i) {
            return dc + amp * std::sin(2 * M_PI * f * i / fs) + noise(gen);
        }));
        startApp({dev});
        // 1 s blocks at 10 kHz are 10000 samples, so 12000 frames give one block.
        blockPlugin()->setBlockTime(1000, 1000);
        action("actionStart")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().at(0), timeoutMs);

        // Parses a first-row cell at offset id from the first parameter column; text that does not
        // parse gives NaN, which fails every comparison.
        auto cell = [](int id) {
            bool ok = false;
            const double v =
                QLocale().toDouble(panelTable()->item(0, ChannelSignalParamPanel::column_par_first + id)->text(), &ok);
            return ok ? v : std::nan("");
        };
        const double fullScale = 10.0;
        // A sine of amplitude 2 has a power of 2; adding the noise power 0.0004 gives an RMS of
        // sqrt(2.0004), about 1.4143.
        const double acExpected = std::sqrt(amp * amp / 2 + sigma * sigma);
        // Signal power 2 over noise power 0.0004 is 5000, about 37 dB.
        const double snrExpected = 10 * std::log10((amp * amp / 2) / (sigma * sigma));
        // The DC cell is allowed 1e-3 of the 10 V full scale, that is 10 mV.
        QVERIFY2(qAbs(cell(0) - dc) < 1e-3 * fullScale, qPrintable(QString::number(cell(0))));
        QVERIFY2(qAbs(cell(1) - acExpected) < 1e-3 * acExpected, qPrintable(QString::number(cell(1))));
        // The frequency cell must lie within 1e-4 of 1234.5 Hz, about 0.12 Hz.
        QVERIFY2(qAbs(cell(2) - f) < 1e-4 * f, qPrintable(QString::number(cell(2))));
        QVERIFY2(qAbs(cell(3) - amp / std::sqrt(2.0)) < 0.01 * amp, qPrintable(QString::number(cell(3))));
        QVERIFY2(qAbs(cell(4) - snrExpected) < 1.0, qPrintable(QString::number(cell(4))));
        // A clean tone: no harmonics above the noise, so SINAD is close to SNR.
        QVERIFY(qAbs(cell(6) - cell(4)) < 1.0);
        QVERIFY(cell(7) > 0);
        // Cell 8 is checked against the usual effective-bits formula from SINAD: (SINAD - 1.76) /
        // 6.02.
        QVERIFY(qAbs(cell(8) - (cell(6) - 1.76) / 6.02) < 0.01);
        action("actionStop")->trigger();
    }

    void stopKeepsResultsAndStartsAgain()
    {
        auto dev = makeDevice("A", {0, 1}, 1000);
        dev->pushRecvWords(frames(2, 100, [](int c, int) { return c + 1.0; }));
        startApp({dev});
        action("actionStart")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().at(1), timeoutMs);
        action("actionStop")->trigger();
        QVERIFY(!running());

        QCOMPARE(panelTable()->rowCount(), 2);
        // After Stop the panel still shows channel 2's 2 V value with six decimals.
        QCOMPARE(panelTable()->item(1, ChannelSignalParamPanel::column_par_first)->text(), QString("2.000000"));
        const QSharedPointer<DataBlock> kept = blockPlugin()->lastDataBlocks().at(1);
        QVERIFY(kept);
        QCOMPARE(kept->values().first(), 2.0);
        QCOMPARE(Environment::instance()->channelsConfig()->channels().size(), 2);

        dev->pushRecvWords(frames(2, 100, [](int c, int) { return -(c + 1.0); }));
        action("actionStart")->trigger();
        QVERIFY(running());
        QTRY_VERIFY_WITH_TIMEOUT(blockPlugin()->lastDataBlocks().at(1), timeoutMs);
        QCOMPARE(blockPlugin()->lastDataBlocks().at(1)->values().first(), -2.0);
        // The new run makes new channel objects rather than reusing the kept ones.
        QVERIFY(blockPlugin()->lastDataBlocks().at(1)->channel() != kept->channel());
        // Time starts again at 0 in the new run, plus the channel's 1/2000 s offset.
        QCOMPARE(blockPlugin()->lastDataBlocks().at(1)->startx(), 0.0 + 1.0 / 2000);
        QTRY_COMPARE_WITH_TIMEOUT(panelTable()->item(1, ChannelSignalParamPanel::column_par_first)->text(),
                                  QString("-2.000000"), timeoutMs);
        action("actionStop")->trigger();
        // Neither run raised any box.
        QCOMPARE(m_answerer->count(), 0);
    }
};

QTEST_MAIN(TestDataPathRun)
#include "tst_DataPathRun.moc"
