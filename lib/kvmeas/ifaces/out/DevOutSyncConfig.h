#ifndef KVMEAS_DEVOUTSYNCCONFIG_H
#define KVMEAS_DEVOUTSYNCCONFIG_H

#include <QSharedPointer>
#include <QVector>
#include "DacSignals/DacSignal.h"
#include "DigSignals/DigSignal.h"
#include "../../Error.h"

class QSettings;

namespace KvMeas {

class DevOutInfo;
class DeviceConfig;

// The output part of a device configuration: per channel enable flag, signal,
// preset and generation mode, and the RAM mode of the whole device.
class DevOutSyncConfig {
public:
    enum OutSyncRamMode {
        OutSyncRamModeCycle = 0,
        OutSyncRamModeStream = 1
    };

    enum OutSyncChGenMode {
        OutSyncChGenModeRam = 0,
        OutSyncChGenModeHard = 1
    };

    template <typename T>
    struct Preset {
        // int-based so that a type read from a file outside the list is stored as is
        enum Type : int {
            TypeFirstPoint = 0,
            TypeSpecValue = 1,
            TypeDontChange = 2
        };
        Type type = TypeFirstPoint;
        T value = T();
    };

    typedef Preset<double> DacPreset;
    typedef Preset<quint32> DigPreset;

    template <typename SigClass, typename PresetType>
    struct ChParams {
        bool enabled = false;
        PresetType preset;
        QSharedPointer<SigClass> sig;
        OutSyncChGenMode gen_mode = OutSyncChGenModeRam;

        void init(bool en, QSharedPointer<SigClass> signal, const PresetType &pr, OutSyncChGenMode mode)
        {
            enabled = en;
            sig = signal;
            preset = pr;
            gen_mode = mode;
        }
    };

    struct DacChParams : public ChParams<DacSignal, DacPreset> {
        DacChParams() = default;
        explicit DacChParams(const DacChParams *other) : ChParams<DacSignal, DacPreset>(*other) {}
    };

    struct DigChParams : public ChParams<DigSignal, DigPreset> {
        DigChParams() = default;
        explicit DigChParams(const DigChParams *other) : ChParams<DigSignal, DigPreset>(*other) {}
    };

    explicit DevOutSyncConfig(const DevOutInfo *info);
    explicit DevOutSyncConfig(const DevOutSyncConfig *cfg);

    virtual double outSyncGenFreq() const = 0;
    virtual void outSyncDacChEnable(int ch, bool en);
    virtual void outSyncDigChEnable(int ch, bool en);
    virtual Error outSyncDacSetSignal(int ch, QSharedPointer<KvMeas::DacSignal> signal);
    virtual Error outSyncDigSetSignal(int ch, QSharedPointer<KvMeas::DigSignal> signal);
    virtual void outSyncClearSignals();
    virtual Error outSyncDacSetPreset(int ch, DacPreset &preset);
    virtual Error outSyncDigSetPreset(int ch, DigPreset &preset);
    virtual OutSyncChGenMode outSyncDacChGenMode(int ch) const;
    virtual OutSyncChGenMode outSyncDigChGenMode(int ch) const;
    virtual Error setOutSyncDacChGenMode(int ch, OutSyncChGenMode mode);
    virtual Error outSyncSetRamMode(OutSyncRamMode mode);

    bool outSyncDacChEnabled(int ch) const { return dacValid(ch) && m_dacParams.at(ch).enabled; }
    bool outSyncDigChEnabled(int ch) const { return digValid(ch) && m_digParams.at(ch).enabled; }
    QSharedPointer<KvMeas::DacSignal> outSyncDacSignal(int ch) const { return dacValid(ch) ? m_dacParams.at(ch).sig : nullptr; }
    QSharedPointer<KvMeas::DigSignal> outSyncDigSignal(int ch) const { return digValid(ch) ? m_digParams.at(ch).sig : nullptr; }
    DacPreset outSyncDacPreset(int ch) const { return dacValid(ch) ? m_dacParams.at(ch).preset : DacPreset(); }
    DigPreset outSyncDigPreset(int ch) const { return digValid(ch) ? m_digParams.at(ch).preset : DigPreset(); }
    OutSyncRamMode outSyncRamMode() const { return m_outRamSyncMode; }
    int outSyncDacChannelsCount() const { return m_dacParams.size(); }
    int outSyncDigChannelsCount() const { return m_digParams.size(); }
    // Some DAC channel or digital line is enabled and holds a signal.
    bool outSyncHasEnabledChannels() const;

    Error outSyncLoadSignalConfig(QSettings &set);
    Error outSyncSaveSignalConfig(QSettings &set) const;

protected:
    // Channel numbers outside the device's counts are ignored by the setters
    // and read as defaults, so a configuration built for another variant
    // never indexes past its tables.
    bool dacValid(int ch) const { return ch >= 0 && ch < m_dacParams.size(); }
    bool digValid(int ch) const { return ch >= 0 && ch < m_digParams.size(); }

    // Lives only as a base part of a device configuration.
    ~DevOutSyncConfig() = default;

    // Follows the device type's channel counts; existing channels are kept.
    void outSyncUpdateDevInfo(const DevOutInfo *info);

private:
    friend class DeviceConfig;

    OutSyncRamMode m_outRamSyncMode = OutSyncRamModeCycle;
    QVector<DacChParams> m_dacParams;
    QVector<DigChParams> m_digParams;
    bool m_ram_mode_configurable = false;
};

} // namespace KvMeas

#endif
