// Control API for tests and benchmarks.
#include "sim_core.h"

#include <cmath>
#include <cstring>

using namespace m730sim;

namespace {
std::shared_ptr<Module> findModule(int id)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    return s.moduleById(id);
}
} // namespace

extern "C" {

// A null argument passes a null pointer to loadLocked, while a non-null one passes a pointer to a
// copy of the text. The whole load runs under the simulator lock, so no other control call sees a
// half-loaded bench.
int m730sim_reset(const char *bench_ini_text)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    std::string text = bench_ini_text ? bench_ini_text : "";
    return s.loadLocked(bench_ini_text ? &text : nullptr);
}

// Each module in the snapshot is locked on its own while its present flag is read. The count is
// therefore not one atomic view across all modules.
int m730sim_module_count(void)
{
    int n = 0;
    for (auto &m : Sim::get().snapshot()) {
        std::lock_guard<std::mutex> ml(m->mtx);
        n += m->present;
    }
    return n;
}

// Returns the id of the first present module in snapshot order whose serial matches exactly.
// Removed modules are skipped even if their serial matches.
int m730sim_module_find(const char *serial)
{
    if (!serial)
        return M730_ERR_NULL_POINTER;
    for (auto &m : Sim::get().snapshot()) {
        std::lock_guard<std::mutex> ml(m->mtx);
        if (m->present && m->d.serial == serial)
            return m->id;
    }
    return M730_ERR_DEVICE_NOT_FOUND;
}

// The section text is parsed before the simulator lock is taken, so a malformed section never
// touches shared state. The parser's message goes to stderr and the caller only gets
// M730_ERR_INVALID_PARAMETER.
int m730sim_module_add(const char *section_ini_text)
{
    if (!section_ini_text)
        return M730_ERR_NULL_POINTER;
    ModuleDesc d;
    std::string err;
    if (!parseModuleSection(section_ini_text, &d, &err)) {
        fprintf(stderr, "m730sim_module_add: %s\n", err.c_str());
        return M730_ERR_INVALID_PARAMETER;
    }
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    return s.addModuleLocked(d);
}

// The module keeps its place and its id, so findModule still returns it. It is only marked absent
// and stopped, and waiters on its condition variable are woken so they can see that.
int m730sim_module_remove(int id)
{
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> ml(m->mtx);
    m->present = false;
    m->running = false;
    m->cv.notify_all();
    return 0;
}

// Arms a one-shot cut for the list function named func. listRecords removes the entry when it uses
// it, and only when a list buffer is supplied, so a count-only query leaves it armed. A second
// call before that use replaces drop.
int m730sim_list_shrink_next(const char *func, unsigned drop)
{
    if (!func)
        return M730_ERR_NULL_POINTER;
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    s.shrink[func] = drop;
    return 0;
}

// Pacing cannot change while streams run. tDone is reset to the new clock's current time, so the
// next advance does not count time across two different clocks.
int m730sim_set_pacing(int id, int pacing)
{
    if (pacing < M730SIM_PACING_REAL || pacing > M730SIM_PACING_MANUAL)
        return M730_ERR_INVALID_PARAMETER;
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> ml(m->mtx);
    if (m->running)
        return M730_ERR_BUSY;
    m->pacing = pacing;
    m->tDone = m->now();
    return 0;
}

// Time is kept in whole nanoseconds: 0.0015 s adds 1500000. Every module is then woken so that
// calls blocked on the manual clock re-check their deadlines.
int m730sim_clock_advance(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return M730_ERR_INVALID_PARAMETER;
    Sim &s = Sim::get();
    s.manualNs += int64_t(std::llround(seconds * 1e9));
    for (auto &m : s.snapshot()) {
        std::lock_guard<std::mutex> ml(m->mtx);
        m->cv.notify_all();
    }
    return 0;
}

double m730sim_clock_now(void)
{
    return Sim::get().manualNow();
}

// Only stores the request, capped at 1 << 22 frames. adcStart reads replayReq and pregenerates
// that many frames, so the request takes effect at the next stream start.
int m730sim_adc_replay(int id, unsigned frames)
{
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    if (frames > (1u << 22))
        return M730_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> ml(m->mtx);
    m->replayReq = frames;
    return 0;
}

int m730sim_trace_enable(int on)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.traceMtx);
    s.traceOn = on != 0;
    return 0;
}

