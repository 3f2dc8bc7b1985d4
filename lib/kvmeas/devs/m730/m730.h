#ifndef KVMEAS_M730_H
#define KVMEAS_M730_H

#include <QHostAddress>
#include <QString>
#include <atomic>
#include <mutex>
#include <vector>
#include "m730ModuleApi.h"
#include "devs/Device.h"
#include "devs/DeviceFrameReceiver.h"
#include "devs/DeviceFrameSender.h"
#include "ifaces/in/DevAdc.h"
#include "ifaces/in/DevInAsyncDig.h"
#include "ifaces/out/DevOutAsyncDac.h"
#include "ifaces/out/DevOutAsyncDig.h"
#include "ifaces/out/DevOutSync.h"
#include "ifaces/out/SyncModes/DevOutSyncIfaceCycle.h"
#include "ifaces/out/SyncModes/DevOutSyncIfaceStream.h"

namespace KvMeas {

class m730Config;
class m730Info;

// A module of the family behind one module API handle. ADC input and the
// DAC/digital output share the module's one data stream: whichever side
// starts first starts it, whichever stops last stops it.
class m730 : public Device,
             public DevAdc,
             public DevOutSync,
             public DevOutAsyncDac,
             public DevOutAsyncDig,
             public DevInAsyncDig,
             public DevOutSyncIfaceStream,
             public DevOutSyncIfaceCycle {
    Q_OBJECT
public:
    ~m730() override;

    void setNewDevrecord(const t_m730_devrec *devrec);
    t_m730_hnd devHandle() const { return m_hnd; }
    // The serial number as the module API record holds it, control
    // characters included: what other tools must be given to find the module
    // (serial() is cleaned for display).
    QString recordSerial() const;
    // The IPv4 address the record was made for, known without opening the
    // module; null for a module not reached over Ethernet.
    QHostAddress recordIpAddr() const;
    unsigned doutAsyncCurValue() const { return m_lastDoutAsync; }
    bool supportCustomOutFreq() const;

    const m730Config *devspecConfig() const;
    m730Config *mutableSpecConfig();
    const m730Info *devspecInfo() const;

    // A module API result as an Error: "<descr>: <module API text>".
    static Error error(int err, QString descr = QString());
    // A text field of a module API record: bounded by its buffer, decoded as
    // UTF-8 and stripped of control characters (records may come from the network).
    static QString recordText(const char *text, int size);

    DeviceInterface iface() const override;
    QString location() const override;
    bool isOpened() const override { return m_opened; }
    DevOutSync *devOutSync() override { return this; }
    DevOutAsyncDac *devOutAsyncDac() override { return this; }
    DevOutAsyncDig *devOutAsyncDig() override { return this; }
    DevAdc *devAdc() override { return this; }
    DevInAsyncDig *devInAsyncDig() override { return this; }

    bool adcIsRunning() const override;
    Error adcEnable() override;
    Error adcDisable() override;
    Error adcGetData(double *data, unsigned size, unsigned flags, unsigned tout, unsigned *recvd_size) override;

    // Builds the device information of an opened module from its report.
    virtual m730Info *createInfo(const t_m730_info *info) const = 0;

    Error privOutStreamInit() override;
    Error privOutStreamStart() override;
    Error privOutStreamStop(unsigned tout) override;
    unsigned privOutStreamPreloadPoints() override;
    Error privOutSyncSendData(const double *dac_data, unsigned dac_size, const unsigned *dig_data,
                              unsigned dig_size, unsigned flags, unsigned tout) override;
    Error privOutSyncFlushData(unsigned tout) override;
    bool privOutSyncUnderflowOccured() override;
    Error privOutCycleLoadStart(const OutRamSignalGenerator *gen, size_t size) override;
    Error privOutCycleLoadFinish() override;
    Error privOutCycleGenStart() override;
    Error privOutCycleGenStopRequest(unsigned tout) override;
    Error privOutCycleGenStop() override;

    // Raw word transfer for the frame receiver and sender.
    Error rawWordsReceive(unsigned *wrds, unsigned size, unsigned tout, unsigned *recvd_size);
    Error rawWordsSend(const unsigned *wrds, unsigned size, unsigned tout, unsigned *sent_size);

    static constexpr quint32 streamAdc = M730_STREAM_ADC;
    static constexpr quint32 streamDac1 = M730_STREAM_DAC1;
    static constexpr quint32 streamDac2 = M730_STREAM_DAC2;
    static constexpr quint32 streamDout = M730_STREAM_DOUT;
    static constexpr quint32 streamsOut = M730_STREAM_ALL_OUT;

protected:
    m730(const t_m730_devrec *devrec, const m730Info *info);

    Error protOpen() override;
    Error protClose() override;
    Error protConfigure(DeviceConfig *cfg) override;
    Error protAdcStart() override;
    Error protAdcStop() override;
    Error protInAsyncDig(unsigned *val) override;
    Error protOutAsyncDac(int ch, double val) override;
    Error protOutAsyncDig(unsigned val, unsigned mask) override;
    DevOutSyncConfig *outSyncConfigMutable() override;

    // Stops generation and joins its stream thread, which calls into the whole
    // object: each model calls it first thing in its destructor.
    void stopGeneration();

    // IPv4 address of a module with Ethernet; null when it cannot be read.
    QHostAddress netIpAddr() const;

    // Points of a cycle when the module's cycle memory of bufferWords words
    // is shared by every DAC signal and one word for all digital lines.
    static size_t cyclePointsLimit(const OutRamSignalGenerator *gen, double bufferWords);

private:
    Error setOutStreams();
    // Words the module did not take belong to the run that sent them: they
    // are dropped when output stops, when its streams are selected anew and
    // when the module is opened. Called only by the sender's user of the moment.
    void dropUnsentWords();
    // Disables the output streams selected last; the caller holds m_streamLock
    // and the module stream is stopped.
    Error releaseOutStreams();
    unsigned defaultSendTout(unsigned words) const { return words / 1000 + 3000; }

    DeviceFrameReceiver<m730, unsigned> m_receiver;
    DeviceFrameSender<m730, unsigned> m_sender;
    t_m730_devrec m_devrec;
    t_m730_hnd m_hnd;
    bool m_opened;
    // Written under m_streamLock; the stream thread reads it while sending.
    std::atomic<quint32> m_outStreams;
    bool m_outRunning;
    quint32 m_inRunning;
    // Output streams to disable once the ADC side stops the module stream.
    bool m_outRelease;
    quint32 m_lastDoutAsync;
    quint32 m_pullups;
    // Non-recursive; a standard mutex so that thread checkers see every hand-over.
    std::mutex m_streamLock;

    // Send buffers, reused from block to block.
    std::vector<quint32> m_sendWords;
    std::vector<double> m_dac1;
    std::vector<double> m_dac2;
};

} // namespace KvMeas

#endif
