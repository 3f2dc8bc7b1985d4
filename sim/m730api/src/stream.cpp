// Streams, data transfer, conversion, output status, cyclic output and
// asynchronous I/O.
#include "sim_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace m730sim;

namespace {

using Clock = std::chrono::steady_clock;

int openModule(ApiCall &c)
{
    return c.enter(true);
}

bool dacPresent(const Module &m)
{
    return (m.d.devflags & M730_DEVFLAGS_DAC_PRESENT) != 0;
}

// True only while the stream runs with output on and this output stream is among those playing.
bool outBusy(const Module &m, uint32_t bit)
{
    return m.running && m.outOn && (m.outStreams & bit);
}

Clock::time_point deadlineAfter(unsigned ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

// Wakes at the deadline or when `seconds` of module time should have passed
// (real pacing only: manual clocks notify on every step).
Clock::time_point wakeAt(const Module &m, double seconds, Clock::time_point deadline)
{
    // Manual and free clocks get only the deadline, as does an infinite wait.
    if (m.pacing != M730SIM_PACING_REAL || !std::isfinite(seconds))
        return deadline;
    // Waits of under 1 ms are raised to 1 ms (e.g. 0.0002 s becomes 0.001 s), so a due or overdue
    // wake cannot spin.
    seconds = std::max(seconds, 0.001);
    auto t = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return std::min(t, deadline);
}

} // namespace

extern "C" int M730_StreamsEnable(t_m730_hnd hnd, uint32_t streams)
{
    ApiCall c("M730_StreamsEnable", hnd);
    c.args("streams=0x%x", streams);
    int r = openModule(c);
    if (r)
        return c.done(r);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    // Only the ADC and output stream bits are accepted.
    if (streams & ~(M730_STREAM_ADC | M730_STREAM_ALL_OUT))
        return c.done(M730_ERR_INVALID_PARAMETER);
    if ((streams & (M730_STREAM_DAC1 | M730_STREAM_DAC2)) && !dacPresent(m))
        return c.done(M730_ERR_NOT_SUPPORTED);
    // Only newly enabled bits matter. While running, the ADC may join, but adding any output
    // stream is refused.
    uint32_t added = streams & ~m.streams;
    if (m.running) {
        if (added & M730_STREAM_ALL_OUT)
            return c.done(M730_ERR_BUSY);
        advance(m, m.now());
        if (added & M730_STREAM_ADC) {
            // The ADC joins a stream that runs for the output.
            m.run.lchCnt = m.active.lchCnt;
            std::copy(std::begin(m.active.lch), std::end(m.active.lch), std::begin(m.run.lch));
            adcStart(m, m.now());
        }
    }
    // Takes effect on the next start when nothing runs.
    m.streams |= streams;
    return c.done(0);
}

extern "C" int M730_StreamsDisable(t_m730_hnd hnd, uint32_t streams)
{
    ApiCall c("M730_StreamsDisable", hnd);
    c.args("streams=0x%x", streams);
    int r = openModule(c);
    if (r)
        return c.done(r);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    if (streams & ~(M730_STREAM_ADC | M730_STREAM_ALL_OUT))
        return c.done(M730_ERR_INVALID_PARAMETER);
    // Disabling a stream that is not enabled is not an error; only bits that are both requested
    // and enabled are checked.
    uint32_t removed = streams & m.streams;
    if (m.running) {
        if (removed & M730_STREAM_ALL_OUT)
            return c.done(M730_ERR_BUSY);
        advance(m, m.now());
        if (removed & M730_STREAM_ADC)
            m.adcOn = false;
    }
    m.streams &= ~streams;
    return c.done(0);
}

extern "C" int M730_GetEnabledStreams(t_m730_hnd hnd, uint32_t *streams)
{
    ApiCall c("M730_GetEnabledStreams", hnd);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (!streams)
        return c.done(M730_ERR_NULL_POINTER);
    std::lock_guard<std::mutex> lk(c.mod->mtx);
    *streams = c.mod->streams;
    c.args("-> 0x%x", *streams);
    return c.done(0);
}

extern "C" int M730_StreamsStart(t_m730_hnd hnd)
{
    ApiCall c("M730_StreamsStart", hnd);
    int r = openModule(c);
    if (r)
        return c.done(r);
    std::lock_guard<std::mutex> lk(c.mod->mtx);
    return c.done(streamsStart(*c.mod));
}

extern "C" int M730_StreamsStop(t_m730_hnd hnd)
{
    ApiCall c("M730_StreamsStop", hnd);
    int r = openModule(c);
    if (r)
        return c.done(r);
    std::lock_guard<std::mutex> lk(c.mod->mtx);
    if (c.mod->running)
        streamsStop(*c.mod);
    else
        c.mod->outFifo.clear(); // a preload goes with a stop before the start
    return c.done(0);
}

extern "C" int M730_IsRunning(t_m730_hnd hnd)
{
    ApiCall c("M730_IsRunning", hnd);
    int r = openModule(c);
    if (r)
        return c.done(r);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    advance(m, m.now());
    // Reports 0 while running and M730_ANSWER_NO otherwise, after bringing the module up to date.
    return c.done(m.running ? 0 : M730_ANSWER_NO);
}

extern "C" int M730_Recv(t_m730_hnd hnd, uint32_t *wrds, unsigned size, unsigned tout)
{
    ApiCall c("M730_Recv", hnd);
    c.args("size=%u tout=%u", size, tout);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (!wrds && size)
        return c.done(M730_ERR_NULL_POINTER);
    Module &m = *c.mod;
    std::unique_lock<std::mutex> lk(m.mtx);
    size_t want = size;
    // A non-negative c.maxWords caps each call below the caller's size.
    if (c.maxWords >= 0)
        want = std::min<size_t>(want, size_t(c.maxWords));
    auto deadline = deadlineAfter(tout);
    for (;;) {
        if (!m.present)
            return c.done(M730_ERR_DEVICE_DISCONNECTED);
        const size_t lc = m.gens.size();
        // ADC words come only from a running, enabled ADC with channels, a finite start time and a
        // clock.
        bool producing = m.running && m.adcOn && lc && std::isfinite(m.adcT0) && !m.adcNoClock;
        if (m.pacing == M730SIM_PACING_FREE && producing && adcFifoWords(m) < want) {
            // Rounds the missing words up to whole frames. With want 10, 3 buffered and lc 4,
            // (7+3)/4 gives 2 frames. The target time lies half a frame past the frame that
            // completes them.
            uint64_t frames = (want - adcFifoWords(m) + lc - 1) / lc;
            double tn = m.adcT0 + (m.adcFrames + frames + 0.5) / m.run.frameFreq;
            m.freeTime = std::max(m.freeTime, tn);
        }
        if (m.pacing == M730SIM_PACING_FREE) {
            // In free pacing advance writes straight into the caller's buffer, up to want words.
            // The pointer is cleared right after, so no later advance writes there.
            m.adcDirect = wrds;
            m.adcDirectRoom = want;
            m.adcDirectFill = 0;
        }
        advance(m, m.now());
        m.adcDirect = nullptr;
        size_t avail = adcFifoWords(m);
        // Free pacing does a single pass, since its time is pushed ahead instead of waited for.
        if (avail >= want || !m.running || m.pacing == M730SIM_PACING_FREE || Clock::now() >= deadline)
            break;
        // Seconds until enough frames exist. INFINITY when nothing is produced makes wakeAt return
        // the deadline.
        double need = producing ? m.adcT0 + (m.adcFrames + double(want - avail) / lc + 0.5) / m.run.frameFreq - m.now()
                                : INFINITY;
        m.cv.wait_until(lk, wakeAt(m, need, deadline));
    }
    // Words that went straight to the reader come before the buffered ones.
    const size_t direct = m.pacing == M730SIM_PACING_FREE ? m.adcDirectFill : 0;
    m.adcDirectFill = 0;
    adcMaterialize(m, want - direct);
    size_t n = direct + m.adcFifo.pop(wrds + direct, std::min(want - direct, m.adcFifo.size()));
    // With no words, a pending overflow is reported once and then cleared, and a stopped stream
    // reports not running. A running stream that timed out returns 0.
    if (n == 0) {
        if (m.adcOverflow) {
            m.adcOverflow = false;
            return c.done(M730_ERR_ADC_OVERFLOW);
        }
        if (!m.running)
            return c.done(M730_ERR_STREAM_NOT_RUNNING);
    }
    return c.done(int(n));
}

extern "C" int M730_Send(t_m730_hnd hnd, const uint32_t *wrds, unsigned size, unsigned tout)
{
    ApiCall c("M730_Send", hnd);
    c.args("size=%u tout=%u", size, tout);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (!wrds && size)
        return c.done(M730_ERR_NULL_POINTER);
    Module &m = *c.mod;
    std::unique_lock<std::mutex> lk(m.mtx);
    size_t want = size;
    if (c.maxWords >= 0)
        want = std::min<size_t>(want, size_t(c.maxWords));
    // While a cycle loads, Send fills the shadow buffer instead of the FIFO and ignores the stream
    // check. Words past the cycle size are not taken, and the count taken is returned.
    if (m.shadowLoading) {
        size_t n = std::min(want, m.shadow.size() - m.shadowFill);
        if (n)
            memcpy(&m.shadow[m.shadowFill], wrds, n * sizeof *wrds);
        m.shadowFill += n;
        return c.done(int(n));
    }
    if (!(m.streams & M730_STREAM_ALL_OUT))
        return c.done(M730_ERR_NO_STREAMS);
    if (m.outFifo.capacity() == 0)
        m.outFifo.reset(m.d.outFifoWords);
    auto deadline = deadlineAfter(tout);
    size_t sent = 0;
    for (;;) {
        if (!m.present)
            return c.done(M730_ERR_DEVICE_DISCONNECTED);
        advance(m, m.now());
        // push returns how many words fit; the rest is retried after waiting.
        sent += m.outFifo.push(wrds + sent, want - sent);
        if (sent == want || Clock::now() >= deadline)
            break;
        // A buffer that does not drain (stream stopped, cycle playing) is
        // waited for like a slow one: callers retrying at once would spin.
        bool draining = m.running && m.outOn && !m.cycleOn;
        // Points to drain before the remainder fits, plus one. With 100 words left, 20 words of
        // room and nOut 2, that is 80/2+1 = 41 points.
        double pts = draining ? double(want - sent - m.outFifo.room()) / m.nOut + 1 : INFINITY;
        // Free pacing moves module time forward to that point and retries at once without waiting.
        if (draining && m.pacing == M730SIM_PACING_FREE) {
            m.freeTime = std::max(m.freeTime, m.outT0 + (m.outDue + pts + 0.5) / m.run.outFreq);
            continue;
        }
        m.cv.wait_until(lk, wakeAt(m, pts / m.run.outFreq, deadline));
    }
    return c.done(int(sent));
}

extern "C" int M730_ProcessAdcData(t_m730_hnd hnd, const uint32_t *wrds, double *data,
                                   unsigned *count, unsigned flags)
{
    ApiCall c("M730_ProcessAdcData", hnd);
    c.args("count=%u flags=%u", count ? *count : 0u, flags);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (!count)
        return c.done(M730_ERR_NULL_POINTER);
    if (*count && (!wrds || !data))
        return c.done(M730_ERR_NULL_POINTER);
    if (flags & ~M730_PROC_FLAG_VOLT)
        return c.done(M730_ERR_INVALID_PARAMETER);
    Module &m = *c.mod;
    unsigned lc;
    // Scale per logical channel: with M730_PROC_FLAG_VOLT it is the range's rangeMax/32767 volts
    // per code, otherwise 1.0, which yields raw signed codes.
    double lsb[M730_ADC_CHANNELS_CNT];
    {
        std::lock_guard<std::mutex> lk(m.mtx);
        lc = m.run.lchCnt;
        for (unsigned i = 0; i < lc; i++)
            lsb[i] = (flags & M730_PROC_FLAG_VOLT) ? caps(m.d.model).rangeMax[m.run.lch[i].range] / 32767.0 : 1.0;
    }
    const unsigned n = *count;
    // Data with no channels configured cannot be aligned, so nothing counts as converted.
    if (n && !lc) {
        *count = 0;
        return c.done(M730_ERR_DATA_ALIGN);
    }
    // The upper half of every word: the ADC tag and the word's channel.
    uint32_t tagCh[M730_ADC_CHANNELS_CNT];
    for (unsigned i = 0; i < lc; i++)
        tagCh[i] = (uint32_t(M730_WORD_TAG_ADC) << (M730_WORD_TAG_SHIFT - 16)) | i;
    // Converted a run at a time without a branch per word; only a run with
    // a word out of place is looked through again for the first such word.
    const unsigned kRun = 4096;
    unsigned ch = 0;
    for (unsigned j = 0; j < n;) {
        const unsigned end = std::min(n, j + kRun);
        // ORs each word's XOR against its expected upper half, so any nonzero result means at
        // least one word in the run is out of place.
        uint32_t misplaced = 0;
        // One channel needs no rotating index.
        if (lc == 1) {
            const uint32_t t = tagCh[0];
            const double s = lsb[0];
            for (unsigned i = j; i < end; i++) {
                misplaced |= (wrds[i] >> 16) ^ t;
                data[i] = int16_t(wrds[i] & 0xFFFF) * s;
            }
        } else {
            unsigned k = ch;
            for (unsigned i = j; i < end; i++) {
                misplaced |= (wrds[i] >> 16) ^ tagCh[k];
                data[i] = int16_t(wrds[i] & 0xFFFF) * lsb[k];
                if (++k == lc)
                    k = 0;
            }
        }
        // Rescans the run from its starting channel and stops at the first bad word. count becomes
        // its index, so the words before it stay valid. A match always exists because misplaced is
        // nonzero.
        if (misplaced) {
            for (unsigned i = j;; i++) {
                if ((wrds[i] >> 16) != tagCh[ch]) {
                    *count = i;
                    return c.done(M730_ERR_DATA_ALIGN);
                }
                if (++ch == lc)
                    ch = 0;
            }
        }
        // Carries the channel phase into the next run: with lc 3 and a full run of 4096 words, ch
        // moves on by 4096 % 3 = 1.
        ch = (ch + (end - j)) % lc;
        j = end;
    }
    return c.done(0);
}

extern "C" int M730_PrepareData(t_m730_hnd hnd, const double *dac1, const double *dac2,
                                const uint32_t *dout, unsigned size, unsigned flags, uint32_t *result)
{
    ApiCall c("M730_PrepareData", hnd);
    c.args("size=%u flags=%u", size, flags);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (flags & ~(M730_DAC_FLAG_VOLT | M730_DAC_FLAG_CALIBR))
        return c.done(M730_ERR_INVALID_PARAMETER);
    Module &m = *c.mod;
    uint32_t streams;
    {
        std::lock_guard<std::mutex> lk(m.mtx);
        // The stream set is read once under the lock, and encoding runs without it.
        streams = m.streams & M730_STREAM_ALL_OUT;
    }
    if (!streams)
        return c.done(M730_ERR_NO_STREAMS);
    // Only the sources of enabled streams must be non-null.
    if (size && (!result || ((streams & M730_STREAM_DAC1) && !dac1) ||
                 ((streams & M730_STREAM_DAC2) && !dac2) || ((streams & M730_STREAM_DOUT) && !dout)))
        return c.done(M730_ERR_NULL_POINTER);
    uint64_t clamps = 0;
    const Model model = m.d.model;
    const bool volts = flags & M730_DAC_FLAG_VOLT;
    uint32_t *out = result;
    // Interleaves one word per enabled stream for each point, in DAC1, DAC2, DOUT order. DAC1 with
    // DOUT at size 3 fills 6 words of result.
    for (unsigned p = 0; p < size; p++) {
        if (streams & M730_STREAM_DAC1)
            *out++ = encodeDac(model, 0, dac1[p], volts, &clamps);
        if (streams & M730_STREAM_DAC2)
            *out++ = encodeDac(model, 1, dac2[p], volts, &clamps);
        if (streams & M730_STREAM_DOUT)
            *out++ = (M730_WORD_TAG_DOUT << M730_WORD_TAG_SHIFT) | (dout[p] & 0xFFFF);
    }
    {
        std::lock_guard<std::mutex> lk(m.mtx);
        m.clamps += clamps;
    }
    return c.done(0);
}

extern "C" int M730_OutGetStatusFlags(t_m730_hnd hnd, uint32_t *status)
{
    ApiCall c("M730_OutGetStatusFlags", hnd);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (!status)
        return c.done(M730_ERR_NULL_POINTER);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    advance(m, m.now());
    *status = m.outStatus | (m.running && m.outOn ? M730_OUT_STATUS_RUNNING : 0);
    m.outStatus = 0;
    c.args("-> 0x%x", *status);
    return c.done(0);
}

extern "C" int M730_OutCycleLoadStart(t_m730_hnd hnd, unsigned size)
{
    ApiCall c("M730_OutCycleLoadStart", hnd);
    c.args("size=%u", size);
    int r = openModule(c);
    if (r)
        return c.done(r);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    // The cycle holds one word per enabled output stream per point.
    unsigned n = __builtin_popcount(m.streams & M730_STREAM_ALL_OUT);
    if (!n)
        return c.done(M730_ERR_NO_STREAMS);
    // A playing output may only get a new cycle for the same stream set.
    if (m.running && m.outOn && (m.streams & M730_STREAM_ALL_OUT) != m.outStreams)
        return c.done(M730_ERR_BUSY);
    // The size must be nonzero, a multiple of the stream count and within the model's limit. Two
    // streams with size 5 are refused.
    if (size == 0 || size % n || size > caps(m.d.model).cycleMaxWords)
        return c.done(M730_ERR_CYCLE_SIZE);
    try {
        // The new shadow is built first and swapped in, so a failed allocation leaves the old
        // shadow in place; the old buffer is freed when buf goes out of scope.
        std::vector<uint32_t> buf(size);
        m.shadow.swap(buf);
    } catch (const std::bad_alloc &) {
        m.shadowLoading = false;
        return c.done(M730_ERR_MEMORY);
    }
    m.shadowFill = 0;
    m.shadowLoading = true;
    // Any cycle queued by an earlier setup is dropped.
    m.cyclePending = false;
    return c.done(0);
}

extern "C" int M730_OutCycleSetup(t_m730_hnd hnd, unsigned flags)
{
    ApiCall c("M730_OutCycleSetup", hnd);
    c.args("flags=%u", flags);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (flags & ~M730_OUT_CYCLE_SETUP_FLAG_WAIT)
        return c.done(M730_ERR_INVALID_PARAMETER);
    Module &m = *c.mod;
    std::unique_lock<std::mutex> lk(m.mtx);
    // Setup needs a load that was started and filled completely.
    if (!m.shadowLoading || m.shadowFill < m.shadow.size())
        return c.done(M730_ERR_CYCLE_NOT_LOADED);
    m.shadowLoading = false;
    advance(m, m.now());
    // With no cycle playing, the new one is installed at once from position 0.
    if (!(m.running && m.outOn && m.cycleOn && !m.cycle.empty())) {
        m.cycle.swap(m.shadow);
        m.cycleOn = true;
        m.cyclePos = 0;
        return c.done(0);
    }
    // While a cycle plays the new one takes over at the end of it.
    m.cyclePending = true;
    if (!(flags & M730_OUT_CYCLE_SETUP_FLAG_WAIT))
        return c.done(0);
    // One pass of the playing cycle in seconds; the wait allows that plus 5 s. With 2000 words,
    // nOut 2 and outFreq 1000 that is 1 s, so the limit is 6000 ms.
    double cycleTime = double(m.cycle.size() / m.nOut) / m.run.outFreq;
    auto deadline = deadlineAfter(unsigned(cycleTime * 1000) + 5000);
    // The loop ends once cyclePending is cleared, the stream stops or the module disappears.
    while (m.cyclePending && m.running && m.present) {
        if (Clock::now() >= deadline)
            return c.done(M730_ERR_TIMEOUT);
        if (m.pacing == M730SIM_PACING_FREE) {
            // Free pacing moves module time to half a point past the end of the current cycle
            // instead of sleeping.
            double rest = double(m.cycle.size() / m.nOut - m.cyclePos) + 0.5;
            m.freeTime = std::max(m.freeTime, m.outT0 + (m.outDue + rest) / m.run.outFreq);
        } else {
            double rest = double(m.cycle.size() / m.nOut - m.cyclePos) / m.run.outFreq;
            m.cv.wait_until(lk, wakeAt(m, rest, deadline));
        }
        advance(m, m.now());
    }
    return c.done(0);
}

extern "C" int M730_OutCycleStop(t_m730_hnd hnd, unsigned tout)
{
    ApiCall c("M730_OutCycleStop", hnd);
    c.args("tout=%u", tout);
    int r = openModule(c);
    if (r)
        return c.done(r);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    advance(m, m.now());
    // Stops cycle output and drops any queued cycle or unfinished load.
    m.cycleOn = false;
    m.cyclePending = false;
    m.shadowLoading = false;
    return c.done(0);
}

extern "C" int M730_AsyncInDig(t_m730_hnd hnd, uint32_t *din)
{
    ApiCall c("M730_AsyncInDig", hnd);
    int r = openModule(c);
    if (r)
        return c.done(r);
    if (!din)
        return c.done(M730_ERR_NULL_POINTER);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    advance(m, m.now());
    *din = (m.din | (m.d.loopDout ? m.dout : 0)) & 0x3FFFF;
    c.args("-> 0x%x", *din);
    return c.done(0);
}

extern "C" int M730_AsyncOutDac(t_m730_hnd hnd, unsigned ch, double value, unsigned flags)
{
    ApiCall c("M730_AsyncOutDac", hnd);
    c.args("ch=%u value=%.6g flags=%u", ch, value, flags);
    int r = openModule(c);
    if (r)
        return c.done(r);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    if (!dacPresent(m))
        return c.done(M730_ERR_NOT_SUPPORTED);
    if (ch >= M730_DAC_CHANNELS_CNT || !std::isfinite(value) ||
        (flags & ~(M730_DAC_FLAG_VOLT | M730_DAC_FLAG_CALIBR)))
        return c.done(M730_ERR_INVALID_PARAMETER);
    // Only a DAC whose own stream is playing is busy; the other channel may still be set.
    if (outBusy(m, ch == 0 ? M730_STREAM_DAC1 : M730_STREAM_DAC2))
        return c.done(M730_ERR_BUSY);
    advance(m, m.now());
    // The value goes through encode and decode, so what is stored is the value the DAC can
    // represent, and clamping is counted in m.clamps.
    double v = decodeDac(m, int(ch), encodeDac(m.d.model, int(ch), value, flags & M730_DAC_FLAG_VOLT, &m.clamps));
    m.dacAsync[ch] = m.dac[ch] = v;
    return c.done(0);
}

extern "C" int M730_AsyncOutDig(t_m730_hnd hnd, uint32_t val, uint32_t mask)
{
    ApiCall c("M730_AsyncOutDig", hnd);
    c.args("val=0x%x mask=0x%x", val, mask);
    int r = openModule(c);
    if (r)
        return c.done(r);
    Module &m = *c.mod;
    std::lock_guard<std::mutex> lk(m.mtx);
    if (outBusy(m, M730_STREAM_DOUT))
        return c.done(M730_ERR_BUSY);
    advance(m, m.now());
    // Bits set in mask keep their old value and clear bits take val. With dout 0x00FF, val 0xFF00
    // and mask 0x000F, the result is 0xFF0F.
    m.doutAsync = m.dout = ((m.dout & mask) | (val & ~mask)) & 0xFFFF;
    return c.done(0);
}
