/*
 * Holds the m730 family's device configuration (ADC channel averaging, sync and
 * reference-frequency choices, pull-ups, output generation frequency, asynchronous digital output
 * and Blackfin settings) on top of the shared ADC sequence and synchronous-output configurations.
 * Setters clamp or ignore bad values. protUpdateConfig has the module API confirm the output
 * frequency, then updates the ADC side. protSaveConfig and protLoadConfig use the same QSettings
 * keys. Loading replaces a field only with a valid stored value, a missing key mostly reading as
 * its default, and usually reports a warning otherwise.
 */
#include "m730Config.h"
#include "m730.h"
#include "m730TypeInfo.h"
#include "log/Log.h"

#include <QSettings>
#include <QtMath>
#include <limits>

namespace KvMeas {

namespace {

// Integer settings value; false when the key is there but holds no integer.
bool readInt(const QSettings &set, const QString &key, int def, int *val)
{
    // A missing key yields def with ok true, so the default counts as valid; only a stored
    // non-integer fails, leaving *val untouched.
    bool ok = false;
    const int v = set.value(key, def).toInt(&ok);
    if (ok)
        *val = v;
    return ok;
}

// Like readInt, but NaN and infinities are also refused, so a stored "inf" never reaches a
// frequency; *val is written only on success.
bool readDouble(const QSettings &set, const QString &key, double def, double *val)
{
    bool ok = false;
    const double v = set.value(key, def).toDouble(&ok);
    if (ok && qIsFinite(v)) {
        *val = v;
        return true;
    }
    return false;
}

// A 32-bit word written either as a signed or as an unsigned integer.
bool readWord(const QSettings &set, const QString &key, quint32 def, quint32 *val)
{
    // Read through 64 bits so both forms fit: -1 and 4294967295 both become 0xFFFFFFFF, while
    // anything below -2^31 or above 2^32-1 is refused.
    bool ok = false;
    const qlonglong v = set.value(key, def).toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<quint32>::max())
        return false;
    *val = static_cast<quint32>(v);
    return true;
}

} // namespace

m730Config::m730Config()
    : DevAdcStdSeq32Config(m730TypeInfo::defaultInfo()), DevOutSyncConfig(m730TypeInfo::defaultInfo())
{
    const m730TypeInfo *def = m730TypeInfo::defaultInfo();
    // Averaging 1 on every channel, the same value adcChAvg reports for channels outside the
    // array.
    for (auto &ch : m_params.Adc.Ch)
        ch.Avg = 1;
    m_params.Sync.FreqMode = M730_SYNC_INTERNAL;
    m_params.Sync.StartMode = M730_SYNC_INTERNAL;
    m_params.Sync.RefFreqInternal = static_cast<t_m730_ref_freq>(qRound(def->RefFreqInternal()));
    // Starts at a usable value, not 0: nothing that divides by the reference
    // may ever see 0 after a switch to an external frequency mode.
    m_params.Sync.RefFreqExternal = ext_ref_freq_default;
    m_params.Sync.AdcSyncChannel = 0;
    m_params.Sync.AdcSyncChannelMode = 0;
    m_params.Sync.AdcSyncChannelRange = 0;
    m_params.Sync.AdcSyncValue = 0;
    m_params.Pullups = 0;
    // Starts at half the default type's maximum ADC frequency; m_results.OutFreq mirrors it until
    // protUpdateConfig stores a confirmed value.
    m_params.Out.Freq = def->adcFreqMax() / 2;
    m_params.Out.doutAsyncEn = false;
    m_params.Out.doutAsyncVal = 0;
    m_params.Blackfin.Enabled = false;
    m_results.OutFreq = m_params.Out.Freq;
}

m730Config::m730Config(const m730Config *cfg)
    : DeviceConfig(), DevAdcStdSeq32Config(cfg), DevOutSyncConfig(cfg), m_params(cfg->m_params),
      m_results(cfg->m_results)
{
}

QString m730Config::typeConfigName()
{
    return QStringLiteral("m730");
}

QString m730Config::configDevTypeName() const
{
    return typeConfigName();
}

DeviceConfig *m730Config::clone() const
{
    return new m730Config(this);
}

// Any nonzero frequency or start mode counts as an external start.
bool m730Config::adcExternalStart() const
{
    return m_params.Sync.FreqMode != 0 || m_params.Sync.StartMode != 0;
}

