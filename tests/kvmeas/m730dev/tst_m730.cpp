/*
 * Qt Test cases for the N730, R36 and P730 devices, run against the m730sim bench. Before each
 * test, init() reloads the bench and the log spy. A test then builds a device from the module
 * API's record list and drives it through open, configure, ADC reads, synchronous output and
 * asynchronous I/O. It checks the module calls the device made (read from the trace after a noted
 * index), the module state m730sim reports and the messages the log spy caught. Fault rules make
 * one chosen call fail or move only part of its data, so each error path is reached on purpose.
 * Timing-sensitive tests put the module on the manual clock.
 */
#include <QtTest>
#include <QTemporaryFile>
#include <memory>

#include "LogSpy.h"
#include "SimBench.h"
#include "StdErrors.h"
#include "ifaces/out/DacSignals/DacSignalConst.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "ifaces/out/OutRamSignalGenerator.h"
#include "m730.h"
#include "m730Config.h"
#include "m730Info.h"
#include "modules/N730/N730.h"
#include "modules/N730/N730TypeInfo.h"
#include "modules/P730/P730.h"
#include "modules/R36/R36.h"
#include "modules/R36/R36TypeInfo.h"

using namespace KvMeas;
using namespace M730DevTest;

namespace {

// Three modules. N1 has a DAC, a processor and an IP address, with fixed levels on ch1, ch2 and
// ch4; adcDataInVolts reads these back on channels 0, 1 and 3 as 1.25, 0.5 and -2.5. N2 answers
// the pull-up call as not implemented and, per openReadsModuleInfo, reports no custom output
// frequency. R1 is the R36 used for the relay test.
const char *bench = R"(
[N1]
model = N730
variant = DspEthDac
serial = N1
location = usb 1-1
ip = 10.0.0.5
ch1 = dc(1.25)
ch2 = dc(0.5)
ch4 = dc(-2.5)

[N2]
model = N730
variant = Usb
serial = N2
pullup_impl = false
out_divider = false

[R1]
model = R36
variant = UsbDac
serial = R1
)";

// The module API calls of a configuration, in their order.
const QStringList configFuncs = {
    "M730_SetMode", "M730_BfLoadFirmware", "M730_SetLChannel", "M730_SetLChannelCount", "M730_SetSyncMode",
    "M730_SetSyncStartMode", "M730_SetRefFreq", "M730_SetExtRefFreqValue", "M730_SetAdcFreq",
    "M730_SetAdcSyncStartValue", "M730_SetDigInPullup", "M730_SetOutFreq", "M730_Configure", "M730_AsyncOutDig"};

QString apiText(int code)
{
    // The library's own text for a code. Device errors are compared against it, either alone or
    // after a step name.
    return QString::fromUtf8(M730_GetErrorString(code));
}

int moduleId(const char *serial)
{
    // Index of the module with that serial. Every per-module m730sim call below takes it.
    return m730sim_module_find(serial);
}

// Puts a module on the manual clock: time passes on it only when the test
// moves the clock, so a stream whose ADC nobody reads runs until it is
// stopped, however long a busy machine starves the test.
bool manualClock(const char *serial = "N1")
{
    return m730sim_set_pacing(moduleId(serial), M730SIM_PACING_MANUAL) == 0;
}

m730sim_state simState(const char *serial)
{
    m730sim_state st;
    memset(&st, 0, sizeof st);
    // The state is zeroed first; the return value of m730sim_get_state is not checked.
    m730sim_get_state(moduleId(serial), &st);
    return st;
}

template <class Model>
std::unique_ptr<Model> makeDev(const char *listFunc, const char *serial)
{
    t_m730_devrec rec;
    // A missing serial gives null, which each test checks with QVERIFY.
    if (!findRecord(listFunc, QString::fromLatin1(serial), &rec))
        return nullptr;
    auto dev = std::make_unique<Model>(&rec);
    // findRecord leaves this one record to the caller, so it is freed once the device has been
    // built from it.
    M730_FreeDevRecordList(&rec, 1);
    return dev;
}

std::unique_ptr<N730> openN730(const char *serial = "N1")
{
    auto dev = makeDev<N730>("N730_UsbGetDevRecordsList", serial);
    // A device that fails to open is dropped, so callers see null both for a missing record and
    // for a failed open.
    if (dev && !dev->open().isSuccess())
        dev.reset();
    return dev;
}

std::unique_ptr<m730Config> cloneConfig(const m730 *dev)
{
    // clone() returns the base type, and the cast takes the device's current config to be an
    // m730Config. The copy is edited freely and reaches the module only through configure().
    return std::unique_ptr<m730Config>(static_cast<m730Config *>(dev->currentConfig()->clone()));
}

void setChannels(m730Config *cfg, const QList<int> &channels, const QList<int> &modes = QList<int>())
{
    // Every ADC channel is switched off first, so only the listed ones stay on. Modes pair with
    // channels by position and default to 0: channels {0, 1, 2} with no modes all get mode 0.
    for (int ch = 0; ch < DevAdcStdSeq32Config::adc_channels_cnt; ++ch)
        cfg->adcSetChEnabled(ch, false);
    for (int i = 0; i < channels.size(); ++i) {
        cfg->adcSetChEnabled(channels[i], true);
        cfg->adcSetChMode(channels[i], static_cast<DevAdcStdSeq32Config::AdcChMode>(modes.value(i, 0)));
    }
}

// Output of a sine on the given DAC channels and, optionally, a pulse on
// digital line 0, at a low output frequency.
void setOutput(m730Config *cfg, DevOutSyncConfig::OutSyncRamMode mode, QList<int> dacs, bool dig = false)
{
    cfg->outSyncClearSignals();
    cfg->outSyncSetRamMode(mode);
    // At 10000 Hz a 100 Hz signal spans 100 points per period, which cycleLoadWords sees as
    // size=100.
    cfg->setOutSyncGenFreq(10000);
    for (int ch : dacs) {
        // Channels beyond the module's DAC count are skipped, so a list like {0, 1} also works on
        // a one-DAC or no-DAC variant.
        if (ch >= cfg->outSyncDacChannelsCount())
            continue;
        cfg->outSyncDacChEnable(ch, true);
        cfg->outSyncDacSetSignal(ch, QSharedPointer<DacSignal>(new DacSignalSin(1.0, 0.0, 100.0, 0.0, false)));
    }
    if (dig) {
        cfg->outSyncDigChEnable(0, true);
        cfg->outSyncDigSetSignal(0, QSharedPointer<DigSignal>(new DigSignalPulse(100.0, 0.5)));
    }
}

// No output stream is left enabled on module N1: the next acquisition runs the ADC alone.
void acquisitionRunsAlone(m730 *dev)
{
    // Requires an open, configured device on N1. It checks that the preceding steps left no stream
    // enabled and that adcStart then enables only the ADC stream.
    QCOMPARE(simState("N1").enabled_streams, 0u);
    QVERIFY(dev->adcStart().isSuccess());
    QCOMPARE(simState("N1").enabled_streams, quint32(M730_STREAM_ADC));
    QVERIFY(dev->adcStop().isSuccess());
}

} // namespace

// Qt Test runs each private slot in declaration order, calling init() first. A slot with a _data
// companion runs once per row that companion adds.
class Tst_m730 : public QObject {
    Q_OBJECT

private slots:
    void init();

    void errorConversion();
    void identityBeforeOpen();
    void interfaceFromRecord_data();
    void interfaceFromRecord();
    void openReadsModuleInfo();
    void openFailureClosesHandle_data();
    void openFailureClosesHandle();

