/*
 * Declares an output-only device for tests, built from four parts: a type info that reports full
 * sync and async DAC and digital support, a config whose generation frequency is a plain field, a
 * device info, and the device itself, which implements each output primitive by logging it. The
 * device builds its config and info from one FakeOutTypeInfo. A test sets channel counts,
 * presetSupport or ramModeConfigurable on that type, and genFreq, maxCycle or preloadPoints on the
 * device. Injection setters shape what the next calls return, and the view methods read back what
 * arrived.
 */
#ifndef FAKEOUTDEVICE_H
#define FAKEOUTDEVICE_H

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QVector>

#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "devs/DeviceInfo.h"
#include "devs/DeviceTypeInfo.h"
#include "ifaces/out/DevOutAsyncDac.h"
#include "ifaces/out/DevOutAsyncDig.h"
#include "ifaces/out/DevOutInfo.h"
#include "ifaces/out/DevOutSync.h"
#include "ifaces/out/DevOutSyncConfig.h"
#include "ifaces/out/SyncModes/DevOutSyncIfaceCycle.h"
#include "ifaces/out/SyncModes/DevOutSyncIfaceStream.h"

// A device with only the output side, recording every primitive call, so the
// output engine can be driven without hardware.
class FakeOutTypeInfo : public KvMeas::DeviceTypeInfo, public KvMeas::DevOutInfo {
public:
    // Defaults to 2 DAC and 16 digital channels. Every DAC channel has the range -10 to 10, and
    // the generation frequency is capped at 1e6.
    FakeOutTypeInfo(int dacCnt = 2, int digCnt = 16) : dacChannels(dacCnt), digChannels(digCnt) {}

    QString deviceTypeName() const override { return QStringLiteral("FakeOut"); }
    // The type serves as its own output info, which is what FakeOutConfig is constructed from.
    const KvMeas::DevOutInfo *out() const override { return this; }

    bool outDacSyncSupport() const override { return true; }
    bool outDigSyncSupport() const override { return true; }
    bool outDacAsyncSupport() const override { return true; }
    bool outDigAsyncSupport() const override { return true; }
    bool outDacSyncModeCfgPerCh() const override { return false; }
    bool outSyncRamModeIsConfigurable() const override { return ramModeConfigurable; }
    bool outSyncChGenModeIsConfigurable() const override { return false; }
    double outSyncGenFreqMax() const override { return 1e6; }
    bool outSyncPresetSupport() const override { return presetSupport; }
    int outDacChannelsCnt() const override { return dacChannels; }
    int outDigChannelsCnt() const override { return digChannels; }
    double outDacMaxVal(int) const override { return 10; }
    double outDacMinVal(int) const override { return -10; }

    int dacChannels;
    int digChannels;
    // These are read on every call of the matching query, so a test can change them after the
    // device exists.
    bool ramModeConfigurable = true;
    bool presetSupport = true;
};

class FakeOutConfig : public KvMeas::DeviceConfig, public KvMeas::DevOutSyncConfig {
public:
    explicit FakeOutConfig(const KvMeas::DevOutInfo *info) : DevOutSyncConfig(info) {}
    // clone relies on this defaulted copy, which carries genFreq along with the base parts.
    FakeOutConfig(const FakeOutConfig &other) = default;

    const KvMeas::DevOutSyncConfig *outSyncConfig() const override { return this; }
    QString configDevTypeName() const override { return QStringLiteral("FakeOut"); }
    KvMeas::DeviceConfig *clone() const override { return new FakeOutConfig(*this); }
    double outSyncGenFreq() const override { return genFreq; }

    // Returned unchanged by outSyncGenFreq. tst_CycleMode sets 1e6, or 0 to reach the
    // invalid-frequency error.
    double genFreq = 1000;

protected:
    // Loading and saving cover only the sync signal settings. Updating has nothing to derive and
    // always succeeds.
    KvMeas::Error protLoadConfig(QSettings &set) override { return outSyncLoadSignalConfig(set); }
    KvMeas::Error protSaveConfig(QSettings &set) const override { return outSyncSaveSignalConfig(set); }
    KvMeas::Error protUpdateConfig() override { return KvMeas::Error::Success(); }
};

class FakeOutDevInfo : public KvMeas::DeviceInfo {
public:
    explicit FakeOutDevInfo(const KvMeas::DeviceTypeInfo *type) : DeviceInfo(type, QStringLiteral("1")) {}
    KvMeas::DeviceInfo *clone() const override { return new FakeOutDevInfo(*this); }
};

