/*
 * Drives one module through its M730_ API handle. A copied device record is opened into the
 * handle, and a configuration is turned into API calls in a fixed order. ADC words come in through
 * m_receiver, and output words go out through m_sender. The ADC and the synchronous output share
 * one API stream start and stop: m_streamLock guards m_inRunning, m_outRunning and m_outRelease,
 * whichever side starts first starts the streams, and the streams stop only when neither side
 * still runs. Stream and cycle output modes are both registered at construction.
 */
#include "m730.h"
#include "m730Config.h"
#include "m730Info.h"
#include "m730TypeInfo.h"
#include "modules/R36/R36TypeInfo.h"
#include "StdErrors.h"
#include "devs/resolver/DeviceSvcRecord.h"
#include "ifaces/out/OutRamSignalGenerator.h"
#include "ifaces/out/SyncModes/DevOutSyncModeImplCycle.h"
#include "ifaces/out/SyncModes/DevOutSyncModeImplStream.h"
#include "log/Log.h"

#include <QFileInfo>
#include <climits>
#include <cstring>

namespace KvMeas {

namespace {

// ADC channel modes of the module API.
const unsigned chModeComm = 0;
// Used by protConfigure for enabled channels whose mode is neither common nor zero.
const unsigned chModeDiff = 1;
const unsigned chModeZero = 2;
// Processing flag passed to M730_ProcessAdcData by adcGetData.
const unsigned adcProcVolts = 1;
// Value mode passed with DAC values to M730_PrepareData and M730_AsyncOutDac.
const unsigned dacVoltsCalibrated = 3;
// Status bit tested by privOutSyncUnderflowOccured.
const quint32 outStatusBufEmpty = 0x2;
// Flag passed to M730_OutCycleSetup when no output is running yet.
const unsigned cycleSetupWait = 0x2;
// Result of M730_SetDigInPullup that protConfigure treats as success.
const int errNotImplemented = -18;
// Bit in the pull-up word that protOutAsyncDac uses as the R36 relay.
const quint32 r36RelayBit = 0x40;
// DAC value above which the relay bit is set; a value equal to it clears the bit.
const double r36RelayOnAbove = 0.1;

// Falls back to the type's default channel count when there is no identity or ADC info. The DevAdc
// base is built from this count before the device has been opened.
int adcChannelsOf(const m730Info *info)
{
    const DeviceTypeInfo *type = info ? info->type() : nullptr;
    const DevAdcInfo *adc = type ? type->adc() : nullptr;
    return adc ? adc->adcChannelsCnt() : m730TypeInfo::adc_channels_cnt;
}

// Clears the lowest set bit on each pass, so the loop runs once per set bit: 0b1011 takes three
// passes and gives 3.
unsigned popCount(quint32 v)
{
    unsigned n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

} // namespace

// A null devrec leaves a zeroed record, which the destructor can still pass to
// M730_FreeDevRecordList. If handle creation fails, m_hnd stays null and protOpen tries again. The
// base Device takes ownership of the new configuration and of info.
m730::m730(const t_m730_devrec *devrec, const m730Info *info)
    : Device(new m730Config(), info),
      DevAdc(this, adcChannelsOf(info)),
      DevOutSync(this),
      m_receiver(this),
      m_sender(this),
      m_hnd(nullptr),
      m_opened(false),
      m_outStreams(0),
      m_outRunning(false),
      m_inRunning(0),
      m_outRelease(false),
      m_lastDoutAsync(0),
      m_pullups(0)
{
    std::memset(&m_devrec, 0, sizeof m_devrec);
    if (devrec)
        std::memcpy(&m_devrec, devrec, sizeof m_devrec);
    m_hnd = M730_Create();

    // Both modes call back into this object through its stream and cycle interfaces.
    outSyncAddMode(new DevOutSyncModeImplStream(this, static_cast<DevOutSyncIfaceStream *>(this)));
    outSyncAddMode(new DevOutSyncModeImplCycle(this, static_cast<DevOutSyncIfaceCycle *>(this)));
}

m730::~m730()
{
    // Generation is stopped while the handle still exists, because stopping goes through the API.
    stopGeneration();
    if (m_hnd)
        M730_Free(m_hnd);
    M730_FreeDevRecordList(&m_devrec, 1);
}

void m730::stopGeneration()
{
    // Logs a failed stop instead of returning it, since callers such as the destructor cannot act
    // on it.
    if (!outSyncGenRunning())
        return;
    outSyncGenStopRequest(defaultStopTout);
    const Error err = outSyncGenStop();
    if (!err.isSuccess())
        Log::instance()->error(tr("Output generation stop error"), err, this);
}

void m730::setNewDevrecord(const t_m730_devrec *devrec)
{
    // Ignoring the record already held keeps it from being freed before it is copied. Otherwise
    // the previous record is freed through the API and the new one is copied over it.
    if (!devrec || devrec == &m_devrec)
        return;
    M730_FreeDevRecordList(&m_devrec, 1);
    std::memcpy(&m_devrec, devrec, sizeof m_devrec);
}

QString m730::recordSerial() const
{
    // The serial field need not be terminated; qstrnlen stops at the field size.
    return QString::fromUtf8(m_devrec.serial, static_cast<int>(qstrnlen(m_devrec.serial, sizeof m_devrec.serial)));
}

QHostAddress m730::recordIpAddr() const
{
    // Only Ethernet records carry an address; other records give a null address.
    if (m_devrec.iface != M730_IFACE_ETH)
        return QHostAddress();
    return QHostAddress(quint32(m_devrec.ip_addr));
}

bool m730::supportCustomOutFreq() const
{
    // The code takes a result of 0 from the feature check as support for a divided output
    // frequency.
    return M730_CheckFeature(m_hnd, M730_FEATURE_OUT_FREQ_DIV) == 0;
}

const m730Config *m730::devspecConfig() const
{
    return dynamic_cast<const m730Config *>(currentConfig());
}

m730Config *m730::mutableSpecConfig()
{
    return dynamic_cast<m730Config *>(mutableConfig());
}

const m730Info *m730::devspecInfo() const
{
    return dynamic_cast<const m730Info *>(devInfo());
}

Error m730::error(int err, QString descr)
{
    // Result 0 is success. Any other code gets the API text, prefixed by descr when one is given:
    // "Setup sync mode" and text "X" give "Setup sync mode: X".
    if (err == 0)
        return Error::Success();
    const char *apiText = M730_GetErrorString(err);
    QString text = QString::fromUtf8(apiText ? apiText : "");
    if (!descr.isEmpty())
        text = descr + QStringLiteral(": ") + text;
    return Error(err, text, Error::ERRTYPE_DEVNATIVE_M730);
}

QString m730::recordText(const char *text, int size)
{
    // Reads at most size bytes, because the record field need not be terminated.
    if (!text || size <= 0)
        return QString();
    return DeviceSvcRecord::plainText(QString::fromUtf8(text, static_cast<int>(qstrnlen(text, size))));
}

Device::DeviceInterface m730::iface() const
{
    // Record interfaces without a mapping here, such as KRT, give InterfaceUnknown.
    switch (m_devrec.iface) {
    case M730_IFACE_USB:
        return InterfaceUSB;
    case M730_IFACE_ETH:
        return InterfaceEthernet;
    case M730_IFACE_PCI:
        return InterfacePCI;
    default:
        return InterfaceUnknown;
    }
}

QString m730::location() const
{
    return recordText(m_devrec.location, sizeof m_devrec.location);
}

Error m730::protOpen()
{
    // The handle is created again if construction failed to get one.
    if (!m_hnd)
        m_hnd = M730_Create();
    if (!m_hnd)
        return Error(StdErrors::InvalidParameter().errorCode(), tr("No module API handle"), Error::ERRTYPE_KVMEAS);

    t_m730_info info;
    std::memset(&info, 0, sizeof info);
    Error err = error(M730_OpenByDevRecord(m_hnd, &m_devrec));
    if (err.isSuccess())
        err = error(M730_GetDevInfo(m_hnd, &info));
    // A failure after a successful open still closes the handle, so the module is not left open
    // while isOpened() reports false.
    if (!err.isSuccess()) {
        M730_Close(m_hnd);
        return err;
    }

    m_opened = true;
    // Words kept from a previous session are dropped, and the shared stream flags are reset under
    // the lock that the stream paths use.
    dropUnsentWords();
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        m_outStreams = 0;
        m_outRunning = false;
        m_inRunning = 0;
        m_outRelease = false;
    }
    // The identity is replaced by one built from what the module reported; setDevicInfo takes
    // ownership of it.
    setDevicInfo(createInfo(&info));
    return err;
}

Error m730::protClose()
{
    // m_opened is cleared even when the close reports an error.
    const Error err = error(M730_Close(m_hnd));
    m_opened = false;
    return err;
}

Error m730::protConfigure(DeviceConfig *cfg)
{
    m730Config *mcfg = dynamic_cast<m730Config *>(cfg);
    // A configuration of another device type is rejected before anything is sent.
    if (!mcfg)
        return StdErrors::InvalidConfigType();

    // 1: FPGA mode or the processor's firmware.
    Error err;
    const m730Info *info = devspecInfo();
    if (mcfg->bfIsEnabled() && info && info->bfPresent()) {
        const QString file = mcfg->bfFirmwareFilename();
        const QFileInfo fi(file);
        // The file is checked before the API call, and this error returns at once. Every later
        // step is gated on err, so any failing step skips all the steps after it.
        if (!fi.isFile() || !fi.isReadable()) {
            return Error(StdErrors::InvalidParameter().errorCode(),
                         tr("Load blackfin firmware") + QStringLiteral(": ")
                             + tr("Firmware file is not a readable file: %1").arg(file),
                         Error::ERRTYPE_KVMEAS);
        }
        err = error(M730_BfLoadFirmware(m_hnd, file.toUtf8().constData()), tr("Load blackfin firmware"));
        if (err.isSuccess())
            Log::instance()->info(tr("Blackfin firmware loaded from %1").arg(file), this);
    } else {
        if (mcfg->bfIsEnabled())
            Log::instance()->warning(tr("The module has no Blackfin processor, FPGA mode is used"), this);
        err = error(M730_SetMode(m_hnd, M730_MODE_FPGA), tr("Setup FPGA mode"));
    }

    // 2, 3: the logical channel table.
    const DeviceTypeInfo *type = devTypeInfo();
    // Falls back to the default channel count when the type has no ADC info.
    const int chCnt = type && type->adc() ? type->adc()->adcChannelsCnt() : m730TypeInfo::adc_channels_cnt;
    // Logical channels are numbered over enabled channels only: with channels 0, 2 and 5 enabled,
    // they get logical numbers 0, 1 and 2, and the count sent is 3.
    unsigned lch = 0;
    for (int ch = 0; ch < chCnt && err.isSuccess(); ++ch) {
        if (!mcfg->adcChEnabled(ch))
            continue;
        unsigned mode = chModeDiff;
        switch (mcfg->adcChMode(ch)) {
        case DevAdcStdSeq32Config::AdcChModeComm:
            mode = chModeComm;
            break;
        case DevAdcStdSeq32Config::AdcChModeZero:
            mode = chModeZero;
            break;
        default:
            break;
        }
        err = error(M730_SetLChannel(m_hnd, lch, static_cast<unsigned>(ch), mode,
                                     static_cast<unsigned>(mcfg->adcChRangeNum(ch)),
                                     static_cast<unsigned>(mcfg->adcChAvg(ch))),
                    tr("Setup channel %1 parameters").arg(ch + 1));
        ++lch;
    }
    if (err.isSuccess())
        err = error(M730_SetLChannelCount(m_hnd, lch), tr("Setup channels count"));

    // 4 to 9: synchronisation, reference and frequencies.
    if (err.isSuccess())
        err = error(M730_SetSyncMode(m_hnd, mcfg->freqMode()), tr("Setup sync mode"));
    if (err.isSuccess())
        err = error(M730_SetSyncStartMode(m_hnd, mcfg->startMode()), tr("Setup sync start mode"));
    if (err.isSuccess())
        err = error(M730_SetRefFreq(m_hnd, mcfg->refFreqInternal()), tr("Setup reference frequency"));
    if (err.isSuccess()) {
        err = error(M730_SetExtRefFreqValue(m_hnd, mcfg->refFreqExternal()),
                    tr("Setup external reference frequency value"));
    }
    if (err.isSuccess()) {
        double adcFreq = mcfg->adcFreq();
        double frameFreq = mcfg->adcChFreq();
        // Both frequencies are passed in and written back with the values the module set.
        err = error(M730_SetAdcFreq(m_hnd, &adcFreq, &frameFreq), tr("Setup adc frequency"));
        // The time axis and the spectrum follow what the module set.
        if (err.isSuccess())
            mcfg->adcSetRealisedFreq(adcFreq, frameFreq);
    }
    if (err.isSuccess()) {
        err = error(M730_SetAdcSyncStartValue(m_hnd, static_cast<unsigned>(mcfg->adcSyncChannel()),
                                              static_cast<unsigned>(mcfg->adcSyncChannelMode()),
                                              static_cast<unsigned>(mcfg->adcSyncChannelRange()),
                                              mcfg->adcSyncValue()));
    }

    // 10: the pull-up word; on the R36 it also carries the relay bit, which
    // the configuration does not hold, so every configuration switches the relay off.
    if (err.isSuccess()) {
        m_pullups = mcfg->pullups();
        const int res = M730_SetDigInPullup(m_hnd, m_pullups);
        // A module without pull-ups reports errNotImplemented, which counts as success here.
        // m_pullups is stored before the call, so the relay bit that protOutAsyncDac keeps in it
        // is cleared as well.
        err = error(res == errNotImplemented ? 0 : res, tr("Setup pullup resistors"));
    }

    // 11 to 13: output frequency, commit, digital outputs.
    if (err.isSuccess()) {
        double outFreq = mcfg->outSyncGenFreq();
        err = error(M730_SetOutFreq(m_hnd, &outFreq), tr("Setup output frequency"));
    }
    if (err.isSuccess())
        err = error(M730_Configure(m_hnd, 0));
    if (err.isSuccess() && mcfg->doutAsyncEnabled())
        err = outAsyncDigAll(mcfg->doutAsyncValue(), 0);
    return err;
}

bool m730::adcIsRunning() const
{
    // The code takes 0 from M730_IsRunning as running.
    return M730_IsRunning(m_hnd) == 0;
}

Error m730::adcEnable()
{
    return error(M730_StreamsEnable(m_hnd, streamAdc));
}

Error m730::adcDisable()
{
    return error(M730_StreamsDisable(m_hnd, streamAdc));
}

Error m730::protAdcStart()
{
    const m730Config *cfg = devspecConfig();
    // Each frame holds one word per enabled channel, so with three channels enabled the receiver
    // hands out multiples of three words.
    m_receiver.setFrameSize(cfg ? static_cast<int>(cfg->adcEnabledChCnt()) : 1);

    std::lock_guard<std::mutex> lock(m_streamLock);
    // Streams already started by the output are not started again.
    if (!m_outRunning) {
        const Error err = error(M730_StreamsStart(m_hnd));
        if (!err.isSuccess()) {
            // Left enabled, the ADC stream would start with the next output-only run.
            M730_StreamsDisable(m_hnd, streamAdc);
            return err;
        }
    }
    m_inRunning = 1;
    return Error::Success();
}

Error m730::protAdcStop()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_inRunning = 0;
    // The output still needs the streams, so they stay on.
    if (m_outRunning)
        return Error::Success();
    Error err = error(M730_StreamsStop(m_hnd));
    // Performs the output-stream disable deferred by privOutStreamStop; the flag is cleared only
    // when that disable succeeds.
    if (m_outRelease && err.isSuccess()) {
        err = releaseOutStreams();
        m_outRelease = false;
    }
    return err;
}