    void configureSequence_data();
    void configureSequence();
    void configureFailsAtEachStep_data();
    void configureFailsAtEachStep();
    void configureAdcFrequencies();
    void configureOutputFrequency();
    void configurePullupNotImplemented();
    void configureBlackfinFile();

    void streamDecisions_data();
    void streamDecisions();
    void streamStartFailures();
    void stopAfterPrepareReleasesOutput_data();
    void stopAfterPrepareReleasesOutput();
    void refusedCycleStopEndsTheStream_data();
    void refusedCycleStopEndsTheStream();
    void destroyedWhileStreaming();
    void outputStartedLateAfterTheAdcRunsOnFilledBuffer();

    void adcDataInVolts();
    void adcDataKeepsFrames();

    void sendTimeoutAndDacSplit();
    void sendPartialAndBusy();
    void sendDigitalOnly();
    void cycleLoadWords();
    void unsentWordsStayInTheirRun_data();
    void unsentWordsStayInTheirRun();

    void asyncDigitalOutputMask();
    void asyncDigitalInput();
    void r36Relay_data();
    void r36Relay();
    void modelLimits();

private:
    // Recreated in init(), so each test sees only its own log messages.
    std::unique_ptr<KvTest::LogSpy> m_log;
};

void Tst_m730::init()
{
    // Every test starts from the same three modules; a rejected bench fails the test at once.
    QVERIFY(resetBench(bench));
    m_log.reset(new KvTest::LogSpy);
}

void Tst_m730::errorConversion()
{
    // Code 0 is success even when a step name is given.
    QVERIFY(m730::error(0, "Setup sync mode").isSuccess());

    const Error bare = m730::error(-28);
    QCOMPARE(bare.errorCode(), -28);
    QCOMPARE(bare.type(), Error::ERRTYPE_DEVNATIVE_M730);
    // Without a step, the message is the library text alone; with one it becomes "step: text".
    QCOMPARE(bare.msg(), apiText(-28));

    const Error step = m730::error(-1, "Setup sync mode");
    QCOMPARE(step.msg(), "Setup sync mode: " + apiText(-1));
}

void Tst_m730::identityBeforeOpen()
{
    auto n = makeDev<N730>("N730_UsbGetDevRecordsList", "N1");
    auto r = makeDev<R36>("R36_UsbGetDevRecordsList", "R1");
    QVERIFY(n && r);
    QCOMPARE(n->name(), QString("N730"));
    // Before open, the modification name is the model's default. The serial stays empty until open
    // reads it (openReadsModuleInfo).
    QCOMPARE(n->modificationName(), N730TypeInfo::defaultInfo()->devceModificationName());
    QVERIFY(n->serial().isEmpty());
    QVERIFY(!n->isOpened());
    QCOMPARE(n->iface(), Device::InterfaceUSB);
    QCOMPARE(n->location(), QString("usb 1-1"));
    QCOMPARE(r->modificationName(), R36TypeInfo::defaultInfo()->devceModificationName());
    // Every interface is there, also on a variant without a DAC.
    QVERIFY(n->devAdc() && n->devOutSync() && n->devOutAsyncDac() && n->devOutAsyncDig() && n->devInAsyncDig());
}

void Tst_m730::interfaceFromRecord_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("iface");
    // Bytes 1 to 3 map to USB, Ethernet and PCI; 0 and any other value give InterfaceUnknown.
    QTest::newRow("none") << 0 << int(Device::InterfaceUnknown);
    QTest::newRow("usb") << 1 << int(Device::InterfaceUSB);
    QTest::newRow("ethernet") << 2 << int(Device::InterfaceEthernet);
    QTest::newRow("pci") << 3 << int(Device::InterfacePCI);
    QTest::newRow("other") << 7 << int(Device::InterfaceUnknown);
}

void Tst_m730::interfaceFromRecord()
{
    QFETCH(int, byte);
    QFETCH(int, iface);
    t_m730_devrec rec;
    memset(&rec, 0, sizeof rec);
    rec.iface = static_cast<uint8_t>(byte);
    // A location that fills its buffer and carries a control character.
    memset(rec.location, 'x', sizeof rec.location);
    // The buffer has no terminating zero. The device must read no further than the buffer's end
    // and must leave the control character out of the location it reports.
    rec.location[3] = '\n';
    N730 dev(&rec);
    QCOMPARE(int(dev.iface()), iface);
    QCOMPARE(dev.location(), QString(63, 'x'));
}

void Tst_m730::openReadsModuleInfo()
{
    auto dev = makeDev<N730>("N730_UsbGetDevRecordsList", "N2");
    QVERIFY(dev);
    const int from = traceCount();
    QVERIFY(dev->open().isSuccess());
    // Open makes exactly two module calls, in this order: the open by record, then the info query.
    QCOMPARE(traceFuncs(from), QStringList({"M730_OpenByDevRecord", "M730_GetDevInfo"}));
    QVERIFY(dev->isOpened());
    QCOMPARE(dev->serial(), QString("N2"));
    // The N2 is the variant with neither DAC nor processor.
    QCOMPARE(dev->modificationName(), N730TypeInfo::typeInfoUsb()->devceModificationName());
    // After open, the type info is built from what the module reported, so N2's missing DAC shows
    // as zero DAC channels.
    QVERIFY(dev->devTypeInfo()->isDynamicAllocated());
    QCOMPARE(dev->devTypeInfo()->out()->outDacChannelsCnt(), 0);
    QVERIFY(dev->devspecInfo()->mcuPresent());
    QVERIFY(!dev->supportCustomOutFreq());

    QVERIFY(dev->close().isSuccess());
    QVERIFY(!dev->isOpened());
    // Closing ends with M730_Close as the last traced call.
    QCOMPARE(trace().last().func, QString("M730_Close"));
}

void Tst_m730::openFailureClosesHandle_data()
{
    QTest::addColumn<QString>("func");
    QTest::newRow("open") << "M730_OpenByDevRecord";
    QTest::newRow("info") << "M730_GetDevInfo";
}

void Tst_m730::openFailureClosesHandle()
{
    QFETCH(QString, func);
    auto dev = makeDev<N730>("N730_UsbGetDevRecordsList", "N1");
    QVERIFY(dev);
    const QString modName = dev->modificationName();
    // Default count 1: only the first call of the named function fails, so the reopen below
    // succeeds.
    addFault(func.toLatin1().constData(), M730_ERR_IO);
    const int from = traceCount();
    const Error err = dev->open();
    QCOMPARE(err.errorCode(), int(M730_ERR_IO));
    QCOMPARE(err.msg(), apiText(M730_ERR_IO));
    QVERIFY(!dev->isOpened());
    // Whichever step fails, the handle is closed. Nothing read from the module is kept, and the
    // pre-open modification name stays.
    QCOMPARE(traceFuncs(from).last(), QString("M730_Close"));
    QVERIFY(dev->serial().isEmpty());
    QCOMPARE(dev->modificationName(), modName);
    // The module is not left half open: a second open works.
    QVERIFY(dev->open().isSuccess());
}

void Tst_m730::configureSequence_data()
{
    QTest::addColumn<bool>("blackfin");
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<bool>("dout");
    QTest::addColumn<QStringList>("lchArgs");

    // The expected arguments show each logical channel carrying its own channel's settings.
    // Logical channel i gets range i+1 and averaging 4*(i+1), as configureSequence sets them, e.g.
    // lch=1 is ch=6 with range=2 avg=8.
    QTest::newRow("fpga, three channels in three modes")
        << false << QList<int>{2, 6, 19} << QList<int>{0, 1, 2} << false
        << QStringList{"lch=0 ch=2 mode=0 range=1 avg=4", "lch=1 ch=6 mode=1 range=2 avg=8",
                       "lch=2 ch=19 mode=2 range=3 avg=12"};
    QTest::newRow("blackfin, three channels, digital outputs")
        << true << QList<int>{2, 6, 19} << QList<int>{2, 0, 0} << true
        << QStringList{"lch=0 ch=2 mode=2 range=1 avg=4", "lch=1 ch=6 mode=0 range=2 avg=8",
                       "lch=2 ch=19 mode=0 range=3 avg=12"};
    // No channel: the count step still runs, with cnt=0, and no M730_SetLChannel is made.
    QTest::newRow("no channel") << false << QList<int>{} << QList<int>{} << false << QStringList{};
}

