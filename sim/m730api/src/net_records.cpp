// Device records of modules on Ethernet, their address, and service browsing.
#include "net_common.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>

using namespace m730sim;

namespace {

// A module announces itself this long after a browse starts.
const unsigned kAnnounceDelayMs = 200;
// How often a waiting N730_EthSvcBrowseGetEvent looks again: with tout 50 it checks at 0, 20, 40
// and 50 ms, sleeping 20, 20 and 10 ms between.
const unsigned kBrowsePollMs = 20;

// Holds a copy of the announcement taken when the event was made. The name, devname and serial
// getters read this copy even after the module changes, while address resolution and
// N730_MakeDevRecordByEthSvc look the module up again.
struct SvcRecord {
    Announcement a;
};

// State of one browse: known holds the instances already reported, and each event is one
// difference between known and the current announcements. mtx keeps concurrent
// N730_EthSvcBrowseGetEvent calls on the same browse from interleaving.
struct Browse {
    std::mutex mtx;
    std::chrono::steady_clock::time_point started;
    std::map<std::string, Announcement> known; // by instance name
};

// Records and browses draw ids from the one counter next, so no two live handles of either kind
// share an id; next starts at 1, so 0 is never issued and the finders treat it as no handle.
struct NetHandles {
    std::mutex mtx;
    uint64_t next = 1;
    std::unordered_map<uint64_t, std::shared_ptr<SvcRecord>> records;
    std::unordered_map<uint64_t, std::shared_ptr<Browse>> browses;
};

NetHandles &handles()
{
    static NetHandles h;
    return h;
}

// Returns a shared pointer, so the record stays usable by this call even if another thread frees
// its handle meanwhile.
std::shared_ptr<SvcRecord> findRecord(t_n730_eth_svc_record_hnd h)
{
    uint64_t id = netHandleValue(h, NetKind::Record);
    NetHandles &n = handles();
    std::lock_guard<std::mutex> lk(n.mtx);
    auto it = id ? n.records.find(id) : n.records.end();
    return it == n.records.end() ? nullptr : it->second;
}

// Every event gets a new record, even for an instance already reported; it stays in the table
// until N730_EthSvcRecordFree erases it, and N730_EthSvcRecordIsSameInstance is how two such
// records are matched.
t_n730_eth_svc_record_hnd newRecord(const Announcement &a)
{
    auto r = std::make_shared<SvcRecord>();
    r->a = a;
    NetHandles &n = handles();
    std::lock_guard<std::mutex> lk(n.mtx);
    uint64_t id = n.next++;
    n.records[id] = r;
    return static_cast<t_n730_eth_svc_record_hnd>(netHandleMake(id, NetKind::Record));
}

// Same lookup as findRecord, for browse handles.
std::shared_ptr<Browse> findBrowse(t_n730_eth_svc_browse_hnd h)
{
    uint64_t id = netHandleValue(h, NetKind::Browse);
    NetHandles &n = handles();
    std::lock_guard<std::mutex> lk(n.mtx);
    auto it = id ? n.browses.find(id) : n.browses.end();
    return it == n.browses.end() ? nullptr : it->second;
}

// The module behind a record while it still announces that instance.
std::shared_ptr<Module> announcedModule(const Announcement &a)
{
    // Reads reachability and instance name under the module's lock; an instance renamed since the
    // record was made gives nullptr, so an old record never resolves to the renamed module.
    std::shared_ptr<Module> m = moduleById(a.moduleId);
    if (!m) return nullptr;
    std::lock_guard<std::mutex> ml(m->mtx);
    return reachableOverEth(*m) && m->d.instanceName == a.instance ? m : nullptr;
}

std::string ipText(uint32_t a) { return m730simstate::ipToString(a); }

} // namespace

