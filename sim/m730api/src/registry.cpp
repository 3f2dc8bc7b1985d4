/*
 * Keeps the process-wide registry of modules, handles, fault rules and the call trace, and the
 * guard that each API call defined here goes through. Sim is built on first use and loads its
 * bench from the file named by M730SIM_BENCH or from the default text. Each of those calls makes
 * an ApiCall with its name and handle, then calls enter or enterModule to resolve the handle and
 * apply the first matching fault rule. It may fill in args, and it returns through done, which
 * writes the trace entry. Handles given to callers carry the id shifted left 8 bits with a tag
 * byte below.
 */
#include "sim_core.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace m730sim {

namespace {
constexpr size_t kTraceSize = 65536;
// Handle 3 is given out as 0x35A; handleValue returns 0 for any pointer whose low byte differs.
constexpr uint64_t kHandleTag = 0x5A;
}

// Copies at most size-1 bytes and zero-fills the rest: "abcdef" into size 4 gives "abc" and one
// zero.
void copyText(char *dst, size_t size, const std::string &src)
{
    if (!dst || size == 0)
        return;
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    memcpy(dst, src.data(), n);
    memset(dst + n, 0, size - n);
}

Sim::Sim() : epoch(std::chrono::steady_clock::now())
{
    trace.buf.resize(kTraceSize);
    std::lock_guard<std::mutex> lk(mtx);
    loadLocked(nullptr);
}

Sim &Sim::get()
{
    // Never destroyed: handles may still be freed by other objects' static
    // destructors at process exit.
    static Sim *sim = new Sim;
    return *sim;
}

double Sim::realNow() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

// Returns a copy of the list, so callers can lock each module in turn without holding the
// registry.
std::vector<std::shared_ptr<Module>> Sim::snapshot()
{
    std::lock_guard<std::mutex> lk(mtx);
    return modules;
}

std::shared_ptr<Module> Sim::moduleById(int id)
{
    for (auto &m : modules)
        if (m->id == id)
            return m;
    return nullptr;
}

// Each fault from the description is bound to the new module, whatever module_id it carried, and
// stamped on both clocks for its after_ms.
int Sim::addModuleLocked(const ModuleDesc &d)
{
    auto m = std::make_shared<Module>();
    m->id = nextModuleId++;
    m->init(d);
    modules.push_back(m);
    for (const auto &f : d.faults) {
        m730sim_fault r = f;
        r.module_id = m->id;
        FaultRule fr;
        fr.id = nextFaultId++;
        fr.rule = r;
        fr.createdReal = realNow();
        fr.createdManual = manualNow();
        faults.push_back(fr);
    }
    return m->id;
}

// Bad explicit text returns M730_ERR_INVALID_PARAMETER before anything is cleared; a bad file or a
// bad default falls back to parsing the default bench. Module ids keep counting across loads, so
// an old id never names a new module.
int Sim::loadLocked(const std::string *text)
{
    std::string src;
    if (text) {
        src = *text;
    } else if (const char *path = getenv("M730SIM_BENCH"); path && *path) {
        std::ifstream f(path);
        if (!f) {
            fprintf(stderr, "m730api: cannot read bench file %s, using the default bench\n", path);
            src = defaultBenchText();
        } else {
            std::stringstream ss;
            ss << f.rdbuf();
            src = ss.str();
        }
    } else {
        src = defaultBenchText();
    }
    std::vector<ModuleDesc> descs;
    std::string err;
    if (!parseBench(src, &descs, &err)) {
        fprintf(stderr, "m730api: bench: %s\n", err.c_str());
        if (text)
            return M730_ERR_INVALID_PARAMETER;
        descs.clear();
        parseBench(defaultBenchText(), &descs, &err);
    }
    // Old modules are marked absent and stopped, and their waiters woken, because other calls may
    // still hold pointers to them.
    for (auto &m : modules) {
        std::lock_guard<std::mutex> ml(m->mtx);
        m->present = false;
        m->running = false;
        m->cv.notify_all();
    }
    modules.clear();
    handles.clear();
    faults.clear();
    shrink.clear();
    {
        std::lock_guard<std::mutex> tl(traceMtx);
        trace.head = trace.count = 0;
    }
    for (const auto &d : descs)
        addModuleLocked(d);
    return 0;
}

uint64_t handleValue(const void *hnd)
{
    uint64_t v = reinterpret_cast<uintptr_t>(hnd);
    if ((v & 0xFF) != kHandleTag)
        return 0;
    return v >> 8;
}

ApiCall::ApiCall(const char *func, const void *h) : m_func(func), m_hval(handleValue(h))
{
    m_args[0] = 0;
}

void ApiCall::args(const char *fmt, ...)
{
    if (!Sim::get().traceOn)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(m_args, sizeof m_args, fmt, ap);
    va_end(ap);
}

