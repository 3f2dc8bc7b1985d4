// Persistent state of the simulated modules, shared by the module API
// stand-in and the stand-in loader: what the application can change in a
// module (Ethernet settings, password hash, firmware version, bootloader
// mode). Everything else comes from the bench. A module without an entry, or
// an entry without a field, takes the bench's value.
//
// The file is replaced atomically (written beside it, then renamed) while an
// exclusive flock on "<path>.lock" is held; readers take a shared lock.
#ifndef M730SIM_STATEFILE_H
#define M730SIM_STATEFILE_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace m730simstate {

struct EthSettings {
    bool enabled = true;
    uint32_t addr = 0; // IPv4, first dotted part in the most significant byte
    uint32_t mask = 0;
    uint32_t gate = 0;
    bool auto_ip = false;
    bool user_mac_en = false;
    uint8_t user_mac[6] = {0, 0, 0, 0, 0, 0};
    std::string instance_name; // UTF-8, at most 63 bytes, no '.'
};

struct ModuleState {
    std::string devname;
    std::string serial;
    std::optional<EthSettings> eth;
    std::optional<std::string> password_hash;
    std::optional<uint32_t> mcu_firmware_ver;
    // Bootloader mode: the module is not listed, opened or announced; the
    // loader finds it over USB and/or at boot_ip (0: not over Ethernet).
    bool bootloader = false;
    bool boot_usb = false;
    uint32_t boot_ip = 0;
    // Keys this version does not know, kept as they were.
    std::map<std::string, std::string> extra;
};

struct State {
    uint64_t revision = 0;
    std::vector<ModuleState> modules;

    ModuleState *find(const std::string &devname, const std::string &serial);
    const ModuleState *find(const std::string &devname, const std::string &serial) const;
    ModuleState &get(const std::string &devname, const std::string &serial);
};

class StateFile {
public:
    // M730SIM_STATE, else $XDG_CACHE_HOME/m730sim/state, else ~/.cache/m730sim/state.
    static std::string defaultPath();

    explicit StateFile(std::string path = defaultPath());
    const std::string &path() const { return m_path; }

    // A missing file reads as an empty state. False only when the file exists
    // but cannot be read.
    bool load(State &out, std::string *err = nullptr) const;
    // Read, change and write back under the exclusive lock; the revision is
    // increased when fn returns true (false: nothing is written).
    bool update(const std::function<bool(State &)> &fn, std::string *err = nullptr);

    // Cheap change check for pollers: differs after every replacement.
    std::string stamp() const;

    static std::string serialize(const State &st);
    static State parse(const std::string &text);

private:
    std::string m_path;
};

std::string ipToString(uint32_t addr);
bool ipFromString(const std::string &text, uint32_t *addr);
std::string macToString(const uint8_t mac[6]);
bool macFromString(const std::string &text, uint8_t mac[6]);

} // namespace m730simstate

#endif
