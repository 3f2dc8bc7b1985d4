/*
 * Drives the stream output mode through FakeOutDevice, which records each device call as a string,
 * keeps every sent block and returns results queued by the test. setupStream puts a ramp and a
 * constant on two channels. Tests then call outSyncGenPrepare, outSyncGenStart,
 * outSyncGenStopRequest and outSyncGenStop in that order. A background thread sends the blocks, so
 * checks on sends wait with QTRY and a bounded timeout. The tests cover how signal frequencies are
 * fitted, block sizes, resending after busy results, and errors and underflows reported through
 * the status tracker and the mode.
 */
#include <QSignalSpy>
#include <QtTest>

#include "FakeOutDevice.h"
#include "StdErrors.h"
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DevOutSyncStatusTracker.h"
#include "ifaces/out/OutRamSignalGenerator.h"
#include "ifaces/out/SyncModes/DevOutSyncModeImplStream.h"
#include "ifaces/out/SyncModes/DevOutSyncStreamThread.h"

using namespace KvMeas;

namespace {

// Upper bound for waits on the stream thread; QTRY returns as soon as its condition holds.
const int waitMs = 60000;

// Enables the channel, hands it the signal (the shared pointer takes ownership) and sets a preset
// that leaves the output unchanged.
void addDac(FakeOutDevice &dev, int ch, DacSignal *sig)
{
    dev.cfg()->outSyncDacChEnable(ch, true);
    dev.outSyncDacSetGenSignal(ch, QSharedPointer<DacSignal>(sig));
    DevOutSyncConfig::DacPreset preset;
    preset.type = DevOutSyncConfig::DacPreset::TypeDontChange;
    dev.cfg()->outSyncDacSetPreset(ch, preset);
}

// A device in stream mode with a 10-point ramp on channel 0 and a constant on channel 1.
void setupStream(FakeOutDevice &dev, double genFreq)
{
    dev.cfg()->genFreq = genFreq;
    dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeStream);
    // The ramp runs at genFreq / 10, so each period is 10 points with values 0 to 9 in steps of 1;
    // channel 1 always outputs -1.
    addDac(dev, 0, new DacSignalRamp(0, 9, genFreq / 10));
    addDac(dev, 1, new DacSignalConst(-1));
}

} // namespace

// Lets a QSharedPointer<DacSignal> be a column type in the realFrequencies table.
Q_DECLARE_METATYPE(QSharedPointer<KvMeas::DacSignal>)

class TestStreamMode : public QObject {
    Q_OBJECT
private slots:
    void realFrequencies_data()
    {
        QTest::addColumn<QSharedPointer<DacSignal>>("signal");
        QTest::addColumn<double>("realFreq");
        auto sig = [](DacSignal *s) { return QSharedPointer<DacSignal>(s); };
        // At a 1 MHz generation frequency, a strict signal gets a whole number of points: 1e6 /
        // 300e3 = 3.33 gives 3 points (333333 Hz), 800e3 would give 1 point and is raised to the
        // 2-point minimum (500 kHz), and 1234.5 Hz gives 810.04, so 810 points.
        QTest::newRow("strict ramp 300 kHz: 3 points") << sig(new DacSignalRamp(0, 1, 300e3)) << 1e6 / 3;
        QTest::newRow("strict ramp 800 kHz: raised to 2 points") << sig(new DacSignalRamp(0, 1, 800e3)) << 500e3;
        QTest::newRow("strict sine 1234.5 Hz: 810 points")
                << sig(new DacSignalSin(1, 0, 1234.5, 0, true)) << 1e6 / 810;
        // Non-strict signals keep their requested frequency, even one above the 500 kHz that two
        // points allow.
        QTest::newRow("non-strict sine keeps its frequency")
                << sig(new DacSignalSin(1, 0, 1234.5, 0, false)) << 1234.5;
        QTest::newRow("non-strict sine above the limit keeps it too")
                << sig(new DacSignalSin(1, 0, 700e3, 0, false)) << 700e3;
    }

