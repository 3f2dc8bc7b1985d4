// Persistent module state shared with the stand-in loader: what the
// application can change in a module and expects to find again (bootloader
// mode, firmware version, Ethernet settings, password hash).
//
// The file is named by M730SIM_STATE (default: $XDG_CACHE_HOME/m730sim/state,
// else ~/.cache/m730sim/state). It is text, one "serial.key=value" per line;
// readers and writers take an flock on it, and writers rewrite it whole.
// Keys in use: "bootloader" (0/1: the module waits for the loader and is not
// listed).
#pragma once

#include <map>
#include <string>

namespace m730sim {

using StateMap = std::map<std::string, std::string>; // "serial.key" -> value

std::string statePath();
// The whole file; empty when there is none. false on a read error.
bool stateRead(StateMap *all);
// Sets (or with an empty value removes) keys of one module under the lock.
bool stateUpdate(const std::string &serial, const std::map<std::string, std::string> &kv);
// One value of one module, or def.
std::string stateValue(const StateMap &all, const std::string &serial, const std::string &key,
                       const std::string &def = std::string());

} // namespace m730sim