Error m730::adcGetData(double *data, unsigned size, unsigned flags, unsigned tout, unsigned *recvd_size)
{
    Q_UNUSED(flags)
    if (recvd_size)
        *recvd_size = 0;
    unsigned *wrds = nullptr;
    unsigned n = 0;
    // The request is clamped to INT_MAX for the receiver. A request smaller than one frame returns
    // InvalidParameter, and only whole frames come back.
    Error err = m_receiver.getFrames(static_cast<int>(qMin<unsigned>(size, INT_MAX)), tout, &wrds, &n);
    if (!err.isSuccess() || n == 0)
        return err;

    unsigned count = n;
    // count goes in as the number of words and comes out as what the API reports; that value is
    // returned as recvd_size.
    err = error(M730_ProcessAdcData(m_hnd, wrds, data, &count, adcProcVolts));
    if (!err.isSuccess()) {
        Log::instance()->error(tr("Process data error"), err, this);
        return err;
    }
    if (recvd_size)
        *recvd_size = count;
    return err;
}

Error m730::rawWordsReceive(unsigned *wrds, unsigned size, unsigned tout, unsigned *recvd_size)
{
    const int res = M730_Recv(m_hnd, wrds, size, tout);
    // A negative result is an error code; otherwise it is the word count.
    if (res < 0)
        return error(res);
    if (recvd_size)
        *recvd_size = static_cast<unsigned>(res);
    return Error::Success();
}