void Tst_m730::configureSequence()
{
    QFETCH(bool, blackfin);
    QFETCH(QList<int>, channels);
    QFETCH(QList<int>, modes);
    QFETCH(bool, dout);
    QFETCH(QStringList, lchArgs);

    // A real file with content gives firmware loading something to read. Its name appears in the
    // BfLoadFirmware argument and in the log message.
    QTemporaryFile fw;
    QVERIFY(fw.open());
    fw.write("firmware image");
    fw.flush();

    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), channels, modes);
    // Each channel's own range and averaging, so that one channel's settings
    // sent for another shows.
    for (int i = 0; i < channels.size(); ++i) {
        cfg->adcSetChRangeNum(channels[i], i + 1);
        cfg->adcSetChAvg(channels[i], 4 * (i + 1));
    }
    cfg->setStartMode(M730_SYNC_DI_SYN1_RISE);
    // Expected back as freq=1500000 in M730_SetRefFreq, and the external value as freq=1e+06.
    cfg->setRefFreqInternal(M730_REF_FREQ_1500KHZ);
    cfg->setRefFreqExternal(1000000);
    cfg->setAdcSyncValue(5, 2, 1, 2.5);
    cfg->setBfEnalbed(blackfin);
    cfg->setBfFirmwareFilename(fw.fileName());
    cfg->setDoutAsyncEnabled(dout);
    // Expected as val=0xa5 mask=0x0, and only when digital outputs are enabled.
    cfg->setDoutAsyncValue(0x00A5);
    cfg->setPullups(0x3);

    // The configFuncs filter hides calls outside the configuration steps, so the list compared
    // below is exactly those steps.
    const int from = traceCount();
    const Error err = dev->configure(cfg.get());
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));

    QStringList expected;
    // Firmware loading takes the place of M730_SetMode; it does not follow it.
    expected << (blackfin ? "M730_BfLoadFirmware" : "M730_SetMode");
    for (int i = 0; i < channels.size(); ++i)
        expected << "M730_SetLChannel";
    expected << "M730_SetLChannelCount" << "M730_SetSyncMode" << "M730_SetSyncStartMode" << "M730_SetRefFreq"
             << "M730_SetExtRefFreqValue" << "M730_SetAdcFreq" << "M730_SetAdcSyncStartValue"
             << "M730_SetDigInPullup" << "M730_SetOutFreq" << "M730_Configure";
    if (dout)
        expected << "M730_AsyncOutDig";
    const QList<Call> calls = trace(from, configFuncs);
    QCOMPARE(traceFuncs(from, configFuncs), expected);

    QStringList gotLch;
    for (const Call &c : calls) {
        if (c.func == "M730_SetLChannel")
            gotLch << c.args;
        else if (c.func == "M730_SetLChannelCount")
            QCOMPARE(c.args, QString("cnt=%1").arg(channels.size()));
        else if (c.func == "M730_SetDigInPullup")
            QCOMPARE(c.args, QString("pullups=0x3"));
        else if (c.func == "M730_AsyncOutDig")
            QCOMPARE(c.args, QString("val=0xa5 mask=0x0"));
        else if (c.func == "M730_BfLoadFirmware")
            QCOMPARE(c.args, "file=" + fw.fileName());
        else if (c.func == "M730_SetSyncMode")
            QCOMPARE(c.args, QString("mode=0"));
        else if (c.func == "M730_SetSyncStartMode")
            QCOMPARE(c.args, QString("mode=%1").arg(M730_SYNC_DI_SYN1_RISE));
        else if (c.func == "M730_SetRefFreq")
            QCOMPARE(c.args, QString("freq=1500000"));
        else if (c.func == "M730_SetExtRefFreqValue")
            QCOMPARE(c.args, QString("freq=1e+06"));
        else if (c.func == "M730_SetAdcSyncStartValue")
            QCOMPARE(c.args, QString("ch=5 mode=2 range=1 value=2.5"));
    }
    QCOMPARE(gotLch, lchArgs);
    QCOMPARE(m_log->contains(LogLevel::Info, dev->devStr() + ": Blackfin firmware loaded from " + fw.fileName()),
             blackfin);
    if (dout)
        QCOMPARE(dev->doutAsyncCurValue(), 0x00A5u);
    // The module ends with as many logical channels as were listed, zero included.
    QCOMPARE(simState("N1").lch_cnt, unsigned(channels.size()));
}

void Tst_m730::configureFailsAtEachStep_data()
{
    QTest::addColumn<QString>("func");
    QTest::addColumn<unsigned>("after");
    QTest::addColumn<QString>("descr");

    // `after` counts the passing calls of the same function before the failing one: 1 makes the
    // second M730_SetLChannel fail. Descriptions number channels from one, so channel 2 is
    // "channel 3". Rows with an empty description expect the library text without a prefix.
    QTest::newRow("mode") << "M730_SetMode" << 0u << "Setup FPGA mode";
    QTest::newRow("first channel") << "M730_SetLChannel" << 0u << "Setup channel 3 parameters";
    QTest::newRow("second channel") << "M730_SetLChannel" << 1u << "Setup channel 7 parameters";
    QTest::newRow("count") << "M730_SetLChannelCount" << 0u << "Setup channels count";
    QTest::newRow("sync") << "M730_SetSyncMode" << 0u << "Setup sync mode";
    QTest::newRow("start") << "M730_SetSyncStartMode" << 0u << "Setup sync start mode";
    QTest::newRow("ref") << "M730_SetRefFreq" << 0u << "Setup reference frequency";
    QTest::newRow("ext ref") << "M730_SetExtRefFreqValue" << 0u << "Setup external reference frequency value";
    QTest::newRow("adc freq") << "M730_SetAdcFreq" << 0u << "Setup adc frequency";
    QTest::newRow("sync start value") << "M730_SetAdcSyncStartValue" << 0u << "";
    QTest::newRow("pullups") << "M730_SetDigInPullup" << 0u << "Setup pullup resistors";
    QTest::newRow("out freq") << "M730_SetOutFreq" << 0u << "Setup output frequency";
    QTest::newRow("configure") << "M730_Configure" << 0u << "";
    QTest::newRow("digital outputs") << "M730_AsyncOutDig" << 0u << "";
}

