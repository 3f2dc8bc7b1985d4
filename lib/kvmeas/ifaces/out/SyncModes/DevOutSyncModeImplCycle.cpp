#include "DevOutSyncModeImplCycle.h"
#include "DevOutSyncIfaceCycle.h"
#include "../DevOutSync.h"
#include "../OutRamSignalGenerator.h"
#include "../../../StdErrors.h"
#include "../../../devs/Device.h"
#include "../../../log/Log.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace KvMeas {

namespace {

// Without a device limit the cycle still has to fit 32 bits.
const quint64 unboundedCycle = std::numeric_limits<quint32>::max();

// Converts a double to a count clamped to 32 bits; negatives and NaN give 0, so the cast below
// stays defined.
quint64 toCount(double val)
{
    if (!(val >= 0))
        return 0;
    if (val >= double(unboundedCycle))
        return unboundedCycle;
    return static_cast<quint64>(val);
}


} // namespace

DevOutSyncModeImplCycle::DevOutSyncModeImplCycle(Device *dev, DevOutSyncIfaceCycle *iface, QObject *parent)
    : DevOutSyncModeImpl(parent), m_dev(dev), m_iface(iface)
{
}

// Euclid's algorithm: gcd(12, 18) = 6, and gcd(0, 0) = 0.
quint64 DevOutSyncModeImplCycle::gcd(quint64 a, quint64 b)
{
    while (b != 0) {
        const quint64 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

quint64 DevOutSyncModeImplCycle::lcm(quint64 a, quint64 b)
{
    const quint64 d = gcd(a, b);
    // Divides before multiplying to keep the product small: lcm(4, 6) = 4 / 2 * 6 = 12. The result
    // is 0 only when a or b is 0.
    return d == 0 ? 0 : a / d * b;
}

// Expands val as a continued fraction with nearest-integer terms. It returns 1 with n/d set once a
// convergent is within rel_err, and 0 otherwise; on 0 the outputs hold the last convergent that
// fit, or 0/1. For 0.75, the terms 1 and -4 give 1/1, then 3/4, which is exact.
int DevOutSyncModeImplCycle::rat_approx(double val, qint64 *out_n, qint64 *out_d, qint64 max_d, double rel_err)
{
    enum { maxTerms = 20 };
    // Terms beyond this can only give denominators or products out of range.
    const double maxTerm = 4503599627370496.0; // 2^52
    qint64 terms[maxTerms];
    *out_n = 0;
    *out_d = 1;
    if (!std::isfinite(val))
        return 0;
    // Zero is exact as 0/1.
    if (val == 0)
        return 1;

    double x = val;
    qint64 sign = 1;
    for (int i = 0; i < maxTerms; ++i) {
        // A negative remainder flips the sign applied to this and all later terms, so floor always
        // works on a positive x.
        if (x < 0) {
            sign = -sign;
            x = -x;
        }
        if (!std::isfinite(x) || x > maxTerm)
            return 0;
        double t = std::floor(x);
        // Rounds to the nearest integer, so the next remainder may be negative.
        if (x - t > 0.5)
            t += 1;
        terms[i] = sign * static_cast<qint64>(t);
        x = 1 / (x - t);

        // Rebuilds the convergent from the newest term back to the first, with num/den becoming
        // terms[j] + den/num at each step. An overflow ends the search instead of wrapping.
        qint64 num = terms[i];
        qint64 den = 1;
        for (int j = i - 1; j >= 0; --j) {
            qint64 prod;
            qint64 next;
            if (__builtin_mul_overflow(terms[j], num, &prod) || __builtin_add_overflow(prod, den, &next))
                return 0;
            den = num;
            num = next;
        }
        // Keeps the denominator positive; negating the 64-bit minimum would overflow, so that case
        // ends the search.
        if (den < 0) {
            if (num == std::numeric_limits<qint64>::min() || den == std::numeric_limits<qint64>::min())
                return 0;
            num = -num;
            den = -den;
        }
        // A denominator past the caller's limit ends the search, leaving the previous convergent
        // in the outputs.
        if (den > max_d)
            return 0;
        *out_n = num;
        *out_d = den;
        if (std::fabs(double(num) / double(den) / val - 1) <= rel_err)
            return 1;
    }
    return 0;
}

// Grows the cycle length L signal by signal. The ratio of f to F/L, the frequency of one L-point
// cycle, is approximated as n/d, and L is multiplied by d. For example, with F 1000 and signals of
// 100 and 250 Hz: 0.1 gives 1/10 and L 10; then 250/100 = 2.5 gives 5/2 and L 20, which holds 2
// and 5 whole periods.
Error DevOutSyncModeImplCycle::outCalcCycleSigsParams(const QSharedPointer<OutRamSignalGenerator> &generator,
                                                      double out_freq, quint64 max_sig_size,
                                                      quint64 *res_size) const
{
    const double F = out_freq;
    // A limit of 0, or one beyond 32 bits, both mean the 32-bit cap.
    const quint64 bound = (max_sig_size == 0 || max_sig_size > unboundedCycle) ? unboundedCycle : max_sig_size;
    const QList<QSharedPointer<OutSignal>> signals_ = generator->allSignals();
    quint64 L = 1;

    for (const auto &sig : signals_) {
        double f = sig->signalFreq();
        // A signal without a frequency leaves L unchanged; with a device limit set, it fails only
        // if even lcm(L, minPoints) exceeds that limit.
        if (f <= 0) {
            if (max_sig_size != 0 && lcm(L, sig->minPoints()) > max_sig_size)
                return StdErrors::OutSignalPointCount();
            continue;
        }
        // A signal faster than F over its minimum points is slowed to that limit; for example, 2
        // points at F 1000 caps f at 500.
        if (sig->minPoints() * f > F)
            f = F / sig->minPoints();
        const double r = f / (F / double(L));
        qint64 n = 0;
        qint64 d = 1;
        // The denominator is limited to bound / L, so L * d never exceeds bound.
        rat_approx(r, &n, &d, static_cast<qint64>(bound / L), m_cycle_freq_rel_err);
        // n is 0 when no usable convergent fit within the limit, so no cycle length can be found.
        if (n == 0)
            return StdErrors::OutSignalPointCount();
        L *= static_cast<quint64>(d);
    }

    // A second pass, run only after the final L is known and all signals are accepted, so a
    // failure above leaves every signal untouched.
    for (const auto &sig : signals_) {
        const double f = sig->signalFreq();
        if (f <= 0) {
            // Frequency-less signals get only the point rate.
            sig->setRealParams(OutSignal::unspecifiedFreq(), F);
        } else if (!sig->periodStrictPoints()) {
            // Non-strict: the nearest whole number of periods in L sets the real frequency; with L
            // 20 and F 1000, f 130 gives p = 3 and a real frequency of 150 Hz.
            quint64 p = toCount(double(L) * f / F + 0.5);
            if (p < 1)
                p = 1;
            sig->setRealParams(double(p) * F / double(L), F);
        } else {
            // Strict: integer points per period q, then p periods in L, then q recomputed as L /
            // p. With F 1000, f 300 and L 10: q = 3, p = 3, q = 10 / 3 = 3, giving a real
            // frequency of 333.3 Hz.
            quint64 q = toCount(F / f + 0.5);
            if (q < sig->minPoints())
                q = sig->minPoints();
            quint64 p = toCount(double(L) / double(q) + 0.5);
            if (p < 1)
                p = 1;
            q = L / p;
            if (q < sig->minPoints())
                q = sig->minPoints();
            sig->setRealParams(F / double(q), F);
        }
    }
    *res_size = L;
    return Error::Success();
}

Error DevOutSyncModeImplCycle::outSyncModeImplSigSet(QSharedPointer<OutRamSignalGenerator> generator)
{
    const size_t M = m_iface->outCycleGenMaxSize(generator.data());
    // The generation frequency comes from the device's current output configuration; a missing
    // device, controller or configuration reads as 0 and is refused.
    DevOutSync *outSync = m_dev ? m_dev->devOutSync() : nullptr;
    const DevOutSyncConfig *cfg = outSync ? outSync->outSyncConfig() : nullptr;
    const double F = cfg ? cfg->outSyncGenFreq() : 0;
    if (!std::isfinite(F) || F <= 0)
        return StdErrors::OutGenFreqInvalid();
    for (const auto &sig : generator->allSignals()) {
        if (!sig->signalParamsValid())
            return StdErrors::OutSignalInvalidParams();
    }

    quint64 size = 0;
    const Error err = outCalcCycleSigsParams(generator, F, M, &size);
    // The mode's generator and size change only on success, so a refused set keeps the previous
    // ones.
    if (err.isSuccess()) {
        m_sig_size = static_cast<size_t>(size);
        m_generator = generator;
    }
    return err;
}

Error DevOutSyncModeImplCycle::loadCycle()
{
    if (!m_generator)
        return StdErrors::OutSignalInvalidParams();
    // Every load starts the signals from their first point, so that a reload
    // holds the same cycle.
    m_generator->genSignalsInit();
    QVector<double> dacData;
    QVector<unsigned int> digData;
    // The device gets the size first. The whole cycle is then generated in memory, sent as one
    // block with flags 0 and timeout 0, flushed, and the load finished. The first failure skips
    // the remaining steps and is the result that is logged.
    Error err = m_iface->privOutCycleLoadStart(m_generator.data(), m_sig_size);
    if (err.isSuccess())
        err = m_generator->genNextData(m_sig_size, dacData, digData);
    if (err.isSuccess()) {
        err = m_iface->privOutSyncSendData(dacData.constData(), static_cast<unsigned>(dacData.size()),
                                           digData.constData(), static_cast<unsigned>(digData.size()), 0, 0);
    }
    if (err.isSuccess())
        err = m_iface->privOutSyncFlushData(0);
    if (err.isSuccess())
        err = m_iface->privOutCycleLoadFinish();

    // The texts are only marked for translation here; logResult translates them in the same
    // context.
    logResult(err, QT_TRANSLATE_NOOP("KvMeas::Device", "Output cycle generation setup done successfully"),
              QT_TRANSLATE_NOOP("KvMeas::Device", "Output cycle generation setup error"));
    return err;
}

void DevOutSyncModeImplCycle::logResult(const Error &err, const char *okText, const char *errText) const
{
    // Success is logged at detail level and failure as an error carrying err, both attributed to
    // the device.
    if (err.isSuccess())
        Log::instance()->detail(QCoreApplication::translate("KvMeas::Device", okText), m_dev);
    else
        Log::instance()->error(QCoreApplication::translate("KvMeas::Device", errText), err, m_dev);
}

Error DevOutSyncModeImplCycle::outSyncModeImplStartPrepare()
{
    return loadCycle();
}

Error DevOutSyncModeImplCycle::outSyncModeImplSigUpdate()
{
    return loadCycle();
}

Error DevOutSyncModeImplCycle::outSyncModeImplStart()
{
    // Clears a request error left from an earlier run so that it cannot become this run's stop
    // result.
    m_stopReqErr = Error::Success();
    const Error err = m_iface->privOutCycleGenStart();
    logResult(err, QT_TRANSLATE_NOOP("KvMeas::Device", "Output cycle generation started successfully"),
              QT_TRANSLATE_NOOP("KvMeas::Device", "Output cycle generation start error"));
    return err;
}

Error DevOutSyncModeImplCycle::outSyncModeImplStopRequest(unsigned tout)
{
    // Kept so that the following stop wait reports it.
    m_stopReqErr = m_iface->privOutCycleGenStopRequest(tout);
    return m_stopReqErr;
}

Error DevOutSyncModeImplCycle::outSyncModeImplStopWait()
{
    // The stop completes whatever the request returned; a refused request is
    // the stop's result, logged here once.
    Error err = m_iface->privOutCycleGenStop();
    if (!m_stopReqErr.isSuccess())
        err = m_stopReqErr;
    // Reset so that the next start and stop begin clean.
    m_stopReqErr = Error::Success();
    logResult(err, QT_TRANSLATE_NOOP("KvMeas::Device", "Output cycle generation stopped successfully"),
              QT_TRANSLATE_NOOP("KvMeas::Device", "Output cycle generation stop error"));
    return err;
}

} // namespace KvMeas