Error m730::rawWordsSend(const unsigned *wrds, unsigned size, unsigned tout, unsigned *sent_size)
{
    const int res = M730_Send(m_hnd, wrds, size, tout);
    if (res < 0)
        return error(res);
    if (sent_size)
        *sent_size = static_cast<unsigned>(res);
    return Error::Success();
}

Error m730::setOutStreams()
{
    quint32 wanted = 0;
    const DeviceTypeInfo *type = devTypeInfo();
    const DevOutInfo *out = type ? type->out() : nullptr;
    // DAC streams are chosen only on types with more than one DAC channel. Digital output needs
    // just one channel with a valid RAM signal.
    if (out && out->outDacChannelsCnt() > 1) {
        if (outSyncDacValidRamSignal(0))
            wanted |= streamDac1;
        if (outSyncDacValidRamSignal(1))
            wanted |= streamDac2;
    }
    const int digCnt = out ? out->outDigChannelsCnt() : 0;
    for (int ch = 0; ch < digCnt; ++ch) {
        if (outSyncDigValidRamSignal(ch)) {
            wanted |= streamDout;
            break;
        }
    }

    // Kept words belong to the previous stream set and are dropped before the set changes.
    dropUnsentWords();
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_outRelease = false;
    quint32 cur = 0;
    Error err = error(M730_GetEnabledStreams(m_hnd, &cur));
    // Only output bits are compared, so the ADC stream stays as it is. Example: with DAC1|DOUT
    // enabled and DAC1|DAC2 wanted, DAC2 is enabled and DOUT disabled.
    cur &= streamsOut;
    if (err.isSuccess() && (wanted & ~cur))
        err = error(M730_StreamsEnable(m_hnd, wanted & ~cur));
    if (err.isSuccess() && (cur & ~wanted))
        err = error(M730_StreamsDisable(m_hnd, cur & ~wanted));
    // m_outStreams changes only when the module accepted the new set.
    if (err.isSuccess())
        m_outStreams = wanted;
    return err;
}