extern "C" {

// Picks the first module in the snapshot that is reachable over Ethernet at ip_addr, locking each
// module alone so the registry is not held during the scan; flags is unused.
int N730_MakeDevRecordByIpAddr(t_m730_devrec *devrec, uint32_t ip_addr, unsigned flags, unsigned tout)
{
    (void)flags;
    ApiCall c("N730_MakeDevRecordByIpAddr", nullptr);
    c.args("ip=%s tout=%u", ipText(ip_addr).c_str(), tout);
    if (!devrec) return c.done(M730_ERR_NULL_POINTER);
    syncPersistedState();
    std::shared_ptr<Module> mod;
    for (auto &m : Sim::get().snapshot()) {
        std::lock_guard<std::mutex> ml(m->mtx);
        if (reachableOverEth(*m) && m->d.ipAddr == ip_addr) {
            mod = m;
            break;
        }
    }
    // Fault rules run whether or not a module was found; with none found, only rules whose
    // module_id is 0 can match.
    int r = c.enterModule(mod);
    if (r) return c.done(r);
    if (!mod) {
        // Nobody answers at that address: the caller waits its whole time-out.
        sleepScaled(tout);
        return c.done(M730_ERR_NETWORK);
    }
    std::lock_guard<std::mutex> ml(mod->mtx);
    fillRecord(*mod, M730_IFACE_ETH, devrec);
    return c.done(0);
}

// The record handle is checked before devrec, so a bad handle with a null devrec reports
// M730_ERR_INVALID_HANDLE.
int N730_MakeDevRecordByEthSvc(t_m730_devrec *devrec, t_n730_eth_svc_record_hnd svc, unsigned flags,
                               unsigned tout)
{
    (void)flags;
    ApiCall c("N730_MakeDevRecordByEthSvc", nullptr);
    c.args("svc=%p tout=%u", (void *)svc, tout);
    std::shared_ptr<SvcRecord> rec = findRecord(svc);
    if (!rec) return c.done(M730_ERR_INVALID_HANDLE);
    if (!devrec) return c.done(M730_ERR_NULL_POINTER);
    syncPersistedState();
    std::shared_ptr<Module> mod = announcedModule(rec->a);
    // When the instance is no longer announced, fault rules still match against the module the
    // record came from, if that id still exists.
    int r = c.enterModule(mod ? mod : moduleById(rec->a.moduleId));
    if (r) return c.done(r);
    if (!mod) {
        // Like a lookup that gets no answer: the whole time-out passes before
        // M730_ERR_ADDR_RESOLVE.
        sleepScaled(tout);
        return c.done(M730_ERR_ADDR_RESOLVE);
    }
    std::lock_guard<std::mutex> ml(mod->mtx);
    fillRecord(*mod, M730_IFACE_ETH, devrec);
    return c.done(0);
}

// Needs an open handle on a present module; modules without Ethernet and P730 modules answer
// M730_ERR_NOT_IMPLEMENTED, and the address is read under the module's lock.
int N730_GetIpAddr(t_m730_hnd hnd, uint32_t *ip_addr)
{
    ApiCall c("N730_GetIpAddr", hnd);
    int r = c.enter(true);
    if (r) return c.done(r);
    if (!ip_addr) return c.done(M730_ERR_NULL_POINTER);
    syncPersistedState();
    std::lock_guard<std::mutex> ml(c.mod->mtx);
    if (!c.mod->d.eth || c.mod->d.model == Model::P730) return c.done(M730_ERR_NOT_IMPLEMENTED);
    *ip_addr = c.mod->d.ipAddr;
    c.args("-> %s", ipText(*ip_addr).c_str());
    return c.done(0);
}

// Fault rules run before the pointer check; started fixes when this browse first sees
// announcements, kAnnounceDelayMs later.
int N730_EthSvcBrowseStart(t_n730_eth_svc_browse_hnd *browse, unsigned flags)
{
    (void)flags;
    ApiCall c("N730_EthSvcBrowseStart", nullptr);
    int r = c.enterModule(nullptr);
    if (r) return c.done(r);
    if (!browse) return c.done(M730_ERR_NULL_POINTER);
    auto b = std::make_shared<Browse>();
    b->started = std::chrono::steady_clock::now();
    NetHandles &n = handles();
    std::lock_guard<std::mutex> lk(n.mtx);
    uint64_t id = n.next++;
    n.browses[id] = b;
    *browse = static_cast<t_n730_eth_svc_browse_hnd>(netHandleMake(id, NetKind::Browse));
    c.args("-> browse=%p", (void *)*browse);
    return c.done(0);
}

// Reports at most one event per call and returns as soon as it finds one.
int N730_EthSvcBrowseGetEvent(t_n730_eth_svc_browse_hnd browse, t_n730_eth_svc_record_hnd *svc,
                              t_n730_eth_svc_event *event, uint32_t *flags, unsigned tout)
{
    ApiCall c("N730_EthSvcBrowseGetEvent", nullptr);
    std::shared_ptr<Browse> b = findBrowse(browse);
    if (!b) return c.done(M730_ERR_INVALID_HANDLE);
    if (!svc || !event) return c.done(M730_ERR_NULL_POINTER);
    *svc = nullptr;
    *event = N730_ETH_SVC_EVENT_NONE;
    if (flags) *flags = 0;
    // Outputs are already cleared, so a failing fault rule leaves N730_ETH_SVC_EVENT_NONE and a
    // null record.
    int r = c.enterModule(nullptr);
    if (r) return c.done(r);

    // The browse lock is held for the whole wait, so a second call on the same browse waits until
    // this one returns.
    std::lock_guard<std::mutex> bl(b->mtx);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tout);
    // Only the announce delay is scaled: with timeScale() 0.5 announcements are due 100 ms after
    // the start, while tout counts real milliseconds.
    const auto announceAt = b->started + std::chrono::microseconds(
                                             int64_t(kAnnounceDelayMs * 1000.0 * timeScale()));
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // Before announceAt the call only sleeps, however many modules are reachable.
        if (now >= announceAt) {
            syncPersistedState();
            std::map<std::string, Announcement> cur;
            // emplace keeps the first announcement of a duplicated instance name.
            for (const Announcement &a : currentAnnouncements()) cur.emplace(a.instance, a);
            // Removals first, so a rename reads as remove + add.
            for (auto it = b->known.begin(); it != b->known.end(); ++it) {
                if (cur.count(it->first)) continue;
                *svc = newRecord(it->second);
                *event = N730_ETH_SVC_EVENT_REMOVE;
                // The loop stops right after erase, so the invalidated iterator is never advanced.
                b->known.erase(it);
                break;
            }
            if (*event == N730_ETH_SVC_EVENT_NONE) {
                // std::map iterates by instance name, so several new instances come out in name
                // order, one per call; only a new IP address or module id counts as CHANGED.
                for (const auto &kv : cur) {
                    auto k = b->known.find(kv.first);
                    if (k == b->known.end()) {
                        *event = N730_ETH_SVC_EVENT_ADD;
                    } else if (k->second.ip != kv.second.ip || k->second.moduleId != kv.second.moduleId) {
                        *event = N730_ETH_SVC_EVENT_CHANGED;
                    } else {
                        continue;
                    }
                    *svc = newRecord(kv.second);
                    // Recording the instance is what lets the next call move on to the next
                    // difference.
                    b->known[kv.first] = kv.second;
                    break;
                }
            }
            if (*event != N730_ETH_SVC_EVENT_NONE) {
                // Looked up again only to put the serial in the trace.
                std::shared_ptr<SvcRecord> rec = findRecord(*svc);
                c.args("browse=%p -> event=%u svc=%p %s", (void *)browse, *event, (void *)*svc,
                       rec ? rec->a.serial.c_str() : "");
                return c.done(0);
            }
        }
        // The deadline is tested after the check, so tout 0 still gives one look once
        // announcements are due.
        if (now >= deadline) break;
        auto step = std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(kBrowsePollMs));
        std::this_thread::sleep_for(step);
    }
    c.args("browse=%p tout=%u -> none", (void *)browse, tout);
    // A time-out is not an error: the result is 0 with no event.
    return c.done(0);
}

