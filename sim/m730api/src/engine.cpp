// The module's time base: ADC words and output points are produced lazily,
// from the time that has passed on the module's clock when a call looks.
#include "sim_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace m730sim {

namespace {
// The size is a power of two, so generate picks entries by masking the random number with
// kNoiseTable - 1.
constexpr size_t kNoiseTable = 1u << 16;
constexpr size_t kChunkFrames = 2048;
constexpr double kLoopSlice = 0.005; // s of output kept for the loopback at once
constexpr double kConverterNoiseLsb = 0.3;
// Clock values are sums of doubles: a period that ends exactly now counts.
constexpr double kTimeEps = 1e-6;

// The state must not be zero, because a zero state stays zero. Module::init replaces a seed of 0
// with 1.
inline uint32_t xorshift(uint32_t &x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline uint32_t streamTag(uint32_t bit)
{
    return bit == M730_STREAM_DAC1 ? M730_WORD_TAG_DAC1
         : bit == M730_STREAM_DAC2 ? M730_WORD_TAG_DAC2
                                   : M730_WORD_TAG_DOUT;
}
} // namespace

// Reallocates only when the capacity changes. The stored words are always discarded.
void WordRing::reset(size_t capacity)
{
    if (m_cap != capacity) {
        m_buf.reset();
        m_buf.reset(new uint32_t[capacity]);
        m_cap = capacity;
    }
    clear();
}

// Copies at most room() words, in two pieces when the free space wraps. With cap 8, head 6 and
// size 1, pushing 4 writes 1 word at 7, then 3 words at 0.
size_t WordRing::push(const uint32_t *w, size_t n)
{
    n = std::min(n, room());
    size_t done = 0;
    while (done < n) {
        size_t tail = (m_head + m_size) % m_cap;
        size_t k = std::min(n - done, m_cap - tail);
        memcpy(&m_buf[tail], w + done, k * sizeof *w);
        m_size += k;
        done += k;
    }
    return n;
}

// Returns the contiguous free span at the tail, which stops at the buffer end. The caller writes
// into it and then calls commit with the number of words actually written.
uint32_t *WordRing::pushSpan(size_t *n)
{
    const size_t tail = (m_head + m_size) % m_cap;
    *n = std::min(room(), m_cap - tail);
    return m_buf.get() + tail;
}

// Copies out at most size() words, oldest first, again in two pieces when they wrap.
size_t WordRing::pop(uint32_t *w, size_t n)
{
    n = std::min(n, m_size);
    size_t done = 0;
    while (done < n) {
        size_t k = std::min(n - done, m_cap - m_head);
        memcpy(w + done, &m_buf[m_head], k * sizeof *w);
        m_head = (m_head + k) % m_cap;
        m_size -= k;
        done += k;
    }
    return n;
}

// Discards up to n of the oldest words without copying them.
void WordRing::drop(size_t n)
{
    n = std::min(n, m_size);
    m_head = (m_head + n) % m_cap;
    m_size -= n;
}

// Manual pacing reads the shared manual clock and free pacing reads this module's freeTime. Every
// other value uses real time.
double Module::now()
{
    switch (pacing) {
    case M730SIM_PACING_MANUAL: return Sim::get().manualNow();
    case M730SIM_PACING_FREE: return freeTime;
    default: return Sim::get().realNow();
    }
}

// Resets the working state from the descriptor and builds the staged, active and run
// configurations from defaults.
void Module::init(const ModuleDesc &desc)
{
    d = desc;
    pacing = d.pacing;
    din = d.din;
    rng = d.seed ? d.seed : 1;
    defaultConfig(*this, &staged);
    active = run = staged;
    noiseTable.resize(kNoiseTable);
    uint32_t x = rng * 2654435761u + 1;
    // Box–Muller transform: each pair of uniforms gives two unit-variance normal samples. Adding 1
    // and dividing by 2^32 + 1 keeps u1 above zero, so the log stays finite.
    for (size_t i = 0; i < kNoiseTable; i += 2) {
        double u1 = (xorshift(x) + 1.0) / 4294967297.0;
        double u2 = xorshift(x) / 4294967296.0;
        double r = std::sqrt(-2.0 * std::log(u1));
        noiseTable[i] = float(r * std::cos(2 * M_PI * u2));
        noiseTable[i + 1] = float(r * std::sin(2 * M_PI * u2));
    }
}

double decodeDac(const Module &m, int, uint32_t word)
{
    return int16_t(word & 0xFFFF) * caps(m.d.model).dacMax / 32767.0;
}

// A NaN becomes code 0 and a value out of range is clamped to ±32767, and each of these adds one
// to *clamps. For example, a level of 1.2 × dacMax in volts maps to about 39320, which is clamped
// to 32767.
uint32_t encodeDac(Model model, int ch, double v, bool volts, uint64_t *clamps)
{
    double code = volts ? v / caps(model).dacMax * 32767.0 : v;
    if (!(code <= 32767.0)) { // also NaN
        code = std::isnan(code) ? 0 : 32767.0;
        ++*clamps;
    } else if (code < -32767.0) {
        code = -32767.0;
        ++*clamps;
    }
    uint32_t tag = ch == 0 ? M730_WORD_TAG_DAC1 : M730_WORD_TAG_DAC2;
    return (tag << M730_WORD_TAG_SHIFT) | (uint32_t(int16_t(std::lrint(code))) & 0xFFFF);
}

// Precomputes, for each logical channel of the run configuration, the scale, the time offset
// inside the frame, the DC sum, the oscillators, the noise level and the DAC loopback gains that
// generate needs.
void buildGens(Module &m)
{
    const ModelCaps &k = caps(m.d.model);
    m.gens.assign(m.run.lchCnt, LchGen());
    for (unsigned i = 0; i < m.run.lchCnt; i++) {
        const LChannel &l = m.run.lch[i];
        LchGen &g = m.gens[i];
        double rmax = k.rangeMax[l.range];
        double avg = l.avg > 1 ? l.avg : 1;
        g.scale = 32767.0 / rmax;
        // Channels in a frame are converted one after another at the ADC rate. At adcFreq 400000,
        // channel 3 is sampled 7.5 µs after the frame starts.
        g.timeOff = i / m.run.adcFreq;
        g.tag = (M730_WORD_TAG_ADC << M730_WORD_TAG_SHIFT) | (i << 16);
        g.dc = 0;
        // The base noise is 0.3 LSB of this range, in volts. The variance of each Noise term is
        // added to it, and the total is divided by the averaging count.
        double var = std::pow(kConverterNoiseLsb * rmax / 32767.0, 2);
        g.zero = l.mode == M730_CH_MODE_ZERO;
        if (!g.zero) {
            struct Src { unsigned ch; double sign; };
            // Differential mode also subtracts the paired input 16 channels up, so each of its
            // terms and loopbacks gets a negative sign.
            Src srcs[2] = {{l.ch, 1.0}, {l.ch + 16, -1.0}};
            int nsrc = l.mode == M730_CH_MODE_DIFF ? 2 : 1;
            for (int s = 0; s < nsrc; s++) {
                for (const SigTerm &t : m.d.signals[srcs[s].ch]) {
                    double a = t.amp * srcs[s].sign;
                    if (t.kind == SigTerm::Dc) {
                        g.dc += a;
                    } else if (t.kind == SigTerm::Noise) {
                        var += t.amp * t.amp;
                    } else {
                        Osc o{};
                        o.kind = t.kind;
                        o.amp = a;
                        o.freq = t.freq;
                        o.phase = t.phase;
                        // The per-frame phase step as a rotation (dc, ds) for sine waves, and as a
                        // cycle fraction dfrac for square and ramp waves.
                        double w = 2 * M_PI * t.freq / m.run.frameFreq;
                        o.dc = std::cos(w);
                        o.ds = std::sin(w);
                        o.dfrac = std::fmod(t.freq / m.run.frameFreq, 1.0);
                        g.osc.push_back(o);
                    }
                }
                // A DAC looped back into a source input adds its level with that input's sign. A
                // DAC looped into both inputs of a differential pair cancels to zero gain.
                for (int dch = 0; dch < 2; dch++)
                    if (m.d.loopDac[dch] == int(srcs[s].ch))
                        g.dacGain[dch] += srcs[s].sign;
            }
        }
        g.noise = std::sqrt(var / avg);
    }
}

namespace {

// DAC level at module time t for the loopback.
inline double dacAt(const Module &m, int ch, double t)
{
    // Holds the DAC level after each output point applied in the current slice, starting at point
    // recentBase. Before that point the level is the one saved when the slice began, and after the
    // last recorded point the last level holds.
    const std::vector<float> &r = m.recent[ch];
    if (r.empty())
        return m.dac[ch];
    double p = std::floor((t - m.outT0) * m.run.outFreq + kTimeEps);
    if (p < double(m.recentBase))
        return m.prevDac[ch];
    uint64_t idx = uint64_t(p) - m.recentBase;
    return idx < r.size() ? r[idx] : r.back();
}

// Words of frames [k0, k0 + n) into out.
void generate(Module &m, uint64_t k0, size_t n, uint32_t *out)
{
    // Phases are set from the absolute time of frame k0 at the start of each call, so separate
    // chunks join without drift. Inside the call, sines advance by rotor multiplication and square
    // and ramp waves by adding dfrac.
    const double ff = m.run.frameFreq;
    const size_t lc = m.gens.size();
    for (LchGen &g : m.gens) {
        double t = m.adcT0 + k0 / ff + g.timeOff; // signals run on module time
        for (Osc &o : g.osc) {
            double cyc = std::fmod(o.freq * t, 1.0);
            if (o.kind == SigTerm::Sine) {
                double ph = 2 * M_PI * cyc + o.phase;
                o.c = std::cos(ph);
                o.s = std::sin(ph);
            } else {
                o.frac = std::fmod(cyc + o.phase / (2 * M_PI) + 1.0, 1.0);
            }
        }
    }
    const float *noise = m.noiseTable.data();
    uint32_t rng = m.rng;
    uint64_t clips = 0;
    for (size_t f = 0; f < n; f++) {
        for (size_t i = 0; i < lc; i++) {
            LchGen &g = m.gens[i];
            double v = g.dc;
            for (Osc &o : g.osc) {
                if (o.kind == SigTerm::Sine) {
                    v += o.amp * o.s;
                    double c = o.c * o.dc - o.s * o.ds;
                    o.s = o.s * o.dc + o.c * o.ds;
                    o.c = c;
                } else {
                    v += o.kind == SigTerm::Square ? (o.frac < 0.5 ? o.amp : -o.amp)
                                                   : o.amp * (2 * o.frac - 1);
                    o.frac += o.dfrac;
                    if (o.frac >= 1.0)
                        o.frac -= 1.0;
                }
            }
            if (g.dacGain[0] != 0 || g.dacGain[1] != 0) {
                double t = m.adcT0 + (k0 + f) / ff + g.timeOff;
                v += g.dacGain[0] * dacAt(m, 0, t) + g.dacGain[1] * dacAt(m, 1, t);
            }
            // The shared noise table is scaled per channel. The rng state is written back after
            // the loop, so the next chunk continues the same sequence.
            v += g.noise * noise[xorshift(rng) & (kNoiseTable - 1)];
            double x = v * g.scale;
            int code;
            // Codes saturate at the 16-bit limits. A clip is counted only when the value lies more
            // than half an LSB beyond a limit, so 32767.4 saturates without counting.
            if (x >= 32767.0) {
                code = 32767;
                clips += x > 32767.5;
            } else if (x <= -32768.0) {
                code = -32768;
                clips += x < -32768.5;
            } else {
                code = int(std::lrint(x));
            }
            *out++ = g.tag | (uint32_t(code) & 0xFFFF);
        }
        // Keep the rotors on the unit circle over long chunks.
        if ((f & 1023) == 1023)
            for (LchGen &g : m.gens)
                for (Osc &o : g.osc)
                    if (o.kind == SigTerm::Sine) {
                        // One Newton step towards 1/|z|: a squared length of 1.002 gives r =
                        // 0.999, which brings the length back to about 1.
                        double r = 1.5 - 0.5 * (o.c * o.c + o.s * o.s);
                        o.c *= r;
                        o.s *= r;
                    }
    }
    m.rng = rng;
    m.adcClips += clips;
}

// monPos is the next slot to write. monCnt saturates at monCap, so once the ring is full the
// oldest sample is overwritten.
void monitorPush(Module &m)
{
    if (!m.monCap)
        return;
    m.mon[0][m.monPos] = m.dac[0];
    m.mon[1][m.monPos] = m.dac[1];
    m.mon[2][m.monPos] = m.dout;
    m.monPos = (m.monPos + 1) % m.monCap;
    if (m.monCnt < m.monCap)
        m.monCnt++;
}

// Applies one output point of nOut words.
void applyPoint(Module &m, const uint32_t *w, uint32_t streams)
{
    // The words of a point follow in DAC1, DAC2, DOUT order, covering only the enabled streams. A
    // word with the wrong tag still takes its place, so the next word is not shifted, but it
    // leaves that output unchanged and sets the data-error status.
    unsigned j = 0;
    for (uint32_t bit : {M730_STREAM_DAC1, M730_STREAM_DAC2, M730_STREAM_DOUT}) {
        if (!(streams & bit))
            continue;
        uint32_t word = w[j++];
        if ((word >> M730_WORD_TAG_SHIFT) != streamTag(bit)) {
            m.outDataErrors++;
            m.outStatus |= M730_OUT_STATUS_DATA_ERR;
            continue;
        }
        if (bit == M730_STREAM_DOUT)
            m.dout = word & 0xFFFF;
        else
            m.dac[bit == M730_STREAM_DAC1 ? 0 : 1] = decodeDac(m, 0, word);
    }
}

// Applies every output point due by time t. Point p is due at outT0 + p / outFreq, and point 0 is
// due at outT0 itself. With keepRecent set, the level after each point is recorded for dacAt.
void outAdvance(Module &m, double t, bool keepRecent)
{
    m.prevDac[0] = m.dac[0];
    m.prevDac[1] = m.dac[1];
    m.recent[0].clear();
    m.recent[1].clear();
    m.recentBase = m.outDue;
    if (!m.outOn || t < m.outT0)
        return;
    // The +1 counts point 0 at outT0. With outFreq 1000, a time 2.5 ms after outT0 gives due = 3.
    uint64_t due = uint64_t(std::floor((t - m.outT0) * m.run.outFreq + kTimeEps)) + 1;
    if (due <= m.outDue)
        return;
    uint64_t slots = due - m.outDue;
    const unsigned n = m.nOut;
    uint32_t w[3];
    uint64_t s = 0;
    while (s < slots) {
        // At most monCap + 1 points are left to apply one by one, so the monitor ring and the
        // final levels come from points really applied. With 10000 slots and monCap 100, 9899
        // points are skipped.
        if (m.cycleOn && !m.cycle.empty() && !keepRecent && slots - s > uint64_t(m.monCap) + 1) {
            // Nobody looks at these points: jump over them, so that a long
            // unattended cycle costs nothing when the clock is next read.
            uint64_t k = slots - s - m.monCap - 1;
            uint64_t pts = m.cycle.size() / n;
            uint64_t toEnd = pts - m.cyclePos;
            // A pending cycle is switched in only if the skip reaches the end of the current
            // cycle. The rest of the skip is then counted from the start of the new cycle.
            if (m.cyclePending && k >= toEnd) {
                m.cycle.swap(m.shadow);
                m.cyclePending = false;
                m.cyclePos = 0;
                s += toEnd;
                m.outPoints += toEnd;
                k -= toEnd;
                pts = m.cycle.size() / n;
            }
            m.cyclePos = size_t((m.cyclePos + k) % pts);
            s += k;
            m.outPoints += k;
            m.underflowActive = false;
            continue;
        }
        if (m.cycleOn && !m.cycle.empty()) {
            size_t pts = m.cycle.size() / n;
            applyPoint(m, &m.cycle[m.cyclePos * n], m.outStreams);
            if (++m.cyclePos >= pts) {
                m.cyclePos = 0;
                if (m.cyclePending) {
                    m.cycle.swap(m.shadow);
                    m.cyclePending = false;
                }
            }
            m.underflowActive = false;
        } else if (m.outFifo.size() >= n) {
            m.outFifo.pop(w, n);
            applyPoint(m, w, m.outStreams);
            m.underflowActive = false;
        } else {
            // An underflow is counted once at its start. It stays active until a point is applied
            // again.
            if (!m.underflowActive) {
                m.underflowActive = true;
                m.outStatus |= M730_OUT_STATUS_BUF_EMPTY;
                m.underflows++;
            }
            // Nothing will change until data arrive: hold the level for the rest.
            uint64_t rest = slots - s;
            // Without keepRecent, at most monCap held samples are written to the monitor. With
            // keepRecent, every slot is recorded so dacAt covers the whole slice.
            uint64_t show = std::min<uint64_t>(rest, std::max<uint64_t>(m.monCap, keepRecent ? rest : 0));
            for (uint64_t i = 0; i < show; i++) {
                if (keepRecent) {
                    m.recent[0].push_back(float(m.dac[0]));
                    m.recent[1].push_back(float(m.dac[1]));
                }
                monitorPush(m);
            }
            m.outPoints += rest;
            break;
        }
        if (keepRecent) {
            m.recent[0].push_back(float(m.dac[0]));
            m.recent[1].push_back(float(m.dac[1]));
        }
        monitorPush(m);
        m.outPoints++;
        s++;
    }
    // outDue is set to due even when the loop broke early on an empty FIFO. Slots that passed
    // while empty are not replayed later.
    m.outDue = due;
}

// Frames [k0, k0 + n) generated into the FIFO, which has room for them.
void generateIntoFifo(Module &m, uint64_t k0, uint64_t n)
{
    const size_t lc = m.gens.size();
    // Thread-local scratch that keeps its allocation across calls. The FIFO must have room,
    // because push drops words that do not fit.
    static thread_local std::vector<uint32_t> chunk;
    while (n) {
        size_t k = size_t(std::min<uint64_t>(n, kChunkFrames));
        chunk.resize(k * lc);
        generate(m, k0, k, chunk.data());
        m.adcFifo.push(chunk.data(), k * lc);
        k0 += k;
        n -= k;
    }
}

// Frames can wait until they are read unless their samples depend on what
// changes meanwhile (the DAC levels of a loopback) or cost nothing (replay).
bool adcDeferrable(const Module &m)
{
    if (!m.replay.empty())
        return false;
    for (const LchGen &g : m.gens)
        if (g.dacGain[0] != 0 || g.dacGain[1] != 0)
            return false;
    return true;
}

void adcAdvance(Module &m, double t)
{
    if (!m.adcOn || m.adcNoClock || t < m.adcT0 || m.gens.empty())
        return;
    // Frame k belongs at adcT0 + k / frameFreq. With frameFreq 1000, a time 2.5 ms after adcT0
    // gives due = 2.
    uint64_t due = uint64_t(std::floor((t - m.adcT0) * m.run.frameFreq + kTimeEps));
    if (due <= m.adcFrames)
        return;
    const size_t lc = m.gens.size();
    uint64_t n = due - m.adcFrames;
    // Replayed words go straight into the span adcDirect[adcDirectFill, adcDirectRoom) only while
    // the FIFO is empty, so the order of words is kept.
    const bool direct = m.adcDirect && m.adcFifo.size() == 0 && !m.replay.empty();
    const size_t directLeft = direct ? m.adcDirectRoom - m.adcDirectFill : 0;
    // Frames already deferred count against the FIFO space. Under free pacing, more frames than
    // fit are just cut back and never cause an overflow.
    uint64_t room = (m.adcFifo.room() - m.adcPending * lc + directLeft) / lc;
    bool over = false;
    if (n > room) {
        over = m.pacing != M730SIM_PACING_FREE;
        n = room;
    }
    if (!m.replay.empty()) {
        // Replayed words go straight into the buffer: no chunk in between.
        const size_t words = size_t(n) * lc;
        size_t done = 0;
        while (direct && done < words && m.adcDirectFill < m.adcDirectRoom) {
            const size_t c = std::min({words - done, m.adcDirectRoom - m.adcDirectFill,
                                       m.replay.size() - m.replayPos});
            memcpy(m.adcDirect + m.adcDirectFill, &m.replay[m.replayPos], c * sizeof(uint32_t));
            m.adcDirectFill += c;
            done += c;
            m.replayPos = (m.replayPos + c) % m.replay.size();
        }
        while (done < words) {
            size_t span = 0;
            uint32_t *dst = m.adcFifo.pushSpan(&span);
            const size_t c = std::min({words - done, span, m.replay.size() - m.replayPos});
            memcpy(dst, &m.replay[m.replayPos], c * sizeof(uint32_t));
            m.adcFifo.commit(c);
            done += c;
            m.replayPos = (m.replayPos + c) % m.replay.size();
        }
        m.adcFrames += n;
        m.adcWords += words;
        n = 0;
    }
    if (n && adcDeferrable(m)) {
        m.adcPending += n;
    } else if (n) {
        // Deferred frames are generated first, so that the new frames land after them in the FIFO.
        adcMaterialize(m, m.adcFifo.capacity());
        generateIntoFifo(m, m.adcFrames, n);
    }
    m.adcFrames += n;
    m.adcWords += n * lc;
    if (over) {
        // The module stops its stream; the buffered words stay readable.
        m.adcOverflow = true;
        m.running = false;
        m.outOn = false;
        m.adcOn = false;
        m.outFifo.clear();
        m.cv.notify_all();
    }
}

} // namespace

// Counts deferred frames as if they were buffered, so callers see the same level as if every frame
// had been generated.
size_t adcFifoWords(const Module &m)
{
    return m.adcFifo.size() + size_t(m.adcPending) * m.gens.size();
}

// Generates only enough of the oldest deferred frames for the FIFO to reach words. With adcFrames
// 5000, 3000 pending, 4 channels, an empty FIFO and words 100, it generates frames 2000 to 2024.
void adcMaterialize(Module &m, size_t words)
{
    const size_t lc = m.gens.size();
    if (!m.adcPending || !lc || m.adcFifo.size() >= words)
        return;
    const uint64_t n = std::min<uint64_t>(m.adcPending, (words - m.adcFifo.size() + lc - 1) / lc);
    generateIntoFifo(m, m.adcFrames - m.adcPending, n);
    m.adcPending -= n;
}

// Brings the module up to time t, then moves tDone forward even when nothing runs, so time that
// passes while stopped is never produced later.
void advance(Module &m, double t)
{
    if (!m.running || t <= m.tDone) {
        if (t > m.tDone)
            m.tDone = t;
        return;
    }
    bool loop = false;
    // With an ADC input fed by a running DAC output, time advances in 5 ms slices. Each slice
    // applies its output points before sampling, so the ADC sees the DAC levels of the same slice.
    if (m.adcOn && m.outOn && (m.outStreams & (M730_STREAM_DAC1 | M730_STREAM_DAC2)) && m.replay.empty())
        for (const LchGen &g : m.gens)
            loop = loop || g.dacGain[0] != 0 || g.dacGain[1] != 0;
    while (m.tDone < t && m.running) {
        double tn = loop ? std::min(t, m.tDone + kLoopSlice) : t;
        outAdvance(m, tn, loop);
        adcAdvance(m, tn);
        m.tDone = tn;
    }
    m.recent[0].clear();
    m.recent[1].clear();
    if (m.tDone < t)
        m.tDone = t;
}

namespace {

// Noise-free input of a channel at module time t, as the level start sees it.
double inputAt(const Module &m, unsigned ch, unsigned mode, double t)
{
    // Noise terms are left out, and looped-back DACs add their current level rather than any
    // recorded history.
    if (mode == M730_CH_MODE_ZERO)
        return 0;
    double v = 0;
    unsigned chs[2] = {ch, ch + 16};
    for (int s = 0; s < (mode == M730_CH_MODE_DIFF ? 2 : 1); s++) {
        double sign = s ? -1.0 : 1.0;
        for (const SigTerm &term : m.d.signals[chs[s]]) {
            double cyc = std::fmod(term.freq * t + term.phase / (2 * M_PI), 1.0);
            if (cyc < 0)
                cyc += 1.0;
            switch (term.kind) {
            case SigTerm::Dc: v += sign * term.amp; break;
            case SigTerm::Sine: v += sign * term.amp * std::sin(2 * M_PI * cyc); break;
            case SigTerm::Square: v += sign * (cyc < 0.5 ? term.amp : -term.amp); break;
            case SigTerm::Ramp: v += sign * term.amp * (2 * cyc - 1); break;
            case SigTerm::Noise: break;
            }
        }
        for (int d = 0; d < 2; d++)
            if (m.d.loopDac[d] == int(chs[s]))
                v += sign * m.dac[d];
    }
    return v;
}

// First time from t at which the R36 level or edge start condition holds on
// its watched channel; infinity when it does not within the search window.
double levelStart(const Module &m, double t)
{
    // The search samples the channel every 10 µs for up to 10 s, which is about 10^6 evaluations.
    // The input is clamped to the channel's range, as a saturated converter would read it.
    constexpr double kStep = 1e-5, kWindow = 10.0;
    const ModCfg &c = m.run;
    double range = caps(m.d.model).rangeMax[c.syncChRange];
    auto at = [&](double x) { return std::clamp(inputAt(m, c.syncCh, c.syncChMode, x), -range, range); };
    double prev = at(t);
    // Level modes can start at t itself. Edge modes need a crossing between two samples, so a
    // level already past the threshold at t does not start them.
    if ((c.startMode == R36_SYNC_ADC_ABOVE_LEVEL && prev > c.syncValue) ||
        (c.startMode == R36_SYNC_ADC_BELOW_LEVEL && prev < c.syncValue))
        return t;
    for (double x = t + kStep; x < t + kWindow; x += kStep) {
        double v = at(x);
        bool hit = false;
        switch (c.startMode) {
        case R36_SYNC_ADC_ABOVE_LEVEL: hit = v > c.syncValue; break;
        case R36_SYNC_ADC_BELOW_LEVEL: hit = v < c.syncValue; break;
        case R36_SYNC_ADC_EDGE_RISE: hit = prev <= c.syncValue && v > c.syncValue; break;
        case R36_SYNC_ADC_EDGE_FALL: hit = prev >= c.syncValue && v < c.syncValue; break;
        }
        if (hit)
            return x;
        prev = v;
    }
    return INFINITY;
}

} // namespace

void adcStart(Module &m, double t)
{
    m.adcOn = true;
    m.adcFrames = 0;
    m.adcPending = 0;
    m.adcOverflow = false;
    m.adcFifo.reset(m.d.adcFifoWords);
    bool free = m.pacing == M730SIM_PACING_FREE;
    // Without an internal sync or an external clock, the stream never produces frames under pacing
    // other than free: adcAdvance returns early.
    m.adcNoClock = m.run.syncMode != M730_SYNC_INTERNAL && !m.d.extClock && !free;
    m.adcT0 = t;
    // This relies on the level and edge start modes comparing at or above
    // R36_SYNC_ADC_ABOVE_LEVEL. Other external start modes start after startDelay when a start is
    // available, and never otherwise.
    if (m.run.startMode >= R36_SYNC_ADC_ABOVE_LEVEL)
        m.adcT0 = levelStart(m, t);
    else if (m.run.startMode != M730_SYNC_INTERNAL)
        m.adcT0 = (m.d.extStart || free) ? t + m.d.startDelay : INFINITY;
    buildGens(m);
    m.replay.clear();
    m.replayPos = 0;
    // Generates replayReq frames once from frame 0. adcAdvance then repeats them in a loop instead
    // of generating new samples.
    if (m.replayReq && !m.gens.empty()) {
        std::vector<uint32_t> words(size_t(m.replayReq) * m.gens.size());
        generate(m, 0, m.replayReq, words.data());
        m.replay.swap(words);
    }
}

int streamsStart(Module &m)
{
    if (m.running)
        return M730_ERR_BUSY;
    if (!(m.streams & (M730_STREAM_ADC | M730_STREAM_ALL_OUT)))
        return M730_ERR_NO_STREAMS;
    double t = m.now();
    // pullups is carried over from the previous run configuration, while every other field comes
    // from active.
    uint32_t pullups = m.run.pullups;
    m.run = m.active;
    m.run.pullups = pullups;
    m.tStart = m.tDone = t;
    m.outStreams = m.streams & M730_STREAM_ALL_OUT;
    // Counts the enabled output streams, at most three, so each output point has up to three
    // words.
    m.nOut = __builtin_popcount(m.outStreams);
    m.outOn = m.nOut > 0;
    m.outT0 = t;
    m.outDue = 0;
    m.outStatus = 0;
    m.underflowActive = false;
    m.cyclePos = 0;
    // The output FIFO is allocated on the first start only. Later starts keep the buffer and any
    // data already written to it.
    if (m.outOn && m.outFifo.capacity() == 0)
        m.outFifo.reset(m.d.outFifoWords);
    m.adcOn = false;
    if (m.streams & M730_STREAM_ADC)
        adcStart(m, t);
    m.running = true;
    m.cv.notify_all();
    return 0;
}

void streamsStop(Module &m)
{
    // Advancing first keeps the ADC words due up to the stop in the readable FIFO. Only the output
    // FIFO is cleared.
    advance(m, m.now());
    m.running = false;
    m.outOn = false;
    m.adcOn = false;
    m.outFifo.clear();
    m.cv.notify_all();
}

} // namespace m730sim
