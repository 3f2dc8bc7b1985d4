// Configuration calls. The Set calls stage settings, validated against the
// model; M730_Configure puts the staged settings into effect.
#include "sim_core.h"

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace m730sim {

namespace {
// Keeps a value that was realised before realisable again after a round trip
// through double.
constexpr double kRound = 1.0 - 1e-9;

bool syncModeOk(const ModelCaps &k, int mode, bool start)
{
    // Internal and digital-input modes are allowed on every model. External master is not allowed
    // on R36. The ADC level and edge modes are allowed only on R36 and only as start modes.
    switch (mode) {
    case M730_SYNC_INTERNAL:
    case M730_SYNC_DI_SYN1_RISE:
    case M730_SYNC_DI_SYN1_FALL:
    case M730_SYNC_DI_SYN2_RISE:
    case M730_SYNC_DI_SYN2_FALL:
        return true;
    case M730_SYNC_EXTERNAL_MASTER:
        return !k.isR36;
    case R36_SYNC_ADC_ABOVE_LEVEL:
    case R36_SYNC_ADC_BELOW_LEVEL:
    case R36_SYNC_ADC_EDGE_RISE:
    case R36_SYNC_ADC_EDGE_FALL:
        return k.isR36 && start;
    default:
        return false;
    }
}

unsigned maxAvg(const ModCfg &c)
{
    // Returns the largest averaging among the first lchCnt logical channels. It starts at 1, so an
    // avg of 0 counts as 1.
    unsigned a = 1;
    for (unsigned i = 0; i < c.lchCnt; i++)
        if (c.lch[i].avg > a)
            a = c.lch[i].avg;
    return a;
}

// Realised ADC settings of a configuration, checked against the model.
int realiseAdc(const Module &m, ModCfg *c)
{
    const ModelCaps &k = caps(m.d.model);
    double adc = c->adcFreq, frame = c->frameFreq;
    int r = calcAdc(c->ref(), c->lchCnt, &adc, &frame, &c->adcDiv, &c->frameTicks);
    if (r)
        return r;
    // Besides calcAdc's own limits, the realised rate must not exceed the model's maximum, and
    // rate times averaging must not exceed the reference. For example, with a 2 MHz reference and
    // avg 4, a rate above 500 kHz fails. Dividing by kRound lets a value that sits exactly on a
    // limit after rounding pass.
    if (adc > k.adcFreqMax / kRound || adc * maxAvg(*c) > c->ref() / kRound)
        return M730_ERR_INVALID_PARAMETER;
    // *c changes only on success, because calcAdc writes the dividers only when it returns 0.
    c->adcFreq = adc;
    c->frameFreq = frame;
    return 0;
}

int realiseOut(const Module &m, ModCfg *c)
{
    // Without an output divider the requested rate is ignored and the maximum is always used.
    double f = m.d.outDivider ? c->outFreq : M730_OUT_FREQ_MAX;
    int r = calcOut(c->ref(), &f, &c->outDiv);
    if (r)
        return r;
    c->outFreq = f;
    return 0;
}
} // namespace

int calcAdc(double ref, unsigned lchCnt, double *adcFreq, double *frameFreq, unsigned *adcDiv,
            unsigned *frameTicks)
{
    if (!adcFreq)
        return M730_ERR_NULL_POINTER;
    if (!std::isfinite(ref) || ref <= 0 || ref > 1e9 || !std::isfinite(*adcFreq) || *adcFreq <= 0 ||
        lchCnt > M730_ADC_CHANNELS_CNT)
        return M730_ERR_INVALID_PARAMETER;
    // The divider is rounded up so the realised rate never exceeds the request. For example, with
    // ref 2e6 and a request of 300000, 6.67 rounds up to 7, giving 285714.29 Hz. kRound keeps
    // exact multiples from rounding up: a 1e6 request gives 1.999999998, which rounds to 2.
    double div = std::ceil(ref / *adcFreq * kRound);
    if (div < 1)
        div = 1;
    if (div > 0xFFFFFFF)
        return M730_ERR_INVALID_PARAMETER;
    // A frame needs at least one divider period per logical channel, with a count of 0 treated as
    // 1. So 4 channels at divider 7 need at least 28 ticks.
    double minTicks = div * (lchCnt ? lchCnt : 1);
    double ticks = minTicks;
    // A null, non-finite or non-positive frame request gives the fastest frame. *frameFreq is
    // still written when the pointer is non-null.
    if (frameFreq && std::isfinite(*frameFreq) && *frameFreq > 0) {
        ticks = std::ceil(ref / *frameFreq * kRound);
        if (ticks < minTicks)
            ticks = minTicks;
        if (ticks > 0xFFFFFFFF)
            return M730_ERR_INVALID_PARAMETER;
    }
    *adcFreq = ref / div;
    if (frameFreq)
        *frameFreq = ref / ticks;
    if (adcDiv)
        *adcDiv = unsigned(div);
    if (frameTicks)
        *frameTicks = unsigned(ticks);
    return 0;
}

int calcOut(double ref, double *outFreq, unsigned *outDiv)
{
    if (!outFreq)
        return M730_ERR_NULL_POINTER;
    if (!std::isfinite(ref) || ref <= 0 || ref > 1e9 || !std::isfinite(*outFreq) || *outFreq <= 0)
        return M730_ERR_INVALID_PARAMETER;
    // The output rate is ref/(2*div), and divMin keeps it at or below M730_OUT_FREQ_MAX. For
    // example, with ref 2e6 and a request of 300000, 3.33 rounds up to 4, giving 250000 Hz.
    double divMin = std::ceil(ref / (2 * M730_OUT_FREQ_MAX) * kRound);
    double div = std::ceil(ref / (2 * *outFreq) * kRound);
    if (div < divMin)
        div = divMin;
    if (div < 1)
        div = 1;
    if (div > 0xFFFFFFFF)
        return M730_ERR_INVALID_PARAMETER;
    *outFreq = ref / (2 * div);
    if (outDiv)
        *outDiv = unsigned(div);
    return 0;
}

void defaultConfig(Module &m, ModCfg *c)
{
    const ModelCaps &k = caps(m.d.model);
    *c = ModCfg();
    for (unsigned i = 0; i < M730_ADC_CHANNELS_CNT; i++)
        c->lch[i].ch = i;
    c->refInt = k.defaultRef;
    c->adcFreq = k.adcFreqMax;
    c->frameFreq = k.adcFreqMax;
    c->outFreq = M730_OUT_FREQ_MAX;
    realiseAdc(m, c);
    realiseOut(m, c);
}

} // namespace m730sim