void m730::dropUnsentWords()
{
    // Frame size 0 discards kept words and refuses new words until the next send sets a frame
    // again.
    m_sender.setFrameSize(0);
}

Error m730::releaseOutStreams()
{
    // All callers in this file hold m_streamLock. Nothing is sent to the API when no output stream
    // is recorded.
    const quint32 streams = m_outStreams.load() & streamsOut;
    if (!streams)
        return Error::Success();
    const Error err = error(M730_StreamsDisable(m_hnd, streams));
    if (err.isSuccess())
        m_outStreams = 0;
    return err;
}

Error m730::privOutStreamInit()
{
    return setOutStreams();
}

unsigned m730::privOutStreamPreloadPoints()
{
    // Preloads one second of points at the configured rate: 1000 Hz gives 1000 points, 0.5 Hz
    // truncates to 0, and no configuration or a rate of 0 or below gives 0.
    const m730Config *cfg = devspecConfig();
    const double freq = cfg ? cfg->outSyncGenFreq() : 0.;
    return freq > 0. ? static_cast<unsigned>(freq) : 0u;
}

Error m730::privOutStreamStart()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    // The streams are started only if the ADC has not already started them. If the start fails,
    // the output streams are disabled again.
    if (m_inRunning == 0) {
        const Error err = error(M730_StreamsStart(m_hnd));
        if (!err.isSuccess()) {
            releaseOutStreams();
            return err;
        }
    }
    m_outRunning = true;
    return Error::Success();
}