// Erasing the entry does not end a running N730_EthSvcBrowseGetEvent, which holds its own pointer;
// records it produced stay in their table.
int N730_EthSvcBrowseStop(t_n730_eth_svc_browse_hnd browse)
{
    ApiCall c("N730_EthSvcBrowseStop", nullptr);
    c.args("browse=%p", (void *)browse);
    uint64_t id = netHandleValue(browse, NetKind::Browse);
    NetHandles &n = handles();
    {
        std::lock_guard<std::mutex> lk(n.mtx);
        // An unknown id, as after a second stop, gives M730_ERR_INVALID_HANDLE.
        if (!id || !n.browses.erase(id)) return c.done(M730_ERR_INVALID_HANDLE);
    }
    return c.done(0);
}

// Reads the record's copy, not the live module, so a renamed instance still reports the name it
// had; copyText truncates to the buffer and zero-fills the rest.
int N730_EthSvcRecordGetInstanceName(t_n730_eth_svc_record_hnd svc, char *name)
{
    ApiCall c("N730_EthSvcRecordGetInstanceName", nullptr);
    std::shared_ptr<SvcRecord> rec = findRecord(svc);
    if (!rec) return c.done(M730_ERR_INVALID_HANDLE);
    if (!name) return c.done(M730_ERR_NULL_POINTER);
    int r = c.enterModule(moduleById(rec->a.moduleId));
    if (r) return c.done(r);
    copyText(name, N730_INSTANCE_NAME_SIZE, rec->a.instance);
    return c.done(0);
}