using namespace m730sim;

namespace {
// Runs fn on the module of an open handle under the module lock.
template <class F> int withModule(ApiCall &c, F fn)
{
    // Every result passes through c.done. If enter fails, fn never runs and the lock is not taken.
    int r = c.enter(true);
    if (r)
        return c.done(r);
    std::lock_guard<std::mutex> ml(c.mod->mtx);
    return c.done(fn(*c.mod));
}
} // namespace

extern "C" int M730_SetMode(t_m730_hnd hnd, unsigned mode)
{
    ApiCall c("M730_SetMode", hnd);
    c.args("mode=%u", mode);
    return withModule(c, [&](Module &m) {
        // Only FPGA mode is accepted; it clears any firmware that BfLoadFirmware staged.
        if (mode != M730_MODE_FPGA)
            return int(M730_ERR_INVALID_PARAMETER);
        m.staged.bfMode = false;
        m.staged.bfFile.clear();
        return 0;
    });
}

extern "C" int M730_BfLoadFirmware(t_m730_hnd hnd, const char *filename)
{
    ApiCall c("M730_BfLoadFirmware", hnd);
    c.args("file=%s", filename ? filename : "(null)");
    return withModule(c, [&](Module &m) {
        // Checks run in order: null name, then the feature flag, then busy, then the file. An
        // empty name skips fopen and gives FIRMWARE_FILE. A file that opens but is not a non-empty
        // regular file gives FIRMWARE.
        if (!filename)
            return int(M730_ERR_NULL_POINTER);
        if (!(m.d.devflags & M730_DEVFLAGS_BF_PRESENT))
            return int(M730_ERR_NOT_SUPPORTED);
        if (m.running)
            return int(M730_ERR_BUSY);
        struct stat st;
        FILE *f = *filename ? fopen(filename, "rb") : nullptr;
        if (!f)
            return int(M730_ERR_FIRMWARE_FILE);
        bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
        fclose(f);
        if (!ok)
            return int(M730_ERR_FIRMWARE);
        m.staged.bfMode = true;
        // Only the path is staged; the file's contents are not read here.
        m.staged.bfFile = filename;
        return 0;
    });
}

extern "C" int M730_SetLChannel(t_m730_hnd hnd, unsigned lch, unsigned ch, unsigned mode,
                                unsigned range, unsigned avg)
{
    ApiCall c("M730_SetLChannel", hnd);
    c.args("lch=%u ch=%u mode=%u range=%u avg=%u", lch, ch, mode, range, avg);
    return withModule(c, [&](Module &m) {
        const ModelCaps &k = caps(m.d.model);
        // Differential mode is limited to the first M730_ADC_DIFF_CHANNELS_CNT channels, and range
        // must be a valid index for the model.
        if (lch >= M730_ADC_CHANNELS_CNT || ch >= M730_ADC_CHANNELS_CNT || mode > M730_CH_MODE_ZERO ||
            (mode == M730_CH_MODE_DIFF && ch >= M730_ADC_DIFF_CHANNELS_CNT) ||
            range >= unsigned(k.rangesCnt) || avg > M730_AVG_MAX)
            return int(M730_ERR_INVALID_PARAMETER);
        m.staged.lch[lch] = LChannel{ch, mode, range, avg};
        return 0;
    });
}

