// Network side of the stand-in: what the modules on Ethernet share between
// records, browsing, Ethernet settings and the bootloader switch.
//
// Networking is simulated in-process: no socket is opened. A module is
// reachable over Ethernet when it is present, its variant has Ethernet, its
// interface is enabled and it is in application mode.
//
// Locking: the persisted-state lock (taken by syncPersistedState) comes
// before Sim::mtx; never call syncPersistedState while holding Sim::mtx or a
// module lock.
#pragma once

#include "sim_core.h"
#include "StateFile.h"

#include <memory>
#include <string>

namespace m730sim {

// Factor applied to the network time-outs and delays
// (M730SIM_TIME_SCALE, default 1), so tests can run them fast.
double timeScale();
void sleepScaled(unsigned ms);

// Brings every module's Ethernet settings, password hash, firmware version
// and bootloader mode up to date with the state file (cheap when the file did
// not change).
void syncPersistedState();
// Changes the module's entry in the state file; fn returns false to write
// nothing. Forces the next sync to re-read the file.
bool persistModule(const Module &m, const std::function<bool(m730simstate::ModuleState &)> &fn,
                   std::string *err);

// One announced service instance.
struct Announcement {
    int moduleId = 0;
    std::string instance;
    std::string devname;
    std::string serial;
    uint32_t ip = 0;
};

// Caller holds the module lock.
bool reachableOverEth(const Module &m);
std::vector<Announcement> currentAnnouncements();
std::shared_ptr<Module> moduleById(int id);

// Opaque handles of the network functions: an id and a tag per kind, so a
// handle of one kind is never taken for another and freed ones are refused.
enum class NetKind : uint8_t { Browse = 0x5B, Record = 0x5C, Config = 0x5D };
uint64_t netHandleValue(const void *h, NetKind kind);
void *netHandleMake(uint64_t id, NetKind kind);

} // namespace m730sim
