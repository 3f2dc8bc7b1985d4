/*
 * Keeps the simulated modules in step with the persisted state file and provides helpers that the
 * network API shares. syncPersistedState stores each module's bench values once, as a Baseline
 * keyed by module id. It then overlays that module's file entry, falling back to the baseline for
 * fields the entry lacks. persistModule writes through the state file and clears the cached stamp,
 * so the next sync re-reads it. g_syncMtx guards the stamp, the cached state and the baselines,
 * and is taken before any module lock.
 */
#include "net_common.h"

#include "PasswordHash.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

namespace m730sim {

namespace {

// What the bench said before any persisted change was applied.
struct Baseline {
    m730simstate::EthSettings eth;
    std::string passwordHash;
    uint32_t mcuVer = 0;
};

// g_stamp and g_stampValid let syncPersistedState skip reloading while the file's stamp is
// unchanged; g_base holds each module's bench values from the first sync that saw it.
std::mutex g_syncMtx;
std::string g_stamp;
bool g_stampValid = false;
m730simstate::State g_state;
std::unordered_map<int, Baseline> g_base;

Baseline baselineOf(const ModuleDesc &d)
{
    Baseline b;
    b.eth.enabled = d.ethEnabled;
    b.eth.addr = d.ipAddr;
    b.eth.mask = d.ipMask;
    b.eth.gate = d.ipGate;
    b.eth.auto_ip = d.autoIp;
    b.eth.user_mac_en = d.userMacEn;
    memcpy(b.eth.user_mac, d.userMac, 6);
    b.eth.instance_name = d.instanceName;
    b.passwordHash = d.passwordHash;
    b.mcuVer = d.mcuVer;
    return b;
}

void apply(Module &m, const Baseline &b, const m730simstate::ModuleState *st)
{
    // Each part falls back separately: Ethernet settings, password hash and firmware version come
    // from the file entry when it holds them, else from the baseline, and a stored hash that fails
    // isPasswordHash is ignored.
    const m730simstate::EthSettings &e = st && st->eth ? *st->eth : b.eth;
    m.d.ethEnabled = e.enabled;
    m.d.ipAddr = e.addr;
    m.d.ipMask = e.mask;
    m.d.ipGate = e.gate;
    m.d.autoIp = e.auto_ip;
    m.d.userMacEn = e.user_mac_en;
    memcpy(m.d.userMac, e.user_mac, 6);
    m.d.instanceName = e.instance_name;
    m.d.passwordHash = st && st->password_hash && m730simstate::isPasswordHash(*st->password_hash)
                           ? *st->password_hash
                           : b.passwordHash;
    m.d.mcuVer = st && st->mcu_firmware_ver ? *st->mcu_firmware_ver : b.mcuVer;
    bool boot = st && st->bootloader;
    // Streams are stopped before the flag is set, and only on entering bootloader mode; an entry
    // without bootloader set, or no entry at all, returns the module to application mode.
    if (boot && !m.bootloader && m.running) streamsStop(m);
    m.bootloader = boot;
}

} // namespace

double timeScale()
{
    const char *s = getenv("M730SIM_TIME_SCALE");
    if (!s || !*s) return 1.0;
    char *end = nullptr;
    double v = strtod(s, &end);
    // Trailing text, negative values, NaN and factors above 1000 all fall back to 1; a factor of 0
    // is accepted and turns every scaled sleep into a no-op.
    if (*end || !(v >= 0.0) || v > 1000.0) return 1.0;
    return v;
}

void sleepScaled(unsigned ms)
{
    // For example, 200 ms at a factor of 0.01 sleeps 2000 microseconds; a result under one
    // microsecond skips the sleep.
    double us = double(ms) * 1000.0 * timeScale();
    if (us >= 1.0) std::this_thread::sleep_for(std::chrono::microseconds(int64_t(us)));
}

void syncPersistedState()
{
    std::lock_guard<std::mutex> sync(g_syncMtx);
    m730simstate::StateFile file;
    std::string stamp = file.stamp();
    std::vector<std::shared_ptr<Module>> mods = Sim::get().snapshot();
    bool fresh = false;
    for (auto &m : mods)
        if (!g_base.count(m->id)) fresh = true;
    // A module seen for the first time forces the apply loop even when the file is unchanged, so
    // that it gets its baseline and its entry.
    if (g_stampValid && stamp == g_stamp && !fresh) return;
    if (!g_stampValid || stamp != g_stamp) {
        m730simstate::State st;
        // An unreadable file keeps what was known; the next call tries again.
        if (!file.load(st)) return;
        g_state = std::move(st);
        g_stamp = stamp;
        g_stampValid = true;
    }
    for (auto &m : mods) {
        std::lock_guard<std::mutex> ml(m->mtx);
        auto it = g_base.find(m->id);
        if (it == g_base.end()) it = g_base.emplace(m->id, baselineOf(m->d)).first;
        apply(*m, it->second, g_state.find(caps(m->d.model).name, m->d.serial));
    }
}

bool persistModule(const Module &m, const std::function<bool(m730simstate::ModuleState &)> &fn,
                   std::string *err)
{
    m730simstate::StateFile file;
    const std::string devname = caps(m.d.model).name;
    const std::string serial = m.d.serial;
    bool ok = file.update([&](m730simstate::State &st) { return fn(st.get(devname, serial)); }, err);
    std::lock_guard<std::mutex> sync(g_syncMtx);
    g_stampValid = false;
    return ok;
}

bool reachableOverEth(const Module &m)
{
    return m.present && !m.bootloader && m.d.eth && m.d.ethEnabled && m.d.model != Model::P730;
}

std::vector<Announcement> currentAnnouncements()
{
    std::vector<Announcement> out;
    for (auto &m : Sim::get().snapshot()) {
        std::lock_guard<std::mutex> ml(m->mtx);
        if (!reachableOverEth(*m)) continue;
        Announcement a;
        a.moduleId = m->id;
        a.instance = m->d.instanceName;
        a.devname = caps(m->d.model).name;
        a.serial = m->d.serial;
        a.ip = m->d.ipAddr;
        out.push_back(a);
    }
    return out;
}

std::shared_ptr<Module> moduleById(int id)
{
    Sim &s = Sim::get();
    std::lock_guard<std::mutex> lk(s.mtx);
    return id ? s.moduleById(id) : nullptr;
}

uint64_t netHandleValue(const void *h, NetKind kind)
{
    // Example: id 3 with Config (0x5D) makes 0x35D. Reading it back as Config gives 3, but as
    // Browse gives 0, which findConfig and moduleById treat as no object.
    uint64_t v = reinterpret_cast<uintptr_t>(h);
    if ((v & 0xFF) != uint64_t(kind)) return 0;
    return v >> 8;
}

void *netHandleMake(uint64_t id, NetKind kind)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>((id << 8) | uint64_t(kind)));
}

} // namespace m730sim