void Tst_m730::configureFailsAtEachStep()
{
    QFETCH(QString, func);
    QFETCH(unsigned, after);
    QFETCH(QString, descr);

    auto dev = openN730();
    QVERIFY(dev);
    // A first configure with the default config gives the known previous state that a failure
    // falls back to.
    QVERIFY(dev->configure().isSuccess());
    // Only the pointer is compared later: a failed configure must leave the same applied
    // configuration object in place.
    const m730Config *before = dev->devspecConfig();

    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {2, 6, 19});
    cfg->setDoutAsyncEnabled(true);
    // The rule fires once, so reapplying the previous configuration afterwards succeeds.
    addFault(func.toLatin1().constData(), M730_ERR_INVALID_PARAMETER, after, 1);

    const int from = traceCount();
    const Error err = dev->configure(cfg.get());
    QCOMPARE(err.errorCode(), int(M730_ERR_INVALID_PARAMETER));
    QCOMPARE(err.type(), Error::ERRTYPE_DEVNATIVE_M730);
    QCOMPARE(err.msg(), descr.isEmpty() ? apiText(M730_ERR_INVALID_PARAMETER)
                                        : descr + ": " + apiText(M730_ERR_INVALID_PARAMETER));
    QVERIFY(dev->devspecConfig() == before);

    // The failing call ends the attempt; the next call starts the previous
    // configuration again (one channel, no digital output word).
    const QList<Call> calls = trace(from, configFuncs);
    int failed = -1;
    // The first call with a nonzero result is the injected failure; everything after it is the
    // reapplication.
    for (int i = 0; i < calls.size() && failed < 0; ++i) {
        if (calls[i].result != 0)
            failed = i;
    }
    QVERIFY(failed >= 0);
    QCOMPARE(calls[failed].func, func);
    QVERIFY(failed + 1 < calls.size());
    // Reapplication starts over from the mode step, not from where the attempt failed, and runs
    // through to M730_Configure.
    QCOMPARE(calls[failed + 1].func, QString("M730_SetMode"));
    QStringList reapplied;
    for (int i = failed + 1; i < calls.size(); ++i)
        reapplied << calls[i].func;
    QCOMPARE(reapplied.count("M730_SetLChannel"), 1);
    QCOMPARE(reapplied.count("M730_AsyncOutDig"), 0);
    QCOMPARE(reapplied.last(), QString("M730_Configure"));
}

// The configured frequencies are the module's: a calculation it refuses ends
// the configuration before anything is sent, and what it set is kept.
void Tst_m730::configureAdcFrequencies()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0, 1, 2});
    // With the maximum per-channel rate switched off, both the ADC frequency and the frame
    // frequency are requested.
    cfg->adcSetUseMaxChFreq(false);
    // Neither request is a frequency the module can make.
    cfg->adcSetFreq(300000);
    cfg->adcSetChFreq(700);
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    const m730sim_state st = simState("N1");
    // The device keeps the module's adjusted values, not the requested ones.
    QVERIFY(st.adc_freq != 300000 && st.frame_freq != 700);
    QCOMPARE(dev->devspecConfig()->adcFreq(), st.adc_freq);
    QCOMPARE(dev->devspecConfig()->adcChFreq(), st.frame_freq);
    // Three channels per frame, so the frame rate must stay below a third of the ADC rate.
    QVERIFY(st.frame_freq < st.adc_freq / 3);
    const m730Config *applied = dev->devspecConfig();

    cfg->adcSetChFreq(2000);
    // M730_CalcAdcFreq is not in configFuncs, so an empty filtered trace shows that no
    // configuration step ran after the refusal.
    addFault("M730_CalcAdcFreq", M730_ERR_INVALID_PARAMETER);
    const int from = traceCount();
    const Error err = dev->configure(cfg.get());
    QCOMPARE(err.errorCode(), int(M730_ERR_INVALID_PARAMETER));
    QCOMPARE(err.msg(), "Calculate adc frequency: " + apiText(M730_ERR_INVALID_PARAMETER));
    QVERIFY(trace(from, configFuncs).isEmpty());
    QVERIFY(dev->devspecConfig() == applied);
    // The module's frame frequency is unchanged: nothing reached it.
    QCOMPARE(simState("N1").frame_freq, st.frame_freq);
    QVERIFY(m_log->contains(LogLevel::Error, dev->devStr() + ": Device configuration error"));

    // Re-applying the current configuration is refused the same way, and the
    // frequencies it holds stay the module's.
    addFault("M730_CalcAdcFreq", M730_ERR_INVALID_PARAMETER);
    // configure() without an argument reapplies the current configuration, which again goes
    // through the frequency calculation.
    QCOMPARE(dev->configure().errorCode(), int(M730_ERR_INVALID_PARAMETER));
    QVERIFY(trace(from, configFuncs).isEmpty());
    QCOMPARE(dev->devspecConfig()->adcFreq(), st.adc_freq);
    QCOMPARE(dev->devspecConfig()->adcChFreq(), st.frame_freq);
}

// The output frequency is the module's too: with a channel to generate, a
// refused calculation ends the configuration before anything is sent;
// without one it is only a warning.
void Tst_m730::configureOutputFrequency()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0});
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeCycle, {0});
    // 30000 Hz is not reachable, so the device takes the value the module settles on.
    cfg->setOutSyncGenFreq(30000);
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    const double reached = simState("N1").out_freq;
    QVERIFY(reached != 30000);
    QCOMPARE(dev->devspecConfig()->outSyncGenFreq(), reached);
    const m730Config *applied = dev->devspecConfig();

    cfg->setOutSyncGenFreq(29000);
    addFault("M730_CalcOutFreq", M730_ERR_INVALID_PARAMETER);
    const int from = traceCount();
    const Error err = dev->configure(cfg.get());
    QCOMPARE(err.errorCode(), int(M730_ERR_INVALID_PARAMETER));
    QCOMPARE(err.msg(), "Calculate output frequency: " + apiText(M730_ERR_INVALID_PARAMETER));
    QVERIFY(trace(from, configFuncs).isEmpty());
    QVERIFY(dev->devspecConfig() == applied);
    QCOMPARE(simState("N1").out_freq, reached);
    QVERIFY(m_log->contains(LogLevel::Error, dev->devStr() + ": Device configuration error"));
    // With a DAC channel to generate, the refusal is logged as an error and no warning is written.
    QVERIFY(m_log->matching(LogLevel::Warning, "Calculate output frequency").isEmpty());

    // Re-applying the current configuration (as Start does) is refused the
    // same way; the generation that follows keeps the frequency the module plays.
    addFault("M730_CalcOutFreq", M730_ERR_INVALID_PARAMETER);
    QCOMPARE(dev->configure().errorCode(), int(M730_ERR_INVALID_PARAMETER));
    QVERIFY(trace(from, configFuncs).isEmpty());
    QCOMPARE(dev->devspecConfig()->outSyncGenFreq(), reached);

    // Nothing to generate: the configuration goes on.
    cfg->outSyncDacChEnable(0, false);
    // The only DAC channel is now off, so the refusal only warns. M730_Configure is then reached
    // once since `from`, because the two refused attempts above never got there.
    addFault("M730_CalcOutFreq", M730_ERR_INVALID_PARAMETER);
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QCOMPARE(trace(from, {"M730_Configure"}).size(), 1);
    // The frequency kept is the one the module reports.
    QCOMPARE(dev->devspecConfig()->outSyncGenFreq(), simState("N1").out_freq);
    const auto warnings = m_log->matching(LogLevel::Warning, "Calculate output frequency");
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first()->error().errorCode(), int(M730_ERR_INVALID_PARAMETER));
}

void Tst_m730::configurePullupNotImplemented()
{
    auto dev = openN730("N2");
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    cfg->setPullups(0x1);
    const int from = traceCount();
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    // N2 answers the pull-up step with not-implemented, yet configure succeeds and keeps the
    // requested pull-ups in its configuration.
    QCOMPARE(trace(from, {"M730_SetDigInPullup"}).value(0).result, int(M730_ERR_NOT_IMPLEMENTED));
    QCOMPARE(dev->devspecConfig()->pullups(), 0x1u);
}