// Copies handle, module and open flag under the registry lock and releases it before taking the
// module lock, keeping the registry-then-module order.
int ApiCall::enter(bool needOpen, bool faults)
{
    Sim &s = Sim::get();
    bool opened;
    {
        std::lock_guard<std::mutex> lk(s.mtx);
        auto it = m_hval ? s.handles.find(m_hval) : s.handles.end();
        if (it == s.handles.end())
            return M730_ERR_INVALID_HANDLE;
        hnd = it->second;
        mod = hnd->mod;
        opened = hnd->opened;
    }
    if (needOpen) {
        if (!opened || !mod)
            return M730_ERR_DEVICE_NOT_OPENED;
        std::lock_guard<std::mutex> ml(mod->mtx);
        if (!mod->present)
            return M730_ERR_DEVICE_DISCONNECTED;
    }
    return faults ? checkFaults() : 0;
}

int ApiCall::enterModule(const std::shared_ptr<Module> &m)
{
    mod = m;
    return checkFaults();
}

// Takes the first rule in creation order that matches the function ("*" matches all) and the
// module (0 matches any). calls grows on every match even when time or count then skip the rule:
// with after_calls 2 and count 1, the third matching call fires and later ones pass.
int ApiCall::checkFaults()
{
    Sim &s = Sim::get();
    unsigned delay = 0;
    int code = 0;
    int ruleId = 0;
    unsigned releases = 0;
    {
        std::lock_guard<std::mutex> lk(s.mtx);
        if (s.faults.empty())
            return 0;
        int mid = mod ? mod->id : 0;
        for (auto &f : s.faults) {
            const m730sim_fault &r = f.rule;
            if (strcmp(r.func, "*") != 0 && strcmp(r.func, m_func) != 0)
                continue;
            if (r.module_id != 0 && r.module_id != mid)
                continue;
            f.calls++;
            if (f.calls <= r.after_calls)
                continue;
            if (r.after_ms) {
                bool manual = mod && mod->pacing == M730SIM_PACING_MANUAL;
                double el = manual ? s.manualNow() - f.createdManual : s.realNow() - f.createdReal;
                if (el * 1000.0 < r.after_ms)
                    continue;
            }
            if (r.count && f.fired >= r.count)
                continue;
            f.fired++;
            ruleId = f.id;
            releases = f.releases;
            delay = r.delay_ms;
            code = r.code;
            // A rule with code 0 can instead set maxWords for the caller.
            if (code == 0 && r.max_words >= 0)
                maxWords = r.max_words;
            break;
        }
    }
    // The delay is slept outside the lookup and ends early when the rule is released; if the rule
    // is removed meanwhile, the call waits the full delay.
    if (delay) {
        std::unique_lock<std::mutex> lk(s.mtx);
        s.faultReleased.wait_for(lk, std::chrono::milliseconds(delay), [&] {
            for (const auto &f : s.faults)
                if (f.id == ruleId)
                    return f.releases != releases;
            return false;
        });
    }
    return code;
}

// When the ring is full the oldest entry is dropped: with head 10 the new entry goes at 10 and
// head moves to 11. seq keeps growing across bench loads.
int ApiCall::done(int result)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.traceMtx);
    if (!s.traceOn)
        return result;
    TraceRing &t = s.trace;
    size_t pos = (t.head + t.count) % t.buf.size();
    if (t.count == t.buf.size())
        t.head = (t.head + 1) % t.buf.size();
    else
        t.count++;
    m730sim_trace_entry &e = t.buf[pos];
    e.seq = ++t.seq;
    copyText(e.func, sizeof e.func, m_func);
    e.handle = m_hval;
    e.module_id = mod ? mod->id : 0;
    memcpy(e.args, m_args, sizeof e.args);
    e.result = result;
    return result;
}

} // namespace m730sim

using namespace m730sim;

// No fault rules run here; the new handle has no module and is not opened.
extern "C" t_m730_hnd M730_Create(void)
{
    Sim &s = Sim::get();
    ApiCall c("M730_Create", nullptr);
    uint64_t id;
    {
        std::lock_guard<std::mutex> lk(s.mtx);
        id = s.nextHandle++;
        auto h = std::make_shared<Handle>();
        h->id = id;
        s.handles[id] = h;
    }
    c.args("-> %llu", (unsigned long long)id);
    c.done(0);
    return reinterpret_cast<t_m730_hnd>(static_cast<uintptr_t>((id << 8) | kHandleTag));
}

// Only needs a known handle, opened or not; it is closed first, then erased.
extern "C" int M730_Free(t_m730_hnd hnd)
{
    ApiCall c("M730_Free", hnd);
    int r = c.enter(false);
    if (r)
        return c.done(r);
    M730_Close(hnd);
    Sim &s = Sim::get();
    {
        std::lock_guard<std::mutex> lk(s.mtx);
        s.handles.erase(c.hnd->id);
    }
    return c.done(0);
}