// Resetting head and count empties the ring without touching its storage.
int m730sim_trace_clear(void)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.traceMtx);
    s.trace.head = s.trace.count = 0;
    return 0;
}

int m730sim_trace_count(void)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.traceMtx);
    return int(s.trace.count);
}

// index 0 is the oldest kept entry, read at position head in the ring and wrapping at the buffer
// size.
int m730sim_trace_get(unsigned index, m730sim_trace_entry *entry)
{
    if (!entry)
        return M730_ERR_NULL_POINTER;
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.traceMtx);
    if (index >= s.trace.count)
        return M730_ERR_INVALID_PARAMETER;
    *entry = s.trace.buf[(s.trace.head + index) % s.trace.buf.size()];
    return 0;
}

// A null func counts every kept entry; otherwise only entries whose func string matches exactly
// are counted.
int m730sim_trace_calls(const char *func)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.traceMtx);
    int n = 0;
    for (size_t i = 0; i < s.trace.count; i++)
        if (!func || strcmp(s.trace.buf[(s.trace.head + i) % s.trace.buf.size()].func, func) == 0)
            n++;
    return n;
}

// func must have a terminating NUL inside its fixed array, and code must be zero or negative. The
// returned id comes from a counter that only grows, so ids are not reused after removal.
int m730sim_fault_add(const m730sim_fault *rule)
{
    if (!rule)
        return M730_ERR_NULL_POINTER;
    if (!memchr(rule->func, 0, sizeof rule->func) || rule->code > 0)
        return M730_ERR_INVALID_PARAMETER;
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    FaultRule f;
    f.id = s.nextFaultId++;
    f.rule = *rule;
    // The rule records its creation time on both the real and the manual clock.
    f.createdReal = s.realNow();
    f.createdManual = s.manualNow();
    s.faults.push_back(f);
    return f.id;
}

int m730sim_fault_remove(int rule_id)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    for (size_t i = 0; i < s.faults.size(); i++)
        if (s.faults[i].id == rule_id) {
            s.faults.erase(s.faults.begin() + long(i));
            return 0;
        }
    return M730_ERR_INVALID_PARAMETER;
}

// Each call adds one release to the rule and wakes every thread waiting on faultReleased. Unknown
// ids are rejected.
int m730sim_fault_release(int rule_id)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    for (auto &f : s.faults)
        if (f.id == rule_id) {
            f.releases++;
            s.faultReleased.notify_all();
            return 0;
        }
    return M730_ERR_INVALID_PARAMETER;
}

int m730sim_fault_clear(void)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    s.faults.clear();
    return 0;
}

// Returns how many times the rule has fired, or an error when no rule has that id.
int m730sim_fault_fired(int rule_id)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    for (const auto &f : s.faults)
        if (f.id == rule_id)
            return int(f.fired);
    return M730_ERR_INVALID_PARAMETER;
}

// Only works on a running ADC stream. The module is first advanced to now so the words due so far
// are kept, then it is stopped the way adcAdvance stops on a real overflow: the output FIFO is
// cleared and the ADC FIFO stays readable.
int m730sim_inject_adc_overflow(int id)
{
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> ml(m->mtx);
    if (!m->running || !m->adcOn)
        return M730_ERR_STREAM_NOT_RUNNING;
    advance(*m, m->now());
    m->adcOverflow = true;
    m->running = m->adcOn = m->outOn = false;
    m->outFifo.clear();
    m->cv.notify_all();
    return 0;
}

// Works whether or not streams run. Setting underflowActive makes outAdvance treat the empty FIFO
// as an underflow already counted, so the injected one is not counted twice.
int m730sim_inject_underflow(int id)
{
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> ml(m->mtx);
    advance(*m, m->now());
    m->outFifo.clear();
    m->outStatus |= M730_OUT_STATUS_BUF_EMPTY;
    m->underflows++;
    m->underflowActive = true;
    return 0;
}