    void realFrequencies()
    {
        QFETCH(QSharedPointer<DacSignal>, signal);
        QFETCH(double, realFreq);
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        dev.cfg()->genFreq = 1e6;
        DevOutSyncModeImplStream mode(&dev, &dev);
        QSharedPointer<OutRamSignalGenerator> gen(new OutRamSignalGenerator({signal}, {0}, {}, {}));
        // Setting the signal fits it to the device: its generation frequency becomes genFreq and
        // its real frequency is the fitted value checked next.
        QVERIFY(mode.outSyncModeImplSigSet(gen).isSuccess());
        QCOMPARE(signal->signalRealFreq(), realFreq);
        QCOMPARE(signal->signalGenFreq(), 1e6);
        QVERIFY(signal->signalFreq() != 0);
        // After the set, an update is refused with OutGenRunning, and the stop wait that follows
        // must still succeed.
        QCOMPARE(mode.outSyncModeImplSigUpdate(), StdErrors::OutGenRunning());
        QVERIFY(mode.outSyncModeImplStopWait().isSuccess());
    }

    void refusesOutputFrequencyBelowOneHertz()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        // At a genFreq of 0.5, prepare fails with OutGenFreqInvalid before any device call.
        // blockPoints takes the whole part of the frequency with a minimum of 1, so 0.5 gives 1
        // and 1500.7 gives 1500.
        setupStream(dev, 0.5);
        QCOMPARE(dev.outSyncGenPrepare(), StdErrors::OutGenFreqInvalid());
        QVERIFY(dev.calls().isEmpty());
        QCOMPARE(DevOutSyncStreamThread::blockPoints(0.5), quint64(1));
        QCOMPARE(DevOutSyncStreamThread::blockPoints(1500.7), quint64(1500));
    }

    void preloadAndBlocks()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        setupStream(dev, 1500.7);
        // 40 preload points across 2 channels make the first send 80 values; each later block of
        // 1500 points makes 3000.
        dev.preloadPoints = 40;
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        // The thread fills the stream ahead from the preparation on, each
        // send waiting a bounded time for room.
        QTRY_VERIFY_WITH_TIMEOUT(dev.sendCount() >= 2, waitMs);
        QCOMPARE(dev.calls().mid(0, 3), (QStringList{"streamInit", "send 80 0 0 0", "send 3000 0 0 200"}));

        // Blocks follow the frequency the signals were fitted to.
        dev.cfg()->genFreq = 10;
        QVERIFY(dev.outSyncGenStart().isSuccess());
        const int started = dev.sendCount();
        QTRY_VERIFY_WITH_TIMEOUT(dev.sendCount() >= started + 3, waitMs);
        // The stop timeout given here is the one that reaches streamStop, exactly once, as the
        // last call.
        QVERIFY(dev.outSyncGenStopRequest(4321).isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());

        const QStringList calls = dev.calls();
        QCOMPARE(calls.count("streamStart"), 1);
        // Skips streamInit and the preload send; every later send must be a full block.
        for (const QString &call : calls.mid(2)) {
            if (call.startsWith("send"))
                QCOMPARE(call, QString("send 3000 0 0 200"));
        }
        QCOMPARE(calls.last(), QString("streamStop 4321"));
        QCOMPARE(calls.count("streamStop 4321"), 1);

        // The ramp continues across blocks without a seam.
        QVector<double> all;
        // The sent values interleave the channels, so even indexes hold the ramp and odd indexes
        // hold the constant.
        for (const auto &block : dev.blocks())
            all += block.dac;
        for (int p = 0; p < all.size() / 2; ++p) {
            QCOMPARE(all.at(2 * p), double(p % 10));
            QCOMPARE(all.at(2 * p + 1), -1.0);
        }
    }

    void busyBlockIsSentAgain()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        setupStream(dev, 100);
        // 7 preload points are followed by 100-point blocks (genFreq 100); the first two sends
        // succeed and the next three are answered busy.
        dev.preloadPoints = 7;
        const Error busy = StdErrors::SendBusy();
        dev.queueSendResults({Error::Success(), Error::Success(), busy, busy, busy});
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(dev.sendCount() >= 7, waitMs);
        dev.outSyncGenStopRequest(DevOutSync::defaultStopTout);
        QVERIFY(dev.outSyncGenStop().isSuccess());

        // Sends 3 to 6 carry the same second block; the next one continues.
        const QList<FakeOutDevice::Block> blocks = dev.blocks();
        for (int i = 3; i <= 5; ++i)
            QCOMPARE(blocks.at(i).dac, blocks.at(2).dac);
        // The busy block starts at point 7 + 100, which is ramp value 107 % 10 = 7; the block
        // after the retries starts at 207, so the ramp does not skip ahead while the block is
        // resent.
        QCOMPARE(blocks.at(2).dac.at(0), double((7 + 100) % 10));
        QCOMPARE(blocks.at(6).dac.at(0), double((7 + 200) % 10));
    }

    void stopDuringBusyRetries()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        setupStream(dev, 100);
        // From the third send on, the fake answers busy, so the thread keeps resending; the stop
        // request must still end it with its own timeout and report no error.
        dev.setBusyFrom(3);
        QSignalSpy errors(dev.outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured);
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(dev.sendCount() >= 6, waitMs);
        QVERIFY(dev.outSyncGenStopRequest(777).isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QCOMPARE(dev.calls().last(), QString("streamStop 777"));
        // Delivers queued signal emissions from the stream thread before the spy is counted.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
    }

    void sendErrorEndsTheStream()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        setupStream(dev, 100);
        const Error err(-9, "link lost", Error::ERRTYPE_USER);
        // The third send fails. The thread reports the error through the tracker, stops the stream
        // itself with a timeout of 30000, and makes no further sends. outSyncGenStop then returns
        // that same error, and the device still reports itself as running.
        dev.queueSendResults({Error::Success(), Error::Success(), err});
        QSignalSpy errors(dev.outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured);
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QVERIFY(errors.wait(waitMs));
        QCOMPARE(errors.at(0).at(0).value<Error>(), err);
        QCOMPARE(dev.calls().last(), QString("streamStop 30000"));
        QCOMPARE(dev.sendCount(), 3);

        dev.outSyncGenStopRequest(DevOutSync::defaultStopTout);
        QCOMPARE(dev.outSyncGenStop(), err);
        QVERIFY(dev.outSyncGenRunning());
    }

    void stopErrorAfterCleanLoop()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        setupStream(dev, 100);
        const Error err(-6, "stop failed", Error::ERRTYPE_USER);
        // The stream loop succeeds but streamStop fails; outSyncGenStop returns the error, and the
        // mode's own errorOccured arrives later, so it is watched on dev.modes.at(0).
        dev.setErrorFor("streamStop", err);
        QSignalSpy errors(dev.modes.at(0), &DevOutSyncModeImpl::errorOccured);
        QVERIFY(dev.outSyncGenStart().isSuccess());
        dev.outSyncGenStopRequest(DevOutSync::defaultStopTout);
        QCOMPARE(dev.outSyncGenStop(), err);
        // The report arrives after the stop; the device has let go of the mode by then.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, waitMs);
        QCOMPARE(errors.at(0).at(0).value<Error>(), err);
    }

    void underflowIsRelayed()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        setupStream(dev, 100);
        QSignalSpy underflows(dev.outSyncStatusTracker(), &DevOutSyncStatusTracker::underflowOccured);
        QVERIFY(dev.outSyncGenStart().isSuccess());
        // An underflow raised while running must reach the tracker exactly once, counted after
        // pending events are processed.
        dev.setUnderflow(true);
        QVERIFY(underflows.wait(waitMs));
        dev.outSyncGenStopRequest(DevOutSync::defaultStopTout);
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QCoreApplication::processEvents();
        QCOMPARE(underflows.count(), 1);
    }

    void prepareAndStartFailures()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        setupStream(dev, 100);
        const Error err(-8, "no stream", Error::ERRTYPE_USER);
        // A failing streamInit is returned by prepare and no further device call is made.
        dev.setErrorFor("streamInit", err);
        QCOMPARE(dev.outSyncGenPrepare(), err);
        QCOMPARE(dev.calls(), QStringList{"streamInit"});

        dev.setErrorFor("streamInit", Error::Success());
        dev.setErrorFor("streamStart", err);
        dev.clearRecord();
        QCOMPARE(dev.outSyncGenStart(), err);
        // The thread that filled the stream ahead ends with the stop, and
        // stops the device's stream.
        QVERIFY(dev.outSyncGenStopRequest(DevOutSync::defaultStopTout).isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QCOMPARE(dev.calls().last(), QString("streamStop %1").arg(DevOutSync::defaultStopTout));
        // Start tries streamStart once and does not retry after the failure.
        QCOMPARE(dev.calls().count("streamStart"), 1);
    }
};

QTEST_GUILESS_MAIN(TestStreamMode)
#include "tst_StreamMode.moc"