extern "C" int M730_SetLChannelCount(t_m730_hnd hnd, unsigned lch_cnt)
{
    ApiCall c("M730_SetLChannelCount", hnd);
    c.args("cnt=%u", lch_cnt);
    return withModule(c, [&](Module &m) {
        if (lch_cnt > M730_ADC_CHANNELS_CNT)
            return int(M730_ERR_INVALID_PARAMETER);
        // A count of 0 is accepted; calcAdc treats it as one channel when it sizes the frame.
        m.staged.lchCnt = lch_cnt;
        return 0;
    });
}

extern "C" int M730_SetSyncMode(t_m730_hnd hnd, t_m730_sync_mode mode)
{
    ApiCall c("M730_SetSyncMode", hnd);
    c.args("mode=%d", mode);
    return withModule(c, [&](Module &m) {
        if (!syncModeOk(caps(m.d.model), mode, false))
            return int(M730_ERR_INVALID_PARAMETER);
        m.staged.syncMode = mode;
        return 0;
    });
}

extern "C" int M730_SetSyncStartMode(t_m730_hnd hnd, t_m730_sync_mode mode)
{
    ApiCall c("M730_SetSyncStartMode", hnd);
    c.args("mode=%d", mode);
    return withModule(c, [&](Module &m) {
        if (!syncModeOk(caps(m.d.model), mode, true))
            return int(M730_ERR_INVALID_PARAMETER);
        m.staged.startMode = mode;
        return 0;
    });
}

extern "C" int M730_SetRefFreq(t_m730_hnd hnd, t_m730_ref_freq freq)
{
    ApiCall c("M730_SetRefFreq", hnd);
    c.args("freq=%d", freq);
    return withModule(c, [&](Module &m) {
        bool std = freq == M730_REF_FREQ_2000KHZ || freq == M730_REF_FREQ_1500KHZ;
        if (caps(m.d.model).isR36) {
            // The R36 runs from its fixed 48 MHz oscillator; the choice of the
            // other models is accepted and has no effect.
            if (!std && freq != R36_REF_FREQ_48000KHZ)
                return int(M730_ERR_INVALID_PARAMETER);
            m.staged.refInt = R36_REF_FREQ_48000KHZ;
            return 0;
        }
        // Models other than R36 accept only the two standard frequencies.
        if (!std)
            return int(M730_ERR_INVALID_PARAMETER);
        m.staged.refInt = freq;
        return 0;
    });
}

extern "C" int M730_SetExtRefFreqValue(t_m730_hnd hnd, double freq)
{
    ApiCall c("M730_SetExtRefFreqValue", hnd);
    c.args("freq=%.6g", freq);
    return withModule(c, [&](Module &m) {
        // 0 is accepted; the upper bound depends on the model.
        if (!std::isfinite(freq) || freq < 0 || freq > caps(m.d.model).extRefMax)
            return int(M730_ERR_INVALID_PARAMETER);
        m.staged.refExt = freq;
        return 0;
    });
}

extern "C" int M730_SetAdcFreq(t_m730_hnd hnd, double *adc_freq, double *frame_freq)
{
    ApiCall c("M730_SetAdcFreq", hnd);
    c.args("adc=%.9g frame=%.9g", adc_freq ? *adc_freq : -1.0, frame_freq ? *frame_freq : -1.0);
    return withModule(c, [&](Module &m) {
        if (!adc_freq || !frame_freq)
            return int(M730_ERR_NULL_POINTER);
        // The change is made on a copy, so a rejected request leaves the staged settings
        // untouched. On success the realised rates are returned through both pointers, for example
        // 285714.29 for a 300000 request, as traced in calcAdc.
        ModCfg t = m.staged;
        t.adcFreq = *adc_freq;
        t.frameFreq = *frame_freq;
        if (!std::isfinite(t.adcFreq) || t.adcFreq <= 0 || !std::isfinite(t.frameFreq) ||
            t.frameFreq <= 0)
            return int(M730_ERR_INVALID_PARAMETER);
        int r = realiseAdc(m, &t);
        if (r)
            return r;
        m.staged = t;
        *adc_freq = t.adcFreq;
        *frame_freq = t.frameFreq;
        return 0;
    });
}