// The module is advanced first so that counters and FIFO levels reflect the current clock.
// Configuration is taken from run while streaming and from active otherwise, but pullups always
// come from active.
int m730sim_get_state(int id, m730sim_state *st)
{
    if (!st)
        return M730_ERR_NULL_POINTER;
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> ml(m->mtx);
    advance(*m, m->now());
    memset(st, 0, sizeof *st);
    const ModCfg &c = m->running ? m->run : m->active;
    st->present = m->present;
    st->open_count = m->openCount;
    st->running = m->running;
    st->bf_mode = c.bfMode;
    copyText(st->bf_firmware, sizeof st->bf_firmware, c.bfFile);
    st->enabled_streams = m->streams;
    st->ref_freq = c.ref();
    st->adc_freq = c.adcFreq;
    st->frame_freq = c.frameFreq;
    st->out_freq = c.outFreq;
    st->sync_mode = c.syncMode;
    st->start_mode = c.startMode;
    st->lch_cnt = c.lchCnt;
    for (unsigned i = 0; i < M730_ADC_CHANNELS_CNT; i++) {
        st->lch[i].ch = c.lch[i].ch;
        st->lch[i].mode = c.lch[i].mode;
        st->lch[i].range = c.lch[i].range;
        st->lch[i].avg = c.lch[i].avg;
    }
    st->sync_ch = c.syncCh;
    st->sync_ch_mode = c.syncChMode;
    st->sync_ch_range = c.syncChRange;
    st->sync_value = c.syncValue;
    st->pullups = m->active.pullups;
    // The relay is reported on only for an R36 model with the relay bit set in pullups.
    st->relay_on = caps(m->d.model).isR36 && (m->active.pullups & R36_MODE_RELAY_ON);
    st->dout = m->dout;
    st->dac[0] = m->dac[0];
    st->dac[1] = m->dac[1];
    // With loopDout set, the digital outputs are ORed into the inputs, and the result is kept to
    // the low 18 bits.
    st->din = (m->din | (m->d.loopDout ? m->dout : 0)) & 0x3FFFF;
    // This count includes frames that are due but still deferred, which adcFifoWords counts as
    // pending.
    st->adc_fifo_words = unsigned(adcFifoWords(*m));
    st->adc_fifo_capacity = unsigned(m->adcFifo.capacity());
    st->out_fifo_words = unsigned(m->outFifo.size());
    st->out_fifo_capacity = unsigned(m->outFifo.capacity());
    st->adc_overflow = m->adcOverflow;
    st->adc_words_produced = m->adcWords;
    st->adc_clip_count = m->adcClips;
    st->out_points = m->outPoints;
    st->underflow_count = m->underflows;
    st->clamp_count = m->clamps;
    st->out_data_errors = m->outDataErrors;
    // Reported as 0 whenever cyclic output is off, even if a cycle buffer is still held.
    st->cycle_words = m->cycleOn ? unsigned(m->cycle.size()) : 0;
    st->cycle_pending = m->cyclePending;
    return 0;
}

int m730sim_set_din(int id, uint32_t din)
{
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> ml(m->mtx);
    m->din = din & 0x3FFFF;
    return 0;
}

// Resizes all three monitor rings, for DAC1, DAC2 and DOUT, to capacity and zero-fills them,
// discarding earlier samples. A capacity of 0 turns monitoring off, because monitorPush returns at
// once.
int m730sim_monitor_enable(int id, unsigned capacity)
{
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    if (capacity > (1u << 24))
        return M730_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> ml(m->mtx);
    m->monCap = capacity;
    for (auto &v : m->mon)
        v.assign(capacity, 0.0);
    m->monPos = m->monCnt = 0;
    return 0;
}

// stream 0 is DAC1, 1 is DAC2 and 2 is DOUT. At most max of the kept samples are copied oldest
// first, and the return value is how many were copied.
int m730sim_monitor_read(int id, unsigned stream, double *values, unsigned max)
{
    if (!values && max)
        return M730_ERR_NULL_POINTER;
    if (stream > 2)
        return M730_ERR_INVALID_PARAMETER;
    auto m = findModule(id);
    if (!m)
        return M730_ERR_DEVICE_NOT_FOUND;
    std::lock_guard<std::mutex> ml(m->mtx);
    advance(*m, m->now());
    size_t n = std::min<size_t>(max, m->monCnt);
    // The oldest sample sits monCnt places behind the write position. With monCap 8, monPos 3 and
    // monCnt 8, start is (3 + 8 - 8) % 8 = 3. The divisor of 1 only guards the capacity-zero case,
    // where monCnt is 0.
    size_t start = (m->monPos + m->monCap - m->monCnt) % (m->monCap ? m->monCap : 1);
    for (size_t i = 0; i < n; i++)
        values[i] = m->mon[stream][(start + i) % m->monCap];
    return int(n);
}

} // extern "C"