void Tst_m730::configureBlackfinFile()
{
    // No readable file: the configuration fails without asking the module.
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    cfg->setBfEnalbed(true);
    // An empty file name fails before the module is asked.
    cfg->setBfFirmwareFilename(QString());
    int from = traceCount();
    Error err = dev->configure(cfg.get());
    QVERIFY(!err.isSuccess());
    QVERIFY(err.msg().startsWith("Load blackfin firmware: "));
    QCOMPARE(trace(from, {"M730_BfLoadFirmware"}).size(), 0);
    // A directory is not a readable file either.
    cfg->setBfFirmwareFilename(QDir::tempPath());
    QVERIFY(!dev->configure(cfg.get()).isSuccess());

    // A variant without the processor runs in FPGA mode.
    auto plain = openN730("N2");
    QVERIFY(plain);
    auto plainCfg = cloneConfig(plain.get());
    plainCfg->setBfEnalbed(true);
    from = traceCount();
    // A processor requested on N2 yields M730_SetMode and no firmware load.
    QVERIFY(plain->configure(plainCfg.get()).isSuccess());
    QCOMPARE(traceFuncs(from, {"M730_SetMode", "M730_BfLoadFirmware"}), QStringList{"M730_SetMode"});
}

void Tst_m730::streamDecisions_data()
{
    QTest::addColumn<int>("ramMode");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("running");

    // P prepare output, A/a ADC start/stop, G/g generation start/stop;
    // running: the module stream after each step.
    const int cycle = DevOutSyncConfig::OutSyncRamModeCycle;
    const int stream = DevOutSyncConfig::OutSyncRamModeStream;
    // ADC and output share one module stream: whichever starts first starts it, and whichever
    // stops last stops it. For example, "PAGga" reads 0,1,1,1,0: prepare starts nothing, and the
    // stream runs until the second stop.
    QTest::newRow("adc alone") << cycle << "Aa" << "10";
    QTest::newRow("cycle alone") << cycle << "PGg" << "010";
    QTest::newRow("cycle, adc first, adc stops first") << cycle << "PAGag" << "01110";
    QTest::newRow("cycle, adc first, output stops first") << cycle << "PAGga" << "01110";
    QTest::newRow("cycle, output first, output stops first") << cycle << "PGAga" << "01110";
    QTest::newRow("cycle, output first, adc stops first") << cycle << "PGAag" << "01110";
    QTest::newRow("stream, adc first, adc stops first") << stream << "PAGag" << "01110";
    QTest::newRow("stream, output first, output stops first") << stream << "PGAga" << "01110";
}

void Tst_m730::streamDecisions()
{
    QFETCH(int, ramMode);
    QFETCH(QString, ops);
    QFETCH(QString, running);

    // On the manual clock the stream never ends by itself, so `running` reflects only the
    // operations.
    QVERIFY(manualClock());
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0});
    setOutput(cfg.get(), static_cast<DevOutSyncConfig::OutSyncRamMode>(ramMode), {0, 1});
    QVERIFY(dev->configure(cfg.get()).isSuccess());

    const int starts = calls("M730_StreamsStart");
    const int stops = calls("M730_StreamsStop");
    for (int i = 0; i < ops.size(); ++i) {
        Error err;
        switch (ops[i].toLatin1()) {
        case 'P': err = dev->outSyncGenPrepare(); break;
        case 'G': err = dev->outSyncGenStart(); break;
        case 'g':
            // A generation stop is a request that waits up to the default timeout, followed by the
            // stop itself.
            err = dev->outSyncGenStopRequest(DevOutSync::defaultStopTout);
            if (err.isSuccess())
                err = dev->outSyncGenStop();
            break;
        case 'A': err = dev->adcStart(); break;
        case 'a': err = dev->adcStop(); break;
        }
        QVERIFY2(err.isSuccess(), qPrintable(QString("%1: %2").arg(ops[i]).arg(err.msg())));
        // adcIsRunning follows the module stream, not just the ADC. After "PG" in the "cycle
        // alone" row it is true although the ADC was never started.
        QCOMPARE(simState("N1").running, running[i] == '1' ? 1 : 0);
        QCOMPARE(dev->adcIsRunning(), running[i] == '1');
    }
    // Exactly one start and one stop per row, whichever side goes first.
    QCOMPARE(calls("M730_StreamsStart") - starts, 1);
    QCOMPARE(calls("M730_StreamsStop") - stops, 1);

    // Generation put back the streams it enabled.
    acquisitionRunsAlone(dev.get());
}

void Tst_m730::streamStartFailures()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeCycle, {0});
    QVERIFY(dev->configure(cfg.get()).isSuccess());

    // A failed ADC start leaves the ADC stream disabled and the flag clear:
    // generation then starts the module stream itself.
    addFault("M730_StreamsStart", M730_ERR_IO);
    QCOMPARE(dev->adcStart().errorCode(), int(M730_ERR_IO));
    QCOMPARE(simState("N1").enabled_streams, 0u);
    QVERIFY(dev->outSyncGenPrepare().isSuccess());
    int starts = calls("M730_StreamsStart");
    QVERIFY(dev->outSyncGenStart().isSuccess());
    // Generation makes its own start call, because the failed ADC start left no stream running.
    QCOMPARE(calls("M730_StreamsStart") - starts, 1);
    QVERIFY(dev->outSyncGenStopRequest(1000).isSuccess());
    QVERIFY(dev->outSyncGenStop().isSuccess());
    QCOMPARE(simState("N1").running, 0);

    // A failed output start leaves neither the flag nor the output streams:
    // the ADC then starts the module stream for itself alone.
    QVERIFY(dev->outSyncGenPrepare().isSuccess());
    addFault("M730_StreamsStart", M730_ERR_IO);
    QCOMPARE(dev->outSyncGenStart().errorCode(), int(M730_ERR_IO));
    QCOMPARE(simState("N1").enabled_streams, 0u);
    starts = calls("M730_StreamsStart");
    // The ADC now starts the stream itself, with only the ADC stream enabled.
    QVERIFY(dev->adcStart().isSuccess());
    QCOMPARE(calls("M730_StreamsStart") - starts, 1);
    QCOMPARE(simState("N1").enabled_streams, quint32(M730_STREAM_ADC));
    const int stops = calls("M730_StreamsStop");
    QVERIFY(dev->adcStop().isSuccess());
    QCOMPARE(calls("M730_StreamsStop") - stops, 1);
    // Stopping after the failed output start still succeeds.
    QVERIFY(dev->outSyncGenStop().isSuccess());
}

// Generation prepared and stopped without a start: the next acquisition-only
// run starts no output stream and nothing of the preload remains.
void Tst_m730::stopAfterPrepareReleasesOutput_data()
{
    QTest::addColumn<int>("ramMode");
    QTest::addColumn<bool>("request");
    const int cycle = DevOutSyncConfig::OutSyncRamModeCycle;
    const int stream = DevOutSyncConfig::OutSyncRamModeStream;
    QTest::newRow("cycle") << cycle << false;
    QTest::newRow("cycle, stop requested") << cycle << true;
    QTest::newRow("stream") << stream << false;
    QTest::newRow("stream, stop requested") << stream << true;
}

void Tst_m730::stopAfterPrepareReleasesOutput()
{
    QFETCH(int, ramMode);
    QFETCH(bool, request);
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0});
    setOutput(cfg.get(), static_cast<DevOutSyncConfig::OutSyncRamMode>(ramMode), {0, 1});
    QVERIFY(dev->configure(cfg.get()).isSuccess());

    // Prepare enables both DAC streams at once, before any start.
    QVERIFY(dev->outSyncGenPrepare().isSuccess());
    QCOMPARE(simState("N1").enabled_streams, quint32(M730_STREAM_DAC1 | M730_STREAM_DAC2));
    // Both rows, with and without a stop request, must release the output the same way.
    if (request)
        QVERIFY(dev->outSyncGenStopRequest(DevOutSync::defaultStopTout).isSuccess());
    QVERIFY(dev->outSyncGenStop().isSuccess());
    // Stopping without a start empties the module's output buffer.
    QCOMPARE(simState("N1").out_fifo_words, 0u);
    acquisitionRunsAlone(dev.get());
}