Error m730::privOutStreamStop(unsigned tout)
{
    Q_UNUSED(tout)
    dropUnsentWords();
    std::lock_guard<std::mutex> lock(m_streamLock);
    m_outRunning = false;
    if (m_inRunning != 0) {
        // The ADC still needs the stream; its stop disables these streams.
        m_outRelease = true;
        return Error::Success();
    }
    Error err = error(M730_StreamsStop(m_hnd));
    if (err.isSuccess())
        err = releaseOutStreams();
    return err;
}

Error m730::privOutCycleGenStart()
{
    std::lock_guard<std::mutex> lock(m_streamLock);
    // Cycle start also skips the stream start when output is already running.
    if (m_inRunning == 0 && !m_outRunning) {
        const Error err = error(M730_StreamsStart(m_hnd));
        if (!err.isSuccess()) {
            releaseOutStreams();
            return err;
        }
    }
    m_outRunning = true;
    return Error::Success();
}

Error m730::privOutCycleGenStop()
{
    return privOutStreamStop(0);
}

Error m730::privOutCycleGenStopRequest(unsigned tout)
{
    return error(M730_OutCycleStop(m_hnd, tout));
}

Error m730::privOutSyncSendData(const double *dac_data, unsigned dac_size, const unsigned *dig_data,
                                unsigned dig_size, unsigned flags, unsigned tout)
{
    Q_UNUSED(flags)
    if (tout == 0)
        tout = defaultSendTout(dac_size + dig_size);

    if (m_sender.unsentWordsCnt() != 0) {
        const Error err = m_sender.flushData(tout);
        if (!err.isSuccess())
            return err;
        // Data still pending after the flush blocks the new data, which is not taken.
        if (m_sender.unsentWordsCnt() != 0)
            return StdErrors::SendBusy();
    }

    // Points come from the streams that are on, so that every word sent was prepared.
    const quint32 streams = m_outStreams.load() & streamsOut;
    const bool bothDacs = (streams & streamDac1) && (streams & streamDac2);
    const bool oneDac = !bothDacs && (streams & (streamDac1 | streamDac2));
    unsigned points = 0;
    // Points follow the enabled streams. With both DACs, dac_data is interleaved, so dac_size 10
    // gives 5 points per DAC; with one DAC it gives 10 points.
    if (bothDacs)
        points = dac_size / 2;
    else if (oneDac)
        points = dac_size;
    else if (streams & streamDout)
        points = dig_size;
    if (((streams & streamDout) && (!dig_data || dig_size < points)) || ((bothDacs || oneDac) && !dac_data))
        return StdErrors::InvalidParameter();

    // One word per point for each enabled output stream: 5 points with DAC1, DAC2 and DOUT give 15
    // words. The INT_MAX limit matches the int size the sender takes.
    const unsigned long long words = static_cast<unsigned long long>(points) * popCount(streams);
    if (words > static_cast<unsigned long long>(INT_MAX))
        return StdErrors::InvalidParameter();
    try {
        m_sendWords.resize(static_cast<size_t>(words));
    } catch (const std::bad_alloc &) {
        return StdErrors::OutOfMemory();
    }

    Error err;
    if (bothDacs) {
        try {
            m_dac1.resize(points);
            m_dac2.resize(points);
        } catch (const std::bad_alloc &) {
            return StdErrors::OutOfMemory();
        }
        for (unsigned i = 0; i < points; ++i) {
            // Even entries go to the first DAC and odd entries to the second.
            m_dac1[i] = dac_data[2 * i];
            m_dac2[i] = dac_data[2 * i + 1];
        }
        err = error(M730_PrepareData(m_hnd, m_dac1.data(), m_dac2.data(), dig_data, points, dacVoltsCalibrated,
                                     m_sendWords.data()));
    } else {
        // With one DAC, the same array is passed for both DAC arguments.
        err = error(M730_PrepareData(m_hnd, dac_data, dac_data, dig_data, points, dacVoltsCalibrated,
                                     m_sendWords.data()));
    }
    if (!err.isSuccess()) {
        Log::instance()->error(tr("Prepare data error"), err, this);
        return err;
    }

    const int block = static_cast<int>(words);
    // A frame of the whole block makes the sender take all of it or none. Words a partial send
    // leaves are kept and go out on the next send or flush.
    m_sender.setFrameSize(block);
    return m_sender.putFrames(m_sendWords.data(), block, tout, nullptr);
}

