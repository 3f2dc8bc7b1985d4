#include <QtTest>
#include <atomic>
#include <functional>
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
#include "LogSpy.h"

#include "m730sim.h"

using E2eRig::App;
using namespace KvMeasStudio;

namespace {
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
                        ++sent;
                    },
                    Qt::DirectConnection);
    }
    void blockProcess(QSharedPointer<DataBlock> block) override
    {
        const int behind = sent.load() - ++processed;
        int peak = peakBehind.load();
        while (behind > peak && !peakBehind.compare_exchange_weak(peak, behind)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(processMs));
        starts.append(qint64(std::llround((block->startx() - block->channel()->timeShift()) / block->dt())));
        lens.append(block->values().size());
    }
    void blockShowResult(QSharedPointer<DataBlock> block) override
    {
        const int behind = processed.load() - ++shown;
        peakUnshown = qMax(peakUnshown, behind);
        shownLens.append(block->values().size());
        // However fast this build processes, the display falls behind: the
        // first block is held until the processing thread had to drop.
        for (int i = 0; shown == 1 && holdFirstUntil && i < 6000 && !holdFirstUntil(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(showMs));
    }

    int processMs = 5;
    int showMs = 0;
    std::function<bool()> holdFirstUntil;
    int shown = 0;
    int peakUnshown = 0;
    QVector<int> shownLens;
    std::atomic<quint64> samples{0};
    std::atomic<int> sent{0};
    std::atomic<int> processed{0};
    std::atomic<int> peakBehind{0};
    QVector<qint64> starts; // processing thread only until the run ends
    QVector<int> lens;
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
        App app;
        QCOMPARE(app.ticked().size(), 1);
        m730sim_adc_replay(E2eRig::moduleId("N7300601"), 20000);
        // Every sample in a block: blocks of one chunk, back to back.
        App::setBlockTime(100, 100);
        auto *slow = new SlowPlugin(app.window());
        Environment::instance()->addPlugin(slow);

        app.start();
        QVERIFY(app.running());
        QTRY_VERIFY_WITH_TIMEOUT(slow->processed.load() >= 60, 60000);
        app.stop();
        QVERIFY(!app.running());
        QCOMPARE(answerer.count(), 0);

        QVERIFY2(slow->peakBehind.load() <= AdcBlockReceiver::max_chunks_in_flight + 1,
                 qPrintable(QString::number(slow->peakBehind.load())));
        // Every chunk sent was cut and processed, at Stop too.
        QCOMPARE(slow->processed.load(), slow->sent.load());
        for (int i = 0; i < slow->starts.size(); ++i) {
            QCOMPARE(slow->lens.at(i), 200000);
            QCOMPARE(slow->starts.at(i), qint64(i) * 200000);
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
        slow->showMs = 50;
        const QString droppingText("Data blocks are dropped: their display cannot keep up with the data");
        slow->holdFirstUntil = [&log, droppingText] { return log.contains(KvMeas::LogLevel::Warning, droppingText); };
        Environment::instance()->addPlugin(slow);

        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(slow->shown >= 20, 60000);
        app.stop();
        // Lists already on their way are still shown after Stop.
        QTRY_COMPARE_WITH_TIMEOUT(slow->shown, slow->processed.load(), 30000);

        const quint64 dropped = App::blockPlugin()->droppedBlocks();
        QVERIFY(dropped > 0);
        // One block per chunk here: what was cut was either processed or
        // dropped, and at most the bound was ever waiting for the display.
        QCOMPARE(quint64(slow->processed.load()) + dropped, slow->samples.load() / 200000);
        QVERIFY2(slow->peakUnshown <= AdcBlockReceiver::max_lists_in_flight,
                 qPrintable(QString::number(slow->peakUnshown)));
        for (int len : slow->shownLens)
            QCOMPARE(len, 200000);
        QVERIFY(log.contains(KvMeas::LogLevel::Warning, droppingText));
        QVERIFY(log.contains(KvMeas::LogLevel::Warning,
                             QString("%1 data blocks were dropped during the run: their display could not keep up")
                                 .arg(dropped)));
        QCOMPARE(answerer.count(), 0);
    }
};

QTEST_MAIN(TestFlowControl)
#include "tst_FlowControl.moc"
