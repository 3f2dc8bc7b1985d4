/*
 * Exercises the output-sync generation of a FakeOutDevice, which records every device call as text
 * so each test can compare the exact sequence. Covered here are the prepare/start/stop state
 * machine in cycle and stream RAM modes, how failures leave the state, preset writes before
 * generation, and the forwarding of mode signals to the status tracker. The namespace helpers
 * configure channels through the device's config in one call and filter the recorded calls by
 * prefix. Tests reset the record with clearRecord between phases so each comparison sees only the
 * calls made after it.
 */
#include <QSignalSpy>
#include <QtTest>

#include "FakeOutDevice.h"
#include "StdErrors.h"
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DevOutSyncStatusTracker.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "ifaces/out/SyncModes/DevOutSyncModeImpl.h"

using namespace KvMeas;
typedef DevOutSyncConfig::DacPreset DacPreset;
typedef DevOutSyncConfig::DigPreset DigPreset;

namespace {

// Enables channel ch, hands sig to a shared pointer that takes ownership of the raw pointer, and
// sets the preset. The default TypeDontChange preset means a channel added without a preset type
// writes nothing before generation.
void addDac(FakeOutDevice &dev, int ch, DacSignal *sig, DacPreset::Type presetType = DacPreset::TypeDontChange,
            double presetValue = 0)
{
    dev.cfg()->outSyncDacChEnable(ch, true);
    dev.outSyncDacSetGenSignal(ch, QSharedPointer<DacSignal>(sig));
    DacPreset preset;
    preset.type = presetType;
    preset.value = presetValue;
    dev.cfg()->outSyncDacSetPreset(ch, preset);
}

// Every digital line gets the same DigSignalPulse(100, 0.5), so digital tests differ only in the
// line number and its preset.
void addDig(FakeOutDevice &dev, int line, DigPreset::Type presetType, quint32 presetValue = 0)
{
    dev.cfg()->outSyncDigChEnable(line, true);
    dev.outSyncDigSetGenSignal(line, QSharedPointer<DigSignal>(new DigSignalPulse(100, 0.5)));
    DigPreset preset;
    preset.type = presetType;
    preset.value = presetValue;
    dev.cfg()->outSyncDigSetPreset(line, preset);
}

// Keeps the recorded calls in their original order, dropping any that lack the prefix. This lets a
// test check one family of calls, such as "cycle" or "async", while ignoring the others.
QStringList callsStartingWith(const FakeOutDevice &dev, const QString &prefix)
{
    QStringList res;
    for (const QString &call : dev.calls()) {
        if (call.startsWith(prefix))
            res.append(call);
    }
    return res;
}

} // namespace