Error m730::privOutSyncFlushData(unsigned tout)
{
    const unsigned unsent = m_sender.unsentWordsCnt();
    if (unsent != 0) {
        if (tout == 0)
            tout = defaultSendTout(unsent);
        const Error err = m_sender.flushData(tout);
        if (!err.isSuccess())
            return err;
        if (m_sender.unsentWordsCnt() != 0)
            return StdErrors::SendBusy();
    }
    // After a complete flush, the sender refuses new words until the next send.
    m_sender.setFrameSize(0);
    return Error::Success();
}

bool m730::privOutSyncUnderflowOccured()
{
    quint32 status = 0;
    // A failed status read counts as no underflow.
    return M730_OutGetStatusFlags(m_hnd, &status) == 0 && (status & outStatusBufEmpty);
}

Error m730::privOutCycleLoadStart(const OutRamSignalGenerator *gen, size_t size)
{
    Error err = setOutStreams();
    if (!err.isSuccess())
        return err;
    // One word per point for each DAC signal, plus one when any digital signal exists: 1000 points
    // with two DAC signals and digital output give 3000 words.
    const unsigned n = gen ? static_cast<unsigned>(gen->dacSignalsCount() + (gen->digSignalsCount() != 0 ? 1 : 0)) : 0u;
    const unsigned long long words = static_cast<unsigned long long>(size) * n;
    if (words > UINT_MAX)
        return StdErrors::OutSignalPointCount();
    return error(M730_OutCycleLoadStart(m_hnd, static_cast<unsigned>(words)));
}