extern "C" int M730_SetAdcSyncStartValue(t_m730_hnd hnd, unsigned ch, unsigned mode,
                                         unsigned range, double value)
{
    ApiCall c("M730_SetAdcSyncStartValue", hnd);
    c.args("ch=%u mode=%u range=%u value=%.6g", ch, mode, range, value);
    return withModule(c, [&](Module &m) {
        // The level is limited to ±10 whatever range is chosen.
        if (ch >= M730_ADC_CHANNELS_CNT || mode > M730_CH_MODE_ZERO ||
            (mode == M730_CH_MODE_DIFF && ch >= M730_ADC_DIFF_CHANNELS_CNT) ||
            range >= unsigned(caps(m.d.model).rangesCnt) || !std::isfinite(value) ||
            std::fabs(value) > 10.0)
            return int(M730_ERR_INVALID_PARAMETER);
        m.staged.syncCh = ch;
        m.staged.syncChMode = mode;
        m.staged.syncChRange = range;
        m.staged.syncValue = value;
        return 0;
    });
}

extern "C" int M730_SetDigInPullup(t_m730_hnd hnd, uint32_t pullups)
{
    ApiCall c("M730_SetDigInPullup", hnd);
    c.args("pullups=0x%x", pullups);
    return withModule(c, [&](Module &m) {
        if (!m.d.pullupImpl)
            return int(M730_ERR_NOT_IMPLEMENTED);
        if (pullups & ~caps(m.d.model).pullupMask)
            return int(M730_ERR_INVALID_PARAMETER);
        // Resistors and the relay switch at once.
        m.staged.pullups = m.active.pullups = m.run.pullups = pullups;
        return 0;
    });
}

extern "C" int M730_SetOutFreq(t_m730_hnd hnd, double *out_freq)
{
    ApiCall c("M730_SetOutFreq", hnd);
    c.args("freq=%.9g", out_freq ? *out_freq : -1.0);
    return withModule(c, [&](Module &m) {
        if (!out_freq)
            return int(M730_ERR_NULL_POINTER);
        // This path has no finite-value check: with the divider, calcOut rejects bad values;
        // without it, any request, even a negative one, is replaced by M730_OUT_FREQ_MAX.
        ModCfg t = m.staged;
        t.outFreq = *out_freq;
        int r = realiseOut(m, &t);
        if (r)
            return r;
        m.staged = t;
        *out_freq = t.outFreq;
        return 0;
    });
}

extern "C" int M730_Configure(t_m730_hnd hnd, unsigned flags)
{
    ApiCall c("M730_Configure", hnd);
    c.args("flags=%u", flags);
    return withModule(c, [&](Module &m) {
        if (flags != 0)
            return int(M730_ERR_INVALID_PARAMETER);
        if (m.running)
            return int(M730_ERR_BUSY);
        ModCfg t = m.staged;
        // The whole staged set is realised again, because the channel count or the reference may
        // have changed since the last SetAdcFreq or SetOutFreq. A non-positive reference makes the
        // configuration invalid.
        if (!(t.ref() > 0) || realiseAdc(m, &t) || realiseOut(m, &t))
            return int(M730_ERR_INVALID_CONFIG);
        // The realised values are copied back into staged as well, so staged and active match
        // after success.
        m.staged = t;
        m.active = t;
        return 0;
    });
}

extern "C" int M730_CalcAdcFreq(double ref_freq, unsigned lch_cnt, double *adc_freq,
                                double *frame_freq, unsigned *adc_div, unsigned *frame_delay)
{
    ApiCall c("M730_CalcAdcFreq", nullptr);
    c.args("ref=%.9g cnt=%u adc=%.9g frame=%.9g", ref_freq, lch_cnt, adc_freq ? *adc_freq : -1.0,
           frame_freq ? *frame_freq : -1.0);
    int r = c.enterModule(nullptr);
    if (r)
        return c.done(r);
    unsigned div = 0, ticks = 0;
    r = calcAdc(ref_freq, lch_cnt, adc_freq, frame_freq, &div, &ticks);
    if (r == 0) {
        if (adc_div)
            *adc_div = div;
        if (frame_delay)
            *frame_delay = ticks - div * (lch_cnt ? lch_cnt : 1);
    }
    return c.done(r);
}

extern "C" int M730_CalcOutFreq(double ref_freq, double *out_freq, unsigned *out_div)
{
    ApiCall c("M730_CalcOutFreq", nullptr);
    c.args("ref=%.9g out=%.9g", ref_freq, out_freq ? *out_freq : -1.0);
    int r = c.enterModule(nullptr);
    if (r)
        return c.done(r);
    return c.done(calcOut(ref_freq, out_freq, out_div));
}

extern "C" int M730_CheckFeature(t_m730_hnd hnd, unsigned feature)
{
    ApiCall c("M730_CheckFeature", hnd);
    c.args("feature=%u", feature);
    return withModule(c, [&](Module &m) {
        // Only the output-divider feature on a module that has it answers 0; every other case
        // gives M730_ANSWER_NO.
        if (feature == M730_FEATURE_OUT_FREQ_DIV && m.d.outDivider)
            return 0;
        return M730_ANSWER_NO;
    });
}