class FakeOutDevice : public KvMeas::Device,
                      public KvMeas::DevOutSync,
                      public KvMeas::DevOutSyncIfaceStream,
                      public KvMeas::DevOutSyncIfaceCycle,
                      public KvMeas::DevOutAsyncDac,
                      public KvMeas::DevOutAsyncDig {
    Q_OBJECT
public:
    // Bit flags: BothModes is StreamOnly | CycleOnly, and the constructor tests each bit
    // separately.
    enum Modes { StreamOnly = 1, CycleOnly = 2, BothModes = 3 };

    // The data of one send, copied so it outlives the caller's buffers.
    struct Block {
        QVector<double> dac;
        QVector<unsigned> dig;
    };

    explicit FakeOutDevice(const FakeOutTypeInfo *type, Modes modes = BothModes);
    ~FakeOutDevice() override;

    // The cast relies on the current config being the FakeOutConfig the constructor creates.
    FakeOutConfig *cfg() { return static_cast<FakeOutConfig *>(mutableConfig()); }

    // Reports opened without any open call. Open, close and configure do nothing and succeed.
    bool isOpened() const override { return true; }
    KvMeas::DevOutSync *devOutSync() override { return this; }
    KvMeas::DevOutAsyncDac *devOutAsyncDac() override { return this; }
    KvMeas::DevOutAsyncDig *devOutAsyncDig() override { return this; }

    KvMeas::Error privOutSyncSendData(const double *dac_data, unsigned dac_size, const unsigned *dig_data,
                                      unsigned dig_size, unsigned flags, unsigned tout) override;
    KvMeas::Error privOutSyncFlushData(unsigned tout) override;
    bool privOutSyncUnderflowOccured() override;
    KvMeas::Error privOutStreamInit() override;
    KvMeas::Error privOutStreamStart() override;
    KvMeas::Error privOutStreamStop(unsigned tout) override;
    unsigned privOutStreamPreloadPoints() override { return preloadPoints; }
    size_t outCycleGenMaxSize(const KvMeas::OutRamSignalGenerator *) const override { return maxCycle; }
    KvMeas::Error privOutCycleLoadStart(const KvMeas::OutRamSignalGenerator *generator, size_t size) override;
    KvMeas::Error privOutCycleLoadFinish() override;
    KvMeas::Error privOutCycleGenStart() override;
    KvMeas::Error privOutCycleGenStopRequest(unsigned tout) override;
    KvMeas::Error privOutCycleGenStop() override;

    // Thread-safe views of what the device received.
    QStringList calls() const;
    // Each view returns a copy taken under the lock, so a test can inspect it while sends
    // continue.
    QList<Block> blocks() const;
    int sendCount() const;
    void clearRecord();

    // Results of the next sends, in order; success once used up.
    void queueSendResults(const QList<KvMeas::Error> &results);
    // From this send on (counted from 1), every send returns busy.
    void setBusyFrom(int sendNumber);
    // Keyed by the bare call name as the log uses it, or by "send" for data sends. Setting a name
    // again replaces its earlier error.
    void setErrorFor(const QString &call, const KvMeas::Error &err);
    // Reported once by the next underflow query, which then clears it.
    void setUnderflow(bool underflow);

    // preloadPoints and maxCycle are returned directly by the matching overrides. tst_CycleMode
    // expects a maxCycle of 0 to let a 2,000,000-point cycle through.
    unsigned preloadPoints = 1000;
    size_t maxCycle = 0;
    // Filled by the constructor, stream before cycle. Each mode is also registered with
    // outSyncAddMode, and tests call mode methods through this list directly.
    QList<KvMeas::DevOutSyncModeImpl *> modes;

protected:
    KvMeas::Error protOpen() override { return KvMeas::Error::Success(); }
    KvMeas::Error protClose() override { return KvMeas::Error::Success(); }
    KvMeas::Error protConfigure(KvMeas::DeviceConfig *) override { return KvMeas::Error::Success(); }
    KvMeas::DevOutSyncConfig *outSyncConfigMutable() override { return cfg(); }
    KvMeas::Error protOutAsyncDac(int ch, double val) override;
    KvMeas::Error protOutAsyncDig(unsigned val, unsigned mask) override;

private:
    KvMeas::Error record(const QString &call, const QString &args = QString());

    // Mutable so the const views can lock. It guards every m_ field below, since sends and a
    // test's reads may come from different threads.
    mutable QMutex m_lock;
    QStringList m_calls;
    QList<Block> m_blocks;
    int m_sends = 0;
    // 0 disables the threshold. A positive value is the first send number, counted from 1, that
    // returns busy.
    int m_busyFrom = 0;
    QList<KvMeas::Error> m_sendResults;
    QHash<QString, KvMeas::Error> m_errors;
    bool m_underflow = false;
};

#endif