// The module refuses to stop its cycle: the stop fails with that error and
// the device still counts as generating, yet the module's stream is stopped,
// whichever side stops last.
void Tst_m730::refusedCycleStopEndsTheStream_data()
{
    QTest::addColumn<QString>("ops");
    // A/a ADC start/stop, G generation start, g generation stop request and stop.
    QTest::newRow("output only") << "Gg";
    QTest::newRow("adc stops first") << "AGag";
    QTest::newRow("output stops first") << "AGga";
}

void Tst_m730::refusedCycleStopEndsTheStream()
{
    QFETCH(QString, ops);
    QVERIFY(manualClock());
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0});
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeCycle, {0, 1});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->outSyncGenPrepare().isSuccess());
    // With count 0 the rule fails the stop request and the stop alike, until m730sim_fault_clear
    // removes it.
    addFault("M730_OutCycleStop", M730_ERR_IO, 0, 0);

    for (QChar op : ops) {
        switch (op.toLatin1()) {
        case 'A': QVERIFY(dev->adcStart().isSuccess()); break;
        case 'a': QVERIFY(dev->adcStop().isSuccess()); break;
        case 'G': QVERIFY(dev->outSyncGenStart().isSuccess()); break;
        case 'g':
            QCOMPARE(dev->outSyncGenStopRequest(DevOutSync::defaultStopTout).errorCode(), int(M730_ERR_IO));
            QCOMPARE(dev->outSyncGenStop().errorCode(), int(M730_ERR_IO));
            break;
        }
        // The stream keeps running until the row's last operation and stops then, although the
        // cycle stop was refused.
        QCOMPARE(simState("N1").running, op == ops.back() ? 0 : 1);
    }
    QVERIFY(dev->outSyncGenRunning());
    // The request and the stop together log the refusal only once.
    QCOMPARE(m_log->matching(LogLevel::Error, "Output cycle generation stop error").size(), 1);

    // The next stop completes without asking the module; the device is free.
    m730sim_fault_clear();
    // The faults are gone, yet the stop must complete without another module call.
    QVERIFY(dev->outSyncGenStop().isSuccess());
    QVERIFY(!dev->outSyncGenRunning());
    acquisitionRunsAlone(dev.get());
    QVERIFY(dev->outSyncGenPrepare().isSuccess());
    QVERIFY(dev->outSyncGenStop().isSuccess());
}

// The stream thread calls into the device until it is joined: the device
// stops it before its handle and members go.
void Tst_m730::destroyedWhileStreaming()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeStream, {0, 1});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->outSyncGenStart().isSuccess());
    const int from = traceCount();
    // At least three M730_Send calls show that the stream thread is running; 60 s is only a
    // ceiling for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(calls("M730_Send") >= 3, 60000);

    // Destroying the device mid-stream must stop the stream before the handle is freed; the trace
    // order shows it.
    dev.reset();
    const QStringList ends = traceFuncs(from, {"M730_StreamsStop", "M730_Free"});
    QCOMPARE(ends, (QStringList{"M730_StreamsStop", "M730_Free"}));
    QCOMPARE(simState("N1").running, 0);
    QVERIFY(!m_log->matching(LogLevel::Detail, "Output data stream stopped successfully").isEmpty());
}

// An ADC started first starts the module's stream, which plays the output's
// preload from then on; the output's own start may come much later (other
// modules start in between, the machine is busy). The stream is filled
// ahead from the preparation on, so that it does not run empty meanwhile.
void Tst_m730::outputStartedLateAfterTheAdcRunsOnFilledBuffer()
{
    // Four seconds of output at the rate used.
    QVERIFY(resetBench("[N1]\nmodel = N730\nvariant = DspEthDac\nserial = N1\npacing = manual\n"
                       "out_fifo_words = 40000\n"));
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0});
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeStream, {0});
    QVERIFY(dev->configure(cfg.get()).isSuccess());

    // At 10000 Hz on one DAC the module plays 10000 words a second, so 40000 words is four seconds
    // and 30000 is three.
    QVERIFY(dev->outSyncGenPrepare().isSuccess());
    // More than the one second of preload waits in the module.
    QTRY_VERIFY_WITH_TIMEOUT(simState("N1").out_fifo_words >= 30000, 60000);
    QVERIFY(dev->adcStart().isSuccess());
    // Two seconds pass with only the ADC started. The preload of at least 30000 words, three
    // seconds, must cover them.
    QCOMPARE(m730sim_clock_advance(2.0), 0);
    QVERIFY(dev->outSyncGenStart().isSuccess());
    QCOMPARE(m730sim_clock_advance(0.5), 0);
    QCOMPARE(simState("N1").underflow_count, quint64(0));
    // 2.5 s have passed since the ADC started. At 10000 points per second, that makes at least
    // 25000 points played without an underflow.
    QVERIFY(simState("N1").out_points >= 25000);

    QVERIFY(dev->outSyncGenStop().isSuccess());
    QVERIFY(dev->adcStop().isSuccess());
    QCOMPARE(simState("N1").running, 0);
    QCOMPARE(simState("N1").enabled_streams, 0u);
    // Stopping the output and then the ADC ends the stream and clears every enabled stream, with
    // no error logged.
    QVERIFY(m_log->atLevel(LogLevel::Error).isEmpty());
}

void Tst_m730::adcDataInVolts()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0, 1, 3});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->adcStart().isSuccess());

    std::vector<double> data(300);
    unsigned total = 0;
    // Up to 50 reads, until at least 30 values (ten frames of three) have arrived; 300 is the room
    // per call.
    for (int i = 0; i < 50 && total < 30; ++i) {
        unsigned n = 1;
        QVERIFY(dev->adcGetData(data.data(), 300, 0, 100, &n).isSuccess());
        // Each read delivers whole frames, so the values cycle through channels 0, 1 and 3 in that
        // order.
        QCOMPARE(n % 3, 0u);
        const double expected[3] = {1.25, 0.5, -2.5};
        for (unsigned k = 0; k < n; ++k)
            QVERIFY2(qAbs(data[k] - expected[k % 3]) < 1e-3, qPrintable(QString::number(data[k])));
        total += n;
    }
    QVERIFY(total >= 30);
    QCOMPARE(dev->adcGetChStatus(0, false), DevAdc::ChStatusOk);
    // Channel 2 was left out, so its status is Disabled.
    QCOMPARE(dev->adcGetChStatus(2, false), DevAdc::ChStatusDisabled);
    QVERIFY(dev->adcStop().isSuccess());
}