// The frequency last confirmed by protUpdateConfig, not the requested Out.Freq.
double m730Config::outSyncGenFreq() const
{
    return m_results.OutFreq;
}

int m730Config::adcChAvg(int ch) const
{
    // Out-of-range channels report 1 instead of reading past the array.
    if (ch < 0 || ch >= adc_channels_cnt)
        return 1;
    return m_params.Adc.Ch[ch].Avg;
}

bool m730Config::adcTypeHasR36Ref() const
{
    // R36 types are recognised by an internal reference of exactly R36_REF_FREQ_48000KHZ; without
    // adcInfo the answer is false.
    return adcInfo() && adcInfo()->RefFreqInternal() == R36_REF_FREQ_48000KHZ;
}

// The R36 has one internal reference; a configuration made or loaded before
// the module's own type was known must not hand it another one.
t_m730_ref_freq m730Config::refFreqInternal() const
{
    return adcTypeHasR36Ref() ? R36_REF_FREQ_48000KHZ : m_params.Sync.RefFreqInternal;
}

double m730Config::refFreq() const
{
    // External modes use the user-given frequency, which the constructor, setter and loader keep
    // positive and at most ext_ref_freq_max.
    return m_params.Sync.FreqMode != 0 ? m_params.Sync.RefFreqExternal : static_cast<double>(refFreqInternal());
}

void m730Config::adcSetChAvg(int ch, int avg)
{
    if (ch < 0 || ch >= adc_channels_cnt)
        return;
    // Clamped, not refused: -3 becomes 0 and anything above adc_avg_max becomes adc_avg_max.
    m_params.Adc.Ch[ch].Avg = qBound(0, avg, adc_avg_max);
}

void m730Config::setAdcSyncValue(int ch, int mode, int range, double val)
{
    // Stored unchecked; only protLoadConfig validates these fields.
    m_params.Sync.AdcSyncChannel = ch;
    m_params.Sync.AdcSyncChannelMode = mode;
    m_params.Sync.AdcSyncChannelRange = range;
    m_params.Sync.AdcSyncValue = val;
}

void m730Config::setRefFreqInternal(t_m730_ref_freq val)
{
    // On R36 types any request is replaced by the fixed reference; elsewhere zero or negative
    // values are ignored.
    if (adcTypeHasR36Ref())
        m_params.Sync.RefFreqInternal = R36_REF_FREQ_48000KHZ;
    else if (val > 0)
        m_params.Sync.RefFreqInternal = val;
}

void m730Config::setRefFreqExternal(double val)
{
    // NaN, infinities, zero and negatives are ignored, while too-large values are capped at
    // ext_ref_freq_max rather than refused.
    if (!qIsFinite(val) || val <= 0)
        return;
    m_params.Sync.RefFreqExternal = qMin(val, ext_ref_freq_max);
}

Error m730Config::protUpdateConfig()
{
    // A frequency the module did not confirm is not the one it would play:
    // it never replaces the one held, and generation at it is refused.
    double outFreq = m_params.Out.Freq;
    // outFreq is adjusted in place on a copy, so Out.Freq keeps the request and each update
    // recomputes from it against the current reference.
    const int res = M730_CalcOutFreq(refFreq(), &outFreq, nullptr);
    if (res == 0)
        m_results.OutFreq = outFreq;
    Error err = Error::Success();
    // A failure is an error only when synchronous output has enabled channels; otherwise it is
    // logged as a warning.
    if (res != 0 && outSyncHasEnabledChannels())
        err = m730::error(res, tr("Calculate output frequency"));
    else if (res != 0)
        Log::instance()->report(LogLevel::Warning, tr("Calculate output frequency"), nullptr, m730::error(res));
    // The ADC side is updated even after an output error; when both fail the output error is
    // returned.
    const Error adcErr = protAdcUpdateConfig();
    return err.isSuccess() ? adcErr : err;
}