class TestDevOutSync : public QObject {
    Q_OBJECT
private slots:
    void enabledChannelsNeedSignals()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type);
        dev.cfg()->outSyncDacChEnable(0, true);
        QVERIFY(!dev.outSyncHasEnabledChannels());
        dev.outSyncDigSetGenSignal(5, QSharedPointer<DigSignal>(new DigSignalPulse(10, 0.5)));
        QVERIFY(!dev.outSyncHasEnabledChannels());
        dev.cfg()->outSyncDigChEnable(5, true);
        QVERIFY(dev.outSyncHasEnabledChannels());
        QVERIFY(dev.outSyncDigGenSignal(5));

        // Without signals prepare succeeds without asking any mode.
        dev.cfg()->outSyncDigChEnable(5, false);
        // No channel qualifies now, so prepare, start and stop all succeed without recording any
        // call, as the empty list below confirms.
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QVERIFY(dev.calls().isEmpty());
    }

    // Walks the generation through prepared, running, stop-requested and stopped in cycle mode,
    // and checks which calls are refused while running.
    void stateMachine()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type);
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        addDac(dev, 0, new DacSignalSin(1, 0, 100, 0, true));

        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QVERIFY(!dev.outSyncGenRunning());
        // Preparing again before a start reloads the data, which shows up as two
        // cycleLoadStart/cycleLoadFinish pairs in the list below.
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QVERIFY(dev.outSyncGenRunning());
        // While running, both prepare and start return OutGenRunning and reach no mode call.
        QCOMPARE(dev.outSyncGenPrepare(), StdErrors::OutGenRunning());
        QCOMPARE(dev.outSyncGenStart(), StdErrors::OutGenRunning());
        // The request is passed to the mode with its time-out of 1234 but leaves the generation
        // running. Only outSyncGenStop clears the running state.
        QVERIFY(dev.outSyncGenStopRequest(1234).isSuccess());
        QVERIFY(dev.outSyncGenRunning());
        QCOMPARE(dev.outSyncGenPrepare(), StdErrors::OutGenRunning());
        QCOMPARE(dev.outSyncGenStart(), StdErrors::OutGenRunning());
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QVERIFY(!dev.outSyncGenRunning());
        QCOMPARE(callsStartingWith(dev, "cycle"),
                 (QStringList{"cycleLoadStart 1 10", "cycleLoadFinish", "cycleLoadStart 1 10", "cycleLoadFinish",
                              "cycleStart", "cycleStopRequest 1234", "cycleStop"}));

        // Start from the stopped state prepares first; stop while running
        // requests the stop with the default time-out.
        dev.clearRecord();
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QCOMPARE(callsStartingWith(dev, "cycle"),
                 (QStringList{"cycleLoadStart 1 10", "cycleLoadFinish", "cycleStart", "cycleStopRequest 30000",
                              "cycleStop"}));
    }

    // Generation prepared and never started: the stop undoes the preparation
    // on the device and lets the mode go.
    void stopAfterPrepareStopsTheMode_data()
    {
        // Each row gives the RAM mode as an int, whether a stop request precedes the stop, and the
        // exact calls expected from the stop.
        QTest::addColumn<int>("ramMode");
        QTest::addColumn<bool>("request");
        QTest::addColumn<QStringList>("calls");
        const int cycle = DevOutSyncConfig::OutSyncRamModeCycle;
        const int stream = DevOutSyncConfig::OutSyncRamModeStream;
        // In cycle mode a stop request before the stop adds no recorded call. In stream mode
        // streamStop is recorded with 30000 even after a request with 1234.
        QTest::newRow("cycle") << cycle << false << QStringList{"cycleStop"};
        QTest::newRow("cycle, stop requested") << cycle << true << QStringList{"cycleStop"};
        QTest::newRow("stream") << stream << false << QStringList{"streamStop 30000"};
        QTest::newRow("stream, stop requested") << stream << true << QStringList{"streamStop 30000"};
    }

    void stopAfterPrepareStopsTheMode()
    {
        QFETCH(int, ramMode);
        QFETCH(bool, request);
        QFETCH(QStringList, calls);
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type);
        dev.cfg()->outSyncSetRamMode(static_cast<DevOutSyncConfig::OutSyncRamMode>(ramMode));
        addDac(dev, 0, new DacSignalConst(1));
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        dev.clearRecord();
        if (request)
            QVERIFY(dev.outSyncGenStopRequest(1234).isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QVERIFY(!dev.outSyncGenRunning());
        QCOMPARE(dev.calls(), calls);

        // Every mode the fake created emits an underflow here. None may reach the tracker, because
        // the stop has disconnected them.
        QSignalSpy underflows(dev.outSyncStatusTracker(), &DevOutSyncStatusTracker::underflowOccured);
        for (DevOutSyncModeImpl *mode : dev.modes)
            emit mode->underflowOccured();
        QCOMPARE(underflows.count(), 0);

        // Stopped once: a second stop has nothing left to undo.
        dev.clearRecord();
        QVERIFY(dev.outSyncGenStop().isSuccess());
        QVERIFY(dev.calls().isEmpty());
        // After this stop, a full prepare, start and stop cycle still works.
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());
    }

    void failuresKeepTheState()
    {
        FakeOutTypeInfo type;
        // A StreamOnly device is asked for cycle mode. Both prepare and start fail with
        // UnsupOutSyncRamMode, so start cannot bypass the failing prepare, and nothing runs.
        FakeOutDevice dev(&type, FakeOutDevice::StreamOnly);
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        addDac(dev, 1, new DacSignalConst(1));
        QCOMPARE(dev.outSyncGenPrepare(), StdErrors::UnsupOutSyncRamMode());
        QCOMPARE(dev.outSyncGenStart(), StdErrors::UnsupOutSyncRamMode());
        QVERIFY(!dev.outSyncGenRunning());

        FakeOutDevice cycleDev(&type, FakeOutDevice::CycleOnly);
        cycleDev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        addDac(cycleDev, 0, new DacSignalConst(1));
        const Error err(-5, "start failed", Error::ERRTYPE_USER);
        // The error is injected only into cycleStart, so the load succeeds and the start fails.
        cycleDev.setErrorFor("cycleStart", err);
        QCOMPARE(cycleDev.outSyncGenStart(), err);
        QVERIFY(!cycleDev.outSyncGenRunning());
        // Still prepared: the next start does not load again.
        cycleDev.setErrorFor("cycleStart", Error::Success());
        cycleDev.clearRecord();
        QVERIFY(cycleDev.outSyncGenStart().isSuccess());
        QCOMPARE(cycleDev.calls(), QStringList{"cycleStart"});

        // A failed stop keeps the device counted as running.
        cycleDev.setErrorFor("cycleStop", err);
        // The stop error is passed through unchanged. Until a stop succeeds, prepare is still
        // refused as running.
        QCOMPARE(cycleDev.outSyncGenStop(), err);
        QVERIFY(cycleDev.outSyncGenRunning());
        QCOMPARE(cycleDev.outSyncGenPrepare(), StdErrors::OutGenRunning());
        cycleDev.setErrorFor("cycleStop", Error::Success());
        QVERIFY(cycleDev.outSyncGenStop().isSuccess());
        QVERIFY(!cycleDev.outSyncGenRunning());
    }

    void zeroFrequencySineRefused_data()
    {
        QTest::addColumn<int>("ramMode");
        QTest::newRow("cycle") << int(DevOutSyncConfig::OutSyncRamModeCycle);
        QTest::newRow("stream") << int(DevOutSyncConfig::OutSyncRamModeStream);
    }

    // Channel 1 carries a sine with frequency 0 while channel 0 is valid. Prepare must fail with
    // OutSignalInvalidParams and a non-empty message before any mode or device call, in both RAM
    // modes.
    void zeroFrequencySineRefused()
    {
        QFETCH(int, ramMode);
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type);
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamMode(ramMode));
        addDac(dev, 0, new DacSignalConst(1));
        addDac(dev, 1, new DacSignalSin(1, 0, 0, 0, true));
        const Error err = dev.outSyncGenPrepare();
        QCOMPARE(err, StdErrors::OutSignalInvalidParams());
        QVERIFY(!err.msg().isEmpty());
        QVERIFY(dev.calls().isEmpty());
    }

    // Uses three DACs and no digital lines. The sine (amplitude 2, offset 1, phase 0) has first
    // point 2·sin(0)+1 = 1, giving "asyncDac 0 1". Channel 1 is DontChange, so its value 9 is
    // never written. Channel 2 writes its special value -1.5 rather than its signal's 4.
    void dacPresets()
    {
        FakeOutTypeInfo type(3, 0);
        FakeOutDevice dev(&type);
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        addDac(dev, 0, new DacSignalSin(2, 1, 100, 0, true), DacPreset::TypeFirstPoint);
        addDac(dev, 1, new DacSignalConst(4), DacPreset::TypeDontChange, 9);
        addDac(dev, 2, new DacSignalConst(4), DacPreset::TypeSpecValue, -1.5);
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QCOMPARE(callsStartingWith(dev, "async"), (QStringList{"asyncDac 0 1", "asyncDac 2 -1.5"}));
        // The signals restart after the preset point: the cycle starts at 1 too.
        QCOMPARE(dev.blocks().value(0).dac.value(0), 1.0);

        // With presetSupport cleared in the type info, the same prepare writes no preset.
        type.presetSupport = false;
        dev.clearRecord();
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QVERIFY(callsStartingWith(dev, "async").isEmpty());
    }

    // All digital presets go out in a single asyncDig call. The second argument is the complement
    // of 0x49, which covers bits 0, 3 and 6, one bit per written line, shown in hex.
    void digitalPresetsWriteOnlyTheirLines()
    {
        FakeOutTypeInfo type(0, 16);
        FakeOutDevice dev(&type);
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        addDig(dev, 0, DigPreset::TypeSpecValue, 1);
        addDig(dev, 3, DigPreset::TypeSpecValue, 0);
        addDig(dev, 5, DigPreset::TypeDontChange, 1);
        addDig(dev, 6, DigPreset::TypeFirstPoint);
        addDig(dev, 7, DigPreset::Type(5), 1);
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        // Lines 0, 3 and 6 written: values 0 and 6 high (a pulse starts high).
        QCOMPARE(callsStartingWith(dev, "async"),
                 QStringList{QStringLiteral("asyncDig 0x41 0x%1").arg(~0x49u, 0, 16)});
    }

    // The first DAC write fails, and prepare returns that error at once. The second DAC write and
    // the digital write are never attempted, and nothing runs.
    void presetFailureIsKept()
    {
        FakeOutTypeInfo type(2, 16);
        FakeOutDevice dev(&type);
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        addDac(dev, 0, new DacSignalConst(1), DacPreset::TypeFirstPoint);
        addDac(dev, 1, new DacSignalConst(2), DacPreset::TypeFirstPoint);
        addDig(dev, 2, DigPreset::TypeSpecValue, 1);
        const Error err(-3, "dac write failed", Error::ERRTYPE_USER);
        dev.setErrorFor("asyncDac", err);
        QCOMPARE(dev.outSyncGenPrepare(), err);
        QCOMPARE(dev.calls(), QStringList{"asyncDac 0 1"});
        QVERIFY(!dev.outSyncGenRunning());
    }

    // Preparing twice must not connect the mode twice, so one underflow yields exactly one tracker
    // signal. An errorOccured carrying Error::Success is dropped, and the real error arrives with
    // its value intact.
    void modeSignalsReachTrackerOnce()
    {
        FakeOutTypeInfo type;
        FakeOutDevice dev(&type, FakeOutDevice::CycleOnly);
        dev.cfg()->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeCycle);
        addDac(dev, 0, new DacSignalConst(1));
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        QVERIFY(dev.outSyncGenPrepare().isSuccess());

        DevOutSyncStatusTracker *tracker = dev.outSyncStatusTracker();
        QSignalSpy underflows(tracker, &DevOutSyncStatusTracker::underflowOccured);
        QSignalSpy errors(tracker, &DevOutSyncStatusTracker::errorOccured);
        const Error err(-4, "lost", Error::ERRTYPE_USER);
        emit dev.modes.at(0)->underflowOccured();
        emit dev.modes.at(0)->errorOccured(err);
        emit dev.modes.at(0)->errorOccured(Error::Success());
        QCOMPARE(underflows.count(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<Error>(), err);

        // After the stop the mode is disconnected.
        QVERIFY(dev.outSyncGenStart().isSuccess());
        QVERIFY(dev.outSyncGenStop().isSuccess());
        emit dev.modes.at(0)->underflowOccured();
        QCOMPARE(underflows.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDevOutSync)
#include "tst_DevOutSync.moc"