Error m730::privOutCycleLoadFinish()
{
    bool running;
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        running = m_outRunning;
    }
    // The wait flag is passed only when no output is running yet.
    return error(M730_OutCycleSetup(m_hnd, running ? 0u : cycleSetupWait));
}

DevOutSyncConfig *m730::outSyncConfigMutable()
{
    return mutableSpecConfig();
}

Error m730::protInAsyncDig(unsigned *val)
{
    quint32 din = 0;
    const Error err = error(M730_AsyncInDig(m_hnd, &din));
    // val may be null; it is written only on success.
    if (err.isSuccess() && val)
        *val = din;
    return err;
}

Error m730::protOutAsyncDac(int ch, double val)
{
    // On the R36, DAC channel 2 drives the relay bit of the pull-up word instead of a DAC: 0.5
    // sets the bit, 0.05 clears it. Other channels and types go to the DAC call.
    if (ch == 2 && name() == R36TypeInfo::name()) {
        // The third DAC channel of the R36 is its relay.
        m_pullups &= ~r36RelayBit;
        if (val > r36RelayOnAbove)
            m_pullups |= r36RelayBit;
        return error(M730_SetDigInPullup(m_hnd, m_pullups));
    }
    if (ch < 0)
        return StdErrors::InvalidParameter();
    return error(M730_AsyncOutDac(m_hnd, static_cast<unsigned>(ch), val, dacVoltsCalibrated));
}

Error m730::protOutAsyncDig(unsigned val, unsigned mask)
{
    const Error err = error(M730_AsyncOutDig(m_hnd, val, mask));
    // On success, bits of the previous value are kept where mask is set and taken from val where
    // it is clear: previous 0b1100, val 0b0011 and mask 0b0101 give 0b0110.
    if (err.isSuccess())
        m_lastDoutAsync = (m_lastDoutAsync & mask) | (val & ~mask);
    return err;
}

QHostAddress m730::netIpAddr() const
{
    quint32 addr = 0;
    // An API failure gives a null address.
    if (N730_GetIpAddr(m_hnd, &addr) != 0)
        return QHostAddress();
    return QHostAddress(addr);
}

size_t m730::cyclePointsLimit(const OutRamSignalGenerator *gen, double bufferWords)
{
    if (!gen)
        return 0;
    // Words per point, counted the same way as in privOutCycleLoadStart.
    const int n = gen->dacSignalsCount() + (gen->digSignalsCount() != 0 ? 1 : 0);
    if (n == 0)
        return 0;
    // The result is truncated: 3000.5 buffer words with 3 words per point give 1000 points. A null
    // generator or no signals give 0.
    return static_cast<size_t>(bufferWords / n);
}

} // namespace KvMeas