Error m730Config::adcAdjustFreq(double *adcFreq, double *adcChFreq) const
{
    const double ref = refFreq();
    // Starting at 1 keeps a channel averaging of 0 from dividing by zero.
    int max_avg = 1;
    for (int ch = 0; ch < adc_channels_cnt; ++ch) {
        if (adcChEnabled(ch))
            max_avg = qMax(max_avg, m_params.Adc.Ch[ch].Avg);
    }
    // The highest averaging among enabled channels caps the ADC frequency: with a reference of
    // 2000 and averaging 4 it is capped at 500 before M730_CalcAdcFreq adjusts it further.
    if (*adcFreq > ref / max_avg)
        *adcFreq = ref / max_avg;
    return m730::error(M730_CalcAdcFreq(ref, adcEnabledChCnt(), adcFreq, adcChFreq, nullptr, nullptr),
                       tr("Calculate adc frequency"));
}

Error m730Config::protSaveConfig(QSettings &set) const
{
    set.beginGroup(QStringLiteral("Adc"));
    set.beginWriteArray(QStringLiteral("Channels"), adc_channels_cnt);
    for (int ch = 0; ch < adc_channels_cnt; ++ch) {
        set.setArrayIndex(ch);
        set.setValue(QStringLiteral("Avg"), m_params.Adc.Ch[ch].Avg);
    }
    set.endArray();
    set.endGroup();

    set.setValue(QStringLiteral("SyncFreqMode"), static_cast<int>(m_params.Sync.FreqMode));
    set.setValue(QStringLiteral("SyncStartMode"), static_cast<int>(m_params.Sync.StartMode));
    set.setValue(QStringLiteral("AdcSyncChannel"), m_params.Sync.AdcSyncChannel);
    set.setValue(QStringLiteral("AdcSyncChannelMode"), m_params.Sync.AdcSyncChannelMode);
    set.setValue(QStringLiteral("AdcSyncChannelRange"), m_params.Sync.AdcSyncChannelRange);
    set.setValue(QStringLiteral("AdcSyncValue"), m_params.Sync.AdcSyncValue);
    // Saved through refFreqInternal, so R36 types store their fixed reference whatever the field
    // holds.
    set.setValue(QStringLiteral("RefFreq"), static_cast<int>(refFreqInternal()));
    set.setValue(QStringLiteral("ExtRefFreq"), m_params.Sync.RefFreqExternal);
    set.setValue(QStringLiteral("Pullups"), static_cast<int>(m_params.Pullups));
    set.setValue(QStringLiteral("OutFreq"), m_params.Out.Freq);
    set.beginGroup(QStringLiteral("AsyncDout"));
    set.setValue(QStringLiteral("Enabled"), m_params.Out.doutAsyncEn);
    set.setValue(QStringLiteral("Value"), static_cast<unsigned>(m_params.Out.doutAsyncVal));
    set.endGroup();
    set.setValue(QStringLiteral("BlackfinEnable"), m_params.Blackfin.Enabled);
    set.setValue(QStringLiteral("BlackfinFirmFile"), m_params.Blackfin.FileName);

    // ADC base settings are saved first, and only the signal save's result is returned.
    protAdcSaveConfig(set);
    return outSyncSaveSignalConfig(set);
}

