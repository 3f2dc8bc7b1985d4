/*
 * Maps output signals to and from QSettings keys and builds one-line translated descriptions. Each
 * DAC signal type is recognised by its stored type name, and its parameters sit under a group
 * named by the caller's key, which GroupGuard enters and leaves. When reading, absent numbers fall
 * back to defaults, and a type matching none of the known names yields a null pointer. When
 * saving, the type and strict flag are written for any signal, and the type-specific numbers only
 * for the known DAC types.
 */
#include "OutSignalFabric.h"
#include "DacSignals/DacSignalConst.h"
#include "DacSignals/DacSignalPulse.h"
#include "DacSignals/DacSignalRamp.h"
#include "DacSignals/DacSignalSin.h"
#include "DigSignals/DigSignal.h"
#include "../../units/Units.h"

#include <QSettings>
#include <cmath>

namespace KvMeas {

namespace {

// Key names as stored in settings; renaming one makes existing stored values read as their
// defaults.
const char *const keyType = "type";
const char *const keyStrict = "strictPoints";
const char *const keyAmplitude = "amplitude";
const char *const keyOffset = "offset";
const char *const keyFrequency = "frequency";
const char *const keyPhase = "phase";
const char *const keyAmpPulse = "amp_pulse";
const char *const keyAmpPause = "amp_pause";
const char *const keyDutyCycle = "dutyCycle";
const char *const keyAmpInit = "amp_init";
const char *const keyAmpEnd = "amp_end";

// Used when a stored signal has no frequency key or no duty-cycle key.
const double defFrequency = 1000;
const double defDutyCycle = 0.5;

// Gives six significant digits in 'g' form: 1000 gives "1000" and 0.1234567 gives "0.123457".
QString num(double val)
{
    return QString::number(val, 'g', 6);
}

// Enters the group for the lifetime of the object when the key is not empty.
class GroupGuard {
public:
    // An empty key enters no group, so keys are read or written at the caller's current level.
    GroupGuard(QSettings &set, const QString &key) : m_set(set), m_entered(!key.isEmpty())
    {
        if (m_entered)
            m_set.beginGroup(key);
    }
    ~GroupGuard()
    {
        if (m_entered)
            m_set.endGroup();
    }
    // Not copyable, so that a copy cannot end the same group a second time.
    GroupGuard(const GroupGuard &) = delete;
    GroupGuard &operator=(const GroupGuard &) = delete;

private:
    QSettings &m_set;
    bool m_entered;
};

} // namespace

const OutSignalFabric *OutSignalFabric::instance()
{
    // A function-local static, created on first use and shared by all callers.
    static const OutSignalFabric fabric;
    return &fabric;
}

double OutSignalFabric::readNumber(const QSettings &set, const QString &key, double def)
{
    // Checked before parsing, so a missing key with def 1000 gives 1000 rather than 0.
    if (!set.contains(key))
        return def;
    bool ok = false;
    const double val = set.value(key).toDouble(&ok);
    if (!ok)
        return 0;
    return std::isfinite(val) ? val : def;
}

QSharedPointer<DacSignal> OutSignalFabric::createDacSignal(QSettings &set, const QString &key) const
{
    // The guard leaves the group on every return path below.
    GroupGuard group(set, key);
    const QString type = set.value(keyType).toString();
    if (type == DacSignalSin::signalTypeName()) {
        const double amp = readNumber(set, keyAmplitude, 0);
        const double offs = readNumber(set, keyOffset, 0);
        const double freq = readNumber(set, keyFrequency, defFrequency);
        const double pha = readNumber(set, keyPhase, 0);
        // The strict flag reads as false when absent.
        const bool strict = set.value(keyStrict, false).toBool();
        return QSharedPointer<DacSignal>(new DacSignalSin(amp, offs, freq, pha, strict));
    }
    if (type == DacSignalConst::signalTypeName())
        return QSharedPointer<DacSignal>(new DacSignalConst(readNumber(set, keyAmplitude, 0)));
    if (type == DacSignalPulse::signalTypeName()) {
        const double ampPulse = readNumber(set, keyAmpPulse, 0);
        const double ampPause = readNumber(set, keyAmpPause, 0);
        const double freq = readNumber(set, keyFrequency, defFrequency);
        const double duty = DacSignalPulse::boundDutyCycle(readNumber(set, keyDutyCycle, defDutyCycle));
        return QSharedPointer<DacSignal>(new DacSignalPulse(ampPulse, ampPause, freq, duty));
    }
    if (type == DacSignalRamp::signalTypeName()) {
        const double ampInit = readNumber(set, keyAmpInit, 0);
        const double ampEnd = readNumber(set, keyAmpEnd, 0);
        const double freq = readNumber(set, keyFrequency, defFrequency);
        return QSharedPointer<DacSignal>(new DacSignalRamp(ampInit, ampEnd, freq));
    }
    return QSharedPointer<DacSignal>();
}

QSharedPointer<DigSignal> OutSignalFabric::createDigSignal(QSettings &set, const QString &key) const
{
    Q_UNUSED(set)
    Q_UNUSED(key)
    return QSharedPointer<DigSignal>();
}

void OutSignalFabric::saveSignal(QSharedPointer<OutSignal> signal, QSettings &set, const QString &key) const
{
    // A null signal writes nothing, not even the group.
    if (!signal)
        return;
    GroupGuard group(set, key);
    const QString type = signal->typeName();
    // The type and strict flag are written for every signal; the remaining keys depend on the
    // type.
    set.setValue(keyType, type);
    set.setValue(keyStrict, signal->periodStrictPoints());
    if (type == DacSignalSin::signalTypeName()) {
        // The type name picks the branch, and the cast confirms the class. A signal that reports
        // this name without being this class keeps only its type and strict flag.
        const auto *sig = dynamic_cast<const DacSignalSin *>(signal.data());
        if (!sig)
            return;
        set.setValue(keyAmplitude, sig->amplitude());
        set.setValue(keyOffset, sig->offset());
        // Stores the requested frequency, not the real one the mode settled on, so a reload
        // requests the same frequency again.
        set.setValue(keyFrequency, sig->signalFreq());
        set.setValue(keyPhase, sig->phase());
    } else if (type == DacSignalConst::signalTypeName()) {
        const auto *sig = dynamic_cast<const DacSignalConst *>(signal.data());
        if (!sig)
            return;
        set.setValue(keyAmplitude, sig->amplitude());
    } else if (type == DacSignalPulse::signalTypeName()) {
        const auto *sig = dynamic_cast<const DacSignalPulse *>(signal.data());
        if (!sig)
            return;
        set.setValue(keyAmpPulse, sig->pulseAmplitude());
        set.setValue(keyAmpPause, sig->pauseAmplitude());
        set.setValue(keyFrequency, sig->signalFreq());
        set.setValue(keyDutyCycle, sig->dutyCycle());
    } else if (type == DacSignalRamp::signalTypeName()) {
        const auto *sig = dynamic_cast<const DacSignalRamp *>(signal.data());
        if (!sig)
            return;
        set.setValue(keyAmpInit, sig->initAmplitude());
        set.setValue(keyAmpEnd, sig->endAmplitude());
        set.setValue(keyFrequency, sig->signalFreq());
    }
}

QString OutSignalFabric::createSignalDescription(QSharedPointer<OutSignal> signal) const
{
    // A null signal has an empty description.
    if (!signal)
        return QString();
    // One substitution of all arguments, so that no substituted text is
    // searched for placeholders again.
    const QString type = signal->typeName();
    if (type == DacSignalSin::signalTypeName()) {
        const auto *sig = dynamic_cast<const DacSignalSin *>(signal.data());
        if (!sig)
            return QString();
        // Phase is held in radians and shown in degrees, so pi/2 shows as 90.
        return tr("%1: F = %2 %3, Amp = %4, Offs = %5, Phase = %6%7")
                .arg(DacSignalSin::signalName(), num(sig->signalFreq()), Units::Hz()->name(),
                     num(sig->amplitude()), num(sig->offset()), num(sig->phase() * 180 / M_PI),
                     Units::degree()->name());
    }
    if (type == DacSignalConst::signalTypeName()) {
        const auto *sig = dynamic_cast<const DacSignalConst *>(signal.data());
        if (!sig)
            return QString();
        return tr("%1: Value = %2").arg(DacSignalConst::signalName(), num(sig->amplitude()));
    }
    if (type == DacSignalPulse::signalTypeName()) {
        const auto *sig = dynamic_cast<const DacSignalPulse *>(signal.data());
        if (!sig)
            return QString();
        // The duty cycle is shown as a percentage, so 0.25 shows as 25.
        return tr("%1: F = %2 %3, D = %4 %, Amp Pulse = %5, Amp Pause = %6")
                .arg(DacSignalPulse::signalName(), num(sig->signalFreq()), Units::Hz()->name(),
                     num(100 * sig->dutyCycle()), num(sig->pulseAmplitude()), num(sig->pauseAmplitude()));
    }
    if (type == DacSignalRamp::signalTypeName()) {
        const auto *sig = dynamic_cast<const DacSignalRamp *>(signal.data());
        if (!sig)
            return QString();
        return tr("%1: F = %2 %3, Amp from %4 to %5")
                .arg(DacSignalRamp::signalName(), num(sig->signalFreq()), Units::Hz()->name(),
                     num(sig->initAmplitude()), num(sig->endAmplitude()));
    }
    // A type matching none of the names above has no description.
    return QString();
}

} // namespace KvMeas