void Tst_m730::adcDataKeepsFrames()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setChannels(cfg.get(), {0, 1, 3});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->adcStart().isSuccess());
    // Lets data build up in the module before the reads.
    QTest::qWait(20);

    std::vector<double> data(30);
    unsigned n = 1;
    // Less than a frame: nothing delivered, nothing converted.
    addPartialTransfer("M730_Recv", 2);
    int conversions = calls("M730_ProcessAdcData");
    QVERIFY(dev->adcGetData(data.data(), 30, 0, 100, &n).isSuccess());
    QCOMPARE(n, 0u);
    QCOMPARE(calls("M730_ProcessAdcData"), conversions);

    // Four more words: two frames, of which the first starts with the two kept words.
    addPartialTransfer("M730_Recv", 4);
    QVERIFY(dev->adcGetData(data.data(), 30, 0, 100, &n).isSuccess());
    // 2 kept words plus 4 new ones make 6, two frames of three, hence n=6.
    QCOMPARE(n, 6u);
    // The kept word leads the next call, which still starts on a frame.
    QVERIFY(dev->adcGetData(data.data(), 30, 0, 100, &n).isSuccess());
    QVERIFY(n > 0 && n % 3 == 0);
    // The first values are again channels 0, 1 and 3, in that order, so frame alignment held.
    QVERIFY(qAbs(data[0] - 1.25) < 1e-3 && qAbs(data[1] - 0.5) < 1e-3 && qAbs(data[2] + 2.5) < 1e-3);

    // A conversion failure is logged and returned.
    addFault("M730_ProcessAdcData", M730_ERR_DATA_ALIGN);
    const Error err = dev->adcGetData(data.data(), 30, 0, 100, &n);
    QCOMPARE(err.errorCode(), int(M730_ERR_DATA_ALIGN));
    QVERIFY(!m_log->matching(LogLevel::Error, "Process data error").isEmpty());
    QVERIFY(dev->adcStop().isSuccess());
}

void Tst_m730::sendTimeoutAndDacSplit()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeStream, {0});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    // Stream init enables only the streams of the enabled outputs: DAC1 here.
    QVERIFY(dev->privOutStreamInit().isSuccess());
    QCOMPARE(simState("N1").enabled_streams, quint32(M730_STREAM_DAC1));

    std::vector<double> dac(2000, 0.5);
    int from = traceCount();
    QVERIFY(dev->privOutSyncSendData(dac.data(), 2000, nullptr, 0, 0, 0).isSuccess());
    // With a timeout of 0 the device computes its own for the block: 3002 for 2000 words.
    QCOMPARE(trace(from, {"M730_Send"}).value(0).args, QString("size=2000 tout=3002"));

    // Both DACs: six interleaved values are three points of each (on a fresh
    // module, whose output buffer holds nothing yet).
    QVERIFY(resetBench(bench));
    dev = openN730();
    QVERIFY(dev);
    cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeStream, {0, 1});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->privOutStreamInit().isSuccess());
    const int id = moduleId("N1");
    // The monitor records what each DAC plays; it is read back per channel below.
    QCOMPARE(m730sim_monitor_enable(id, 100000), 0);
    const double both[6] = {1.0, -1.0, 2.0, -2.0, 3.0, -3.0};
    from = traceCount();
    QVERIFY(dev->privOutSyncSendData(both, 6, nullptr, 0, 0, 1000).isSuccess());
    // Six interleaved values are prepared as three points with both DACs, then sent as six words.
    QCOMPARE(trace(from, {"M730_PrepareData"}).value(0).args, QString("size=3 flags=3"));
    QCOMPARE(trace(from, {"M730_Send"}).value(0).args, QString("size=6 tout=1000"));
    QVERIFY(dev->privOutStreamStart().isSuccess());
    QTRY_VERIFY_WITH_TIMEOUT(simState("N1").out_points >= 3, 60000);
    double d1[3], d2[3];
    QCOMPARE(m730sim_monitor_read(id, 0, d1, 3), 3);
    QCOMPARE(m730sim_monitor_read(id, 1, d2, 3), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(qAbs(d1[i] - (i + 1)) < 1e-3);
        QVERIFY(qAbs(d2[i] + (i + 1)) < 1e-3);
    }
    // An output buffer that ran empty is reported once.
    QTRY_VERIFY_WITH_TIMEOUT(simState("N1").underflow_count > 0, 60000);
    QVERIFY(dev->privOutSyncUnderflowOccured());
    // Reading the underflow flag clears it.
    QVERIFY(!dev->privOutSyncUnderflowOccured());
    QVERIFY(dev->privOutStreamStop(0).isSuccess());
    QCOMPARE(simState("N1").enabled_streams, 0u);
    // N1, unlike N2, supports a custom output frequency.
    QVERIFY(openN730()->supportCustomOutFreq());
}

void Tst_m730::sendPartialAndBusy()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeStream, {0});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->privOutStreamInit().isSuccess());
    std::vector<double> dac(10, 0.25);

    // A new block of which the module takes nothing is busy and not kept.
    addPartialTransfer("M730_Send", 0);
    // A new block of which nothing is taken gives SendBusy and is dropped, so the flush has
    // nothing left to send.
    QCOMPARE(dev->privOutSyncSendData(dac.data(), 10, nullptr, 0, 0, 100), StdErrors::SendBusy());
    QVERIFY(dev->privOutSyncFlushData(100).isSuccess());

    // Part of a block taken: the rest goes first, the next block waits for it.
    addPartialTransfer("M730_Send", 4);
    // 4 of the 10 words are taken; 6 stay pending.
    QVERIFY(dev->privOutSyncSendData(dac.data(), 10, nullptr, 0, 0, 100).isSuccess());
    addPartialTransfer("M730_Send", 0);
    int prepares = calls("M730_PrepareData");
    // The pending 6 are retried with none taken, so the new block is refused before it is
    // prepared: the M730_PrepareData count is unchanged.
    QCOMPARE(dev->privOutSyncSendData(dac.data(), 10, nullptr, 0, 0, 100), StdErrors::SendBusy());
    QCOMPARE(calls("M730_PrepareData"), prepares);

    // A device error while flushing the rest reaches the caller as that error.
    addFault("M730_Send", M730_ERR_IO);
    QCOMPARE(dev->privOutSyncSendData(dac.data(), 10, nullptr, 0, 0, 100).errorCode(), int(M730_ERR_IO));
    addFault("M730_Send", M730_ERR_IO);
    // The failed flush keeps the 6 words pending.
    QCOMPARE(dev->privOutSyncFlushData(100).errorCode(), int(M730_ERR_IO));

    // Then the rest (6 words) goes out before the new block.
    int from = traceCount();
    QVERIFY(dev->privOutSyncSendData(dac.data(), 10, nullptr, 0, 0, 100).isSuccess());
    QStringList sizes;
    for (const Call &c : trace(from, {"M730_Send"}))
        sizes << c.args;
    // The 6 pending words go first, then the whole new 10-word block.
    QCOMPARE(sizes, QStringList({"size=6 tout=100", "size=10 tout=100"}));
    QVERIFY(dev->privOutSyncFlushData(0).isSuccess());
}

void Tst_m730::sendDigitalOnly()
{
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeStream, {}, true);
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->privOutStreamInit().isSuccess());
    // Digital output alone enables only the DOUT stream.
    QCOMPARE(simState("N1").enabled_streams, quint32(M730_STREAM_DOUT));

    const unsigned dig[4] = {1, 0, 1, 0};
    const int from = traceCount();
    QVERIFY(dev->privOutSyncSendData(nullptr, 0, dig, 4, 0, 100).isSuccess());
    // Four digital points become four words.
    QCOMPARE(trace(from, {"M730_PrepareData"}).value(0).args, QString("size=4 flags=3"));
    QCOMPARE(trace(from, {"M730_Send"}).value(0).args, QString("size=4 tout=100"));
}

void Tst_m730::cycleLoadWords()
{
    // A digital line alone: one word per point.
    auto dev = openN730("N2");
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeCycle, {}, true);
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    const int from = traceCount();
    const Error err = dev->outSyncGenPrepare();
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
    QCOMPARE(simState("N2").enabled_streams, quint32(M730_STREAM_DOUT));
    // 100 points of the 100 Hz pulse at 10000 Hz, one word each: size=100.
    QCOMPARE(trace(from, {"M730_OutCycleLoadStart"}).value(0).args, QString("size=100"));
    // The cycle is set up for the digital output alone.
    QCOMPARE(trace(from, {"M730_OutCycleSetup"}).value(0).args, QString("flags=2"));
    QVERIFY(dev->outSyncGenStop().isSuccess());
}