Error m730Config::protLoadConfig(QSettings &set)
{
    set.beginGroup(QStringLiteral("Adc"));
    // The stored count is clamped to the channel array, so a file listing more channels cannot
    // index past it; channels it lacks are reset to 1 below.
    const int stored = qBound(0, set.beginReadArray(QStringLiteral("Channels")), int(adc_channels_cnt));
    for (int ch = 0; ch < stored; ++ch) {
        set.setArrayIndex(ch);
        int avg = 0;
        if (readInt(set, QStringLiteral("Avg"), 1, &avg) && avg >= 0 && avg <= adc_avg_max)
            m_params.Adc.Ch[ch].Avg = avg;
        else
            reportLoadWarning(tr("Invalid channel %1 average value").arg(ch + 1));
    }
    set.endArray();
    set.endGroup();
    for (int ch = stored; ch < adc_channels_cnt; ++ch)
        m_params.Adc.Ch[ch].Avg = 1;

    int ival = 0;
    // Frequency modes 0 to 7 and start modes 0 to 11 are accepted; any other value keeps the held
    // mode.
    if (readInt(set, QStringLiteral("SyncFreqMode"), 0, &ival) && ival >= 0 && ival <= 7)
        m_params.Sync.FreqMode = static_cast<t_m730_sync_mode>(ival);
    else
        reportLoadWarning(tr("Invalid sync frequency mode"));

    if (readInt(set, QStringLiteral("SyncStartMode"), 0, &ival) && ival >= 0 && ival <= 11)
        m_params.Sync.StartMode = static_cast<t_m730_sync_mode>(ival);
    else
        reportLoadWarning(tr("Invalid sync start mode"));

    if (readInt(set, QStringLiteral("AdcSyncChannel"), 0, &ival) && ival >= 0 && ival < adc_channels_cnt)
        m_params.Sync.AdcSyncChannel = ival;
    else
        reportLoadWarning(tr("Invalid AdcSyncChannel"));

    // Only an input mode the start channel can have: the module refuses any
    // other, and the start channel is written at every configuration.
    if (readInt(set, QStringLiteral("AdcSyncChannelMode"), 0, &ival) && ival >= AdcChModeComm
        && ival <= AdcChModeZero
        && (ival != AdcChModeDiff || m_params.Sync.AdcSyncChannel < adc_diff_channels_cnt))
        m_params.Sync.AdcSyncChannelMode = ival;
    else
        reportLoadWarning(tr("Invalid AdcSyncChannelMode"));

    // Without adcInfo there are no ranges, so any stored range is refused and warned about.
    const int ranges = adcInfo() ? adcInfo()->adcRangesCnt(0) : 0;
    if (readInt(set, QStringLiteral("AdcSyncChannelRange"), 0, &ival) && ival >= 0 && ival < ranges)
        m_params.Sync.AdcSyncChannelRange = ival;
    else
        reportLoadWarning(tr("Invalid AdcSyncChannelRange"));

    double dval = 0;
    // A missing key is reported instead of passing as its default 0; accepted values lie within
    // -10 to 10.
    if (set.contains(QStringLiteral("AdcSyncValue")) && readDouble(set, QStringLiteral("AdcSyncValue"), 0, &dval)
        && dval >= -10 && dval <= 10)
        m_params.Sync.AdcSyncValue = dval;
    else
        reportLoadWarning(tr("Invalid AdcSyncValue"));

    // R36 types ignore the stored value; other types accept only the two listed internal
    // references.
    if (adcTypeHasR36Ref()) {
        m_params.Sync.RefFreqInternal = R36_REF_FREQ_48000KHZ;
    } else if (readInt(set, QStringLiteral("RefFreq"), M730_REF_FREQ_2000KHZ, &ival)
               && (ival == M730_REF_FREQ_1500KHZ || ival == M730_REF_FREQ_2000KHZ)) {
        m_params.Sync.RefFreqInternal = static_cast<t_m730_ref_freq>(ival);
    } else {
        reportLoadWarning(tr("Invalid internal reference frequency value"));
    }

    if (readDouble(set, QStringLiteral("ExtRefFreq"), ext_ref_freq_default, &dval) && dval > 0
        && dval <= ext_ref_freq_max)
        m_params.Sync.RefFreqExternal = dval;
    else
        reportLoadWarning(tr("Invalid external reference frequency value"));

    quint32 word = 0;
    // Pull-ups and, below, the asynchronous output value are kept silently when the stored word is
    // invalid.
    if (readWord(set, QStringLiteral("Pullups"), 0, &word))
        m_params.Pullups = word;

    // The limit comes from the default type info, not from the module's own adcInfo.
    const double out_max = m730TypeInfo::defaultInfo()->outSyncGenFreqMax();
    if (readDouble(set, QStringLiteral("OutFreq"), out_max, &dval) && dval > 0 && dval <= out_max)
        m_params.Out.Freq = dval;
    else
        reportLoadWarning(tr("Invalid output frequency value"));

    set.beginGroup(QStringLiteral("AsyncDout"));
    // Booleans and the firmware file name are taken as stored, with no validation.
    m_params.Out.doutAsyncEn = set.value(QStringLiteral("Enabled"), false).toBool();
    if (readWord(set, QStringLiteral("Value"), 0, &word))
        m_params.Out.doutAsyncVal = word;
    set.endGroup();

    m_params.Blackfin.Enabled = set.value(QStringLiteral("BlackfinEnable"), false).toBool();
    m_params.Blackfin.FileName = set.value(QStringLiteral("BlackfinFirmFile"), QString()).toString();

    // Loaded in the same order protSaveConfig wrote them; only the signal load's result is
    // returned.
    protAdcLoadConfig(set);
    return outSyncLoadSignalConfig(set);
}

} // namespace KvMeas