// Same order as the instance name getter: handle first, then pointer, then fault rules for the
// record's module.
int N730_EthSvcRecordGetDevName(t_n730_eth_svc_record_hnd svc, char *devname)
{
    ApiCall c("N730_EthSvcRecordGetDevName", nullptr);
    std::shared_ptr<SvcRecord> rec = findRecord(svc);
    if (!rec) return c.done(M730_ERR_INVALID_HANDLE);
    if (!devname) return c.done(M730_ERR_NULL_POINTER);
    int r = c.enterModule(moduleById(rec->a.moduleId));
    if (r) return c.done(r);
    copyText(devname, M730_DEVNAME_SIZE, rec->a.devname);
    return c.done(0);
}

int N730_EthSvcRecordGetDevSerial(t_n730_eth_svc_record_hnd svc, char *serial)
{
    ApiCall c("N730_EthSvcRecordGetDevSerial", nullptr);
    std::shared_ptr<SvcRecord> rec = findRecord(svc);
    if (!rec) return c.done(M730_ERR_INVALID_HANDLE);
    if (!serial) return c.done(M730_ERR_NULL_POINTER);
    int r = c.enterModule(moduleById(rec->a.moduleId));
    if (r) return c.done(r);
    copyText(serial, M730_SERIAL_SIZE, rec->a.serial);
    return c.done(0);
}

// Unlike the name getters, looks the module up again, so a module whose IP changed while keeping
// its instance gives the new address.
int N730_EthSvcRecordResolveIPv4Addr(t_n730_eth_svc_record_hnd svc, uint32_t *addr, unsigned tout)
{
    ApiCall c("N730_EthSvcRecordResolveIPv4Addr", nullptr);
    std::shared_ptr<SvcRecord> rec = findRecord(svc);
    if (!rec) return c.done(M730_ERR_INVALID_HANDLE);
    if (!addr) return c.done(M730_ERR_NULL_POINTER);
    // A fault rule's delay models a slow answer; its code a failed one.
    int r = c.enterModule(moduleById(rec->a.moduleId));
    if (r) return c.done(r);
    syncPersistedState();
    std::shared_ptr<Module> mod = announcedModule(rec->a);
    if (!mod) {
        sleepScaled(tout);
        return c.done(M730_ERR_ADDR_RESOLVE);
    }
    std::lock_guard<std::mutex> ml(mod->mtx);
    *addr = mod->d.ipAddr;
    c.args("svc=%p -> %s", (void *)svc, ipText(*addr).c_str());
    return c.done(0);
}

// Compares instance names only: 0 when equal, M730_ANSWER_NO otherwise; fault rules match on the
// first record's module.
int N730_EthSvcRecordIsSameInstance(t_n730_eth_svc_record_hnd svc1, t_n730_eth_svc_record_hnd svc2)
{
    ApiCall c("N730_EthSvcRecordIsSameInstance", nullptr);
    std::shared_ptr<SvcRecord> a = findRecord(svc1), b = findRecord(svc2);
    if (!a || !b) return c.done(M730_ERR_INVALID_HANDLE);
    int r = c.enterModule(moduleById(a->a.moduleId));
    if (r) return c.done(r);
    return c.done(a->a.instance == b->a.instance ? 0 : M730_ANSWER_NO);
}

// Freeing a record does not touch the browse that made it; a second free of the same handle gives
// M730_ERR_INVALID_HANDLE.
int N730_EthSvcRecordFree(t_n730_eth_svc_record_hnd svc)
{
    ApiCall c("N730_EthSvcRecordFree", nullptr);
    c.args("svc=%p", (void *)svc);
    uint64_t id = netHandleValue(svc, NetKind::Record);
    NetHandles &n = handles();
    {
        std::lock_guard<std::mutex> lk(n.mtx);
        if (!id || !n.records.erase(id)) return c.done(M730_ERR_INVALID_HANDLE);
    }
    return c.done(0);
}

} // extern "C"
