/*
 * Keeps the output settings of a device, one entry per DAC channel and per digital line, plus the
 * RAM mode. Each entry holds an enable flag, a signal, a generation mode and a preset. Channel
 * counts come from the device info, and per-channel setters ignore channels outside them while the
 * ones returning Error still report success. The load and save routines move these settings to and
 * from QSettings arrays. Signals go through the OutSignalFabric instance, and stored numbers are
 * checked before use.
 */
#include "DevOutSyncConfig.h"
#include "DevOutInfo.h"
#include "OutSignalFabric.h"

#include <QSettings>
#include <cmath>

namespace KvMeas {

namespace {

const char *const keyDacArray = "DacChSignals";
const char *const keyDigArray = "DoutChSignals";
const char *const keyEnabled = "en";
const char *const keyPresetGroup = "PresetValue";
const char *const keyPresetType = "type";
const char *const keyPresetValue = "value";
const char *const keyOutMode = "OutMode";

template <typename P>
typename P::Type readPresetType(const QSettings &set)
{
    bool ok = false;
    // A missing or unreadable type gives 0; any readable number is cast to the enum as it stands.
    const int type = set.value(keyPresetType, 0).toInt(&ok);
    return static_cast<typename P::Type>(ok ? type : 0);
}

// Digital levels are 32-bit words; keep in-range values exact and never let a
// stored number reach an undefined conversion.
quint32 toDigValue(double val)
{
    // For example, 5.7 gives 5 and 5e9 gives 4294967295. Going through qint32, -1 becomes
    // 0xFFFFFFFF and -3e9 is clamped to 0x80000000. NaN fails both tests and gives 0.
    if (val >= 0)
        return val >= 4294967295.0 ? 4294967295u : static_cast<quint32>(val);
    if (val < 0)
        return static_cast<quint32>(static_cast<qint32>(val <= -2147483648.0 ? -2147483648.0 : val));
    return 0;
}

// DAC channels and digital lines are stored alike, one array element each.
template <typename Params>
void saveChannelArray(QSettings &set, const char *arrayKey, const QVector<Params> &params)
{
    // With no channels nothing is written, not even the removal, so earlier stored entries stay.
    if (params.isEmpty())
        return;
    const OutSignalFabric *fabric = OutSignalFabric::instance();
    // Saved over an earlier save, the signal keys of a channel that has no
    // signal any more would otherwise stay and load again.
    set.remove(QLatin1String(arrayKey));
    set.beginWriteArray(arrayKey, params.size());
    for (int ch = 0; ch < params.size(); ++ch) {
        const Params &par = params.at(ch);
        set.setArrayIndex(ch);
        set.setValue(keyEnabled, par.enabled);
        if (par.sig)
            fabric->saveSignal(par.sig, set, QString());
        // The preset sits in its own subgroup of the element, its type stored as an int.
        set.beginGroup(keyPresetGroup);
        set.setValue(keyPresetType, int(par.preset.type));
        set.setValue(keyPresetValue, par.preset.value);
        set.endGroup();
    }
    set.endArray();
}

} // namespace

DevOutSyncConfig::DevOutSyncConfig(const DevOutInfo *info)
{
    // Null info leaves both channel lists empty.
    outSyncUpdateDevInfo(info);
}

DevOutSyncConfig::DevOutSyncConfig(const DevOutSyncConfig *cfg)
    : m_outRamSyncMode(cfg->m_outRamSyncMode), m_dacParams(cfg->m_dacParams), m_digParams(cfg->m_digParams),
      m_ram_mode_configurable(cfg->m_ram_mode_configurable)
{
}

void DevOutSyncConfig::outSyncUpdateDevInfo(const DevOutInfo *info)
{
    if (!info)
        return;
    m_ram_mode_configurable = info->outSyncRamModeIsConfigurable();
    // Resizing keeps the settings of channels that still exist; a negative count gives no
    // channels.
    m_dacParams.resize(qMax(0, info->outDacChannelsCnt()));
    m_digParams.resize(qMax(0, info->outDigChannelsCnt()));
}

void DevOutSyncConfig::outSyncDacChEnable(int ch, bool en)
{
    if (ch >= 0 && ch < m_dacParams.size())
        m_dacParams[ch].enabled = en;
}

void DevOutSyncConfig::outSyncDigChEnable(int ch, bool en)
{
    if (ch >= 0 && ch < m_digParams.size())
        m_digParams[ch].enabled = en;
}

Error DevOutSyncConfig::outSyncDacSetSignal(int ch, QSharedPointer<DacSignal> signal)
{
    if (ch >= 0 && ch < m_dacParams.size())
        m_dacParams[ch].sig = signal;
    return Error::Success();
}

Error DevOutSyncConfig::outSyncDigSetSignal(int ch, QSharedPointer<DigSignal> signal)
{
    if (ch >= 0 && ch < m_digParams.size())
        m_digParams[ch].sig = signal;
    return Error::Success();
}

bool DevOutSyncConfig::outSyncHasEnabledChannels() const
{
    for (int ch = 0; ch < outSyncDacChannelsCount(); ++ch) {
        // A channel counts when it is enabled and has a signal, whatever its generation mode.
        if (outSyncDacChEnabled(ch) && outSyncDacSignal(ch))
            return true;
    }
    for (int ch = 0; ch < outSyncDigChannelsCount(); ++ch) {
        if (outSyncDigChEnabled(ch) && outSyncDigSignal(ch))
            return true;
    }
    return false;
}

void DevOutSyncConfig::outSyncClearSignals()
{
    for (auto &par : m_dacParams)
        par.sig.clear();
    for (auto &par : m_digParams)
        par.sig.clear();
}

Error DevOutSyncConfig::outSyncDacSetPreset(int ch, DacPreset &preset)
{
    if (ch >= 0 && ch < m_dacParams.size())
        m_dacParams[ch].preset = preset;
    return Error::Success();
}

Error DevOutSyncConfig::outSyncDigSetPreset(int ch, DigPreset &preset)
{
    if (ch >= 0 && ch < m_digParams.size())
        m_digParams[ch].preset = preset;
    return Error::Success();
}

DevOutSyncConfig::OutSyncChGenMode DevOutSyncConfig::outSyncDacChGenMode(int ch) const
{
    // Out-of-range channels report the generation mode of a default channel entry.
    return ch >= 0 && ch < m_dacParams.size() ? m_dacParams.at(ch).gen_mode : DacChParams().gen_mode;
}

DevOutSyncConfig::OutSyncChGenMode DevOutSyncConfig::outSyncDigChGenMode(int ch) const
{
    return ch >= 0 && ch < m_digParams.size() ? m_digParams.at(ch).gen_mode : DigChParams().gen_mode;
}

Error DevOutSyncConfig::setOutSyncDacChGenMode(int ch, OutSyncChGenMode mode)
{
    if (ch >= 0 && ch < m_dacParams.size())
        m_dacParams[ch].gen_mode = mode;
    return Error::Success();
}

Error DevOutSyncConfig::outSyncSetRamMode(OutSyncRamMode mode)
{
    m_outRamSyncMode = mode;
    return Error::Success();
}

Error DevOutSyncConfig::outSyncLoadSignalConfig(QSettings &set)
{
    const OutSignalFabric *fabric = OutSignalFabric::instance();
    if (outSyncDacChannelsCount() > 0) {
        // beginReadArray returns the stored element count, which is 0 when the array is absent.
        const int size = set.beginReadArray(keyDacArray);
        // Only channels present both on the device and in the file are read; the rest keep their
        // current settings, and each read channel's signal is replaced by what the fabric reads.
        for (int ch = 0; ch < outSyncDacChannelsCount() && ch < size; ++ch) {
            set.setArrayIndex(ch);
            outSyncDacChEnable(ch, set.value(keyEnabled, false).toBool());
            outSyncDacSetSignal(ch, fabric->createDacSignal(set, QString()));
            DacPreset preset;
            set.beginGroup(keyPresetGroup);
            preset.type = readPresetType<DacPreset>(set);
            preset.value = OutSignalFabric::readNumber(set, keyPresetValue, 0);
            set.endGroup();
            outSyncDacSetPreset(ch, preset);
        }
        set.endArray();
    }
    if (outSyncDigChannelsCount() > 0) {
        const int size = set.beginReadArray(keyDigArray);
        for (int ch = 0; ch < outSyncDigChannelsCount() && ch < size; ++ch) {
            set.setArrayIndex(ch);
            outSyncDigChEnable(ch, set.value(keyEnabled, false).toBool());
            outSyncDigSetSignal(ch, fabric->createDigSignal(set, QString()));
            DigPreset preset;
            set.beginGroup(keyPresetGroup);
            preset.type = readPresetType<DigPreset>(set);
            // Digital presets pass through toDigValue, so any stored number becomes a 32-bit
            // level.
            preset.value = toDigValue(OutSignalFabric::readNumber(set, keyPresetValue, 0));
            set.endGroup();
            outSyncDigSetPreset(ch, preset);
        }
        set.endArray();
    }
    if (m_ram_mode_configurable) {
        bool ok = false;
        // A missing key selects stream mode, while a stored value other than cycle or stream is
        // ignored and the current mode kept. Without a configurable RAM mode the key is neither
        // read nor written.
        const int mode = set.value(keyOutMode, int(OutSyncRamModeStream)).toInt(&ok);
        if (ok && (mode == OutSyncRamModeCycle || mode == OutSyncRamModeStream))
            outSyncSetRamMode(static_cast<OutSyncRamMode>(mode));
    }
    return Error::Success();
}

Error DevOutSyncConfig::outSyncSaveSignalConfig(QSettings &set) const
{
    saveChannelArray(set, keyDacArray, m_dacParams);
    saveChannelArray(set, keyDigArray, m_digParams);
    if (m_ram_mode_configurable)
        set.setValue(keyOutMode, int(m_outRamSyncMode));
    return Error::Success();
}

} // namespace KvMeas