// Words a module did not take in one run are never sent in a later one: a
// cycle loaded afterwards gets exactly its own words.
void Tst_m730::unsentWordsStayInTheirRun_data()
{
    QTest::addColumn<QString>("after");
    QTest::newRow("stream run stopped") << "stop";
    QTest::newRow("closed and opened") << "reopen";
    QTest::newRow("streams selected anew") << "";
}

void Tst_m730::unsentWordsStayInTheirRun()
{
    QFETCH(QString, after);
    auto dev = openN730();
    QVERIFY(dev);
    auto cfg = cloneConfig(dev.get());
    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeStream, {0});
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    QVERIFY(dev->privOutStreamInit().isSuccess());
    // Only the "stop" row starts the stream, so that there is one to stop.
    if (after == "stop")
        QVERIFY(dev->privOutStreamStart().isSuccess());
    std::vector<double> dac(10, 0.25);
    // 4 of 10 words are taken, leaving 6 unsent before the change of run.
    addPartialTransfer("M730_Send", 4);
    QVERIFY(dev->privOutSyncSendData(dac.data(), 10, nullptr, 0, 0, 100).isSuccess());

    if (after == "stop") {
        QVERIFY(dev->privOutStreamStop(0).isSuccess());
    } else if (after == "reopen") {
        QVERIFY(dev->close().isSuccess());
        QVERIFY(dev->open().isSuccess());
    }

    setOutput(cfg.get(), DevOutSyncConfig::OutSyncRamModeCycle, {0});
    // For the row with an empty `after`, this configure and its stream selection are the only
    // change between the runs.
    QVERIFY(dev->configure(cfg.get()).isSuccess());
    const int from = traceCount();
    const Error err = dev->outSyncGenPrepare();
    QVERIFY2(err.isSuccess(), qPrintable(err.msg()));
    const QString load = trace(from, {"M730_OutCycleLoadStart"}).value(0).args;
    int sent = 0;
    for (const Call &c : trace(from, {"M730_Send"}))
        sent += c.args.section(' ', 0, 0).section('=', 1).toInt();
    QCOMPARE(QString("size=%1").arg(sent), load);
    QVERIFY(dev->outSyncGenStop().isSuccess());
}

void Tst_m730::asyncDigitalOutputMask()
{
    auto dev = openN730();
    QVERIFY(dev);
    // Mask 0 writes every bit: the value becomes 0x1200.
    QVERIFY(dev->outAsyncDigAll(0x1200, 0).isSuccess());
    QCOMPARE(dev->doutAsyncCurValue(), 0x1200u);
    // Set mask bits keep their old value: 0x1200 with mask 0xFF00 keeps the high byte 0x12 and
    // writes the low byte 0xFF, giving 0x12FF.
    QVERIFY(dev->outAsyncDigAll(0x00FF, 0xFF00).isSuccess());
    QCOMPARE(dev->doutAsyncCurValue(), 0x12FFu);
    QCOMPARE(simState("N1").dout, 0x12FFu);

    // A refused write changes nothing.
    addFault("M730_AsyncOutDig", M730_ERR_BUSY);
    // Value 0 with mask 0 would clear every bit. The write is refused, so the cached 0x12FF stays.
    QCOMPARE(dev->outAsyncDigAll(0, 0).errorCode(), int(M730_ERR_BUSY));
    QCOMPARE(dev->doutAsyncCurValue(), 0x12FFu);
}

void Tst_m730::asyncDigitalInput()
{
    auto dev = openN730();
    QVERIFY(dev);
    // The input word comes back unchanged, including the bit above the low 16.
    QCOMPARE(m730sim_set_din(moduleId("N1"), 0x10005), 0);
    unsigned din = 0;
    QVERIFY(dev->inAsyncDig(&din).isSuccess());
    QCOMPARE(din, 0x10005u);
}

void Tst_m730::r36Relay_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("on");
    // Only values above 0.1 switch the relay on; 0.1 itself and negative values leave it off.
    QTest::newRow("0.1 is off") << 0.1 << false;
    QTest::newRow("0.11 is on") << 0.11 << true;
    QTest::newRow("negative is off") << -5.0 << false;
}

void Tst_m730::r36Relay()
{
    QFETCH(double, value);
    QFETCH(bool, on);
    auto dev = makeDev<R36>("R36_UsbGetDevRecordsList", "R1");
    QVERIFY(dev && dev->open().isSuccess());
    auto cfg = cloneConfig(dev.get());
    cfg->setPullups(0x0C);
    QVERIFY(dev->configure(cfg.get()).isSuccess());

    // Channel 2 is first driven to 1.0, which is on, so the second value decides the final state,
    // including a switch back off.
    QVERIFY(dev->outAsyncDac(2, 1.0).isSuccess());
    QVERIFY(dev->outAsyncDac(2, value).isSuccess());
    const m730sim_state st = simState("R1");
    // The relay shows as bit 0x40 added to the configured pull-up word: 0x0C becomes 0x4C.
    QCOMPARE(st.pullups, on ? 0x4Cu : 0x0Cu);
    QCOMPARE(st.relay_on != 0, on);

    // The other channels are DAC channels; the next configuration switches the relay off.
    const int from = traceCount();
    QVERIFY(dev->outAsyncDac(1, 2.5).isSuccess());
    // Channel 1 goes to the module as an ordinary DAC output with its value.
    QCOMPARE(trace(from, {"M730_AsyncOutDac"}).value(0).args, QString("ch=1 value=2.5 flags=3"));
    QVERIFY(dev->configure().isSuccess());
    // Reconfiguring drops the relay bit and leaves the configured 0x0C.
    QCOMPARE(simState("R1").pullups, 0x0Cu);
}

void Tst_m730::modelLimits()
{
    auto n = makeDev<N730>("N730_UsbGetDevRecordsList", "N1");
    auto r = makeDev<R36>("R36_UsbGetDevRecordsList", "R1");
    QVERIFY(n && r);
    QList<QSharedPointer<DacSignal>> dacs{QSharedPointer<DacSignal>(new DacSignalConst(1.0)),
                                          QSharedPointer<DacSignal>(new DacSignalConst(2.0))};
    QList<QSharedPointer<DigSignal>> digs{QSharedPointer<DigSignal>(new DigSignalPulse(10.0, 0.5))};
    // Two DAC channels and one digital line: three outputs.
    OutRamSignalGenerator three(dacs, {0, 1}, digs, {0});
    OutRamSignalGenerator none({}, {}, {}, {});
    t_m730_devrec rec;
    memset(&rec, 0, sizeof rec);
    // A P730 built from a zeroed record and never opened: the size limit below needs no module.
    P730 p(&rec);
    QCOMPARE(n->outCycleGenMaxSize(&three), size_t(1048576));
    QCOMPARE(r->outCycleGenMaxSize(&three), size_t(1048576));
    QCOMPARE(p.outCycleGenMaxSize(&three), size_t(157286400 / 3));
    // With no outputs, the limit is 0.
    QCOMPARE(n->outCycleGenMaxSize(&none), size_t(0));

    // The module's address over Ethernet; none for a module that cannot tell.
    QVERIFY(n->open().isSuccess() && r->open().isSuccess());
    // N1's address comes from the bench's ip entry; R1 has none, so its address is null.
    QCOMPARE(n->ipAddr(), QHostAddress("10.0.0.5"));
    QVERIFY(r->ipAddr().isNull());
}

// Generates main(), which runs every private slot of Tst_m730.
QTEST_MAIN(Tst_m730)
#include "tst_m730.moc"
