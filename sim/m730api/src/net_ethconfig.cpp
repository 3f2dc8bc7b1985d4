// Ethernet settings stored in a module, and the switch to the bootloader.
//
// The module password exists only as a salted hash (bench and state file);
// a password passed in is checked against it and never kept, logged or
// traced.
#include "net_common.h"

#include "PasswordHash.h"

#include <cstring>
#include <optional>
#include <unordered_map>

using namespace m730sim;

namespace {

// A caller-side copy of one module's Ethernet settings: Read fills it from a module, the setters
// edit it, and Write checks and persists it. mtx guards every field, and moduleId stays 0 until
// the first Read.
struct EthConfig {
    std::mutex mtx;
    m730simstate::EthSettings v;
    uint8_t factoryMac[6] = {0, 0, 0, 0, 0, 0};
    // Set by N730_EthConfigSetNewPassword as a hash only; cleared by each Read and by each
    // successful Write, so a new password is written at most once.
    std::optional<std::string> newPasswordHash;
    int moduleId = 0; // module last read from
};

// Registry of live configuration objects. Ids start at 1, so a valid handle never carries id 0,
// and erasing an entry makes its handle unrecognised from then on.
struct ConfigHandles {
    std::mutex mtx;
    uint64_t next = 1;
    std::unordered_map<uint64_t, std::shared_ptr<EthConfig>> configs;
};

ConfigHandles &configs()
{
    static ConfigHandles h;
    return h;
}

// Returns a shared reference, so the object stays alive for the rest of a call even if another
// thread frees its handle meanwhile; a null or wrongly tagged handle yields id 0 and is not looked
// up.
std::shared_ptr<EthConfig> findConfig(t_n730_eth_config_hnd h)
{
    uint64_t id = netHandleValue(h, NetKind::Config);
    ConfigHandles &n = configs();
    std::lock_guard<std::mutex> lk(n.mtx);
    auto it = id ? n.configs.find(id) : n.configs.end();
    return it == n.configs.end() ? nullptr : it->second;
}

bool hasEthernet(const Module &m)
{
    // The P730 model counts as having no Ethernet even when its description sets eth.
    return m.d.eth && m.d.model != Model::P730;
}

// Mask of contiguous leading ones, /1 to /30.
int prefixLength(uint32_t mask)
{
    // A zero mask is rejected first, because its inverse 0xFFFFFFFF would wrap to 0 when
    // incremented and pass the contiguity test.
    if (mask == 0) return -1;
    uint32_t inv = ~mask;
    // Example: 0xFFFFFF00 inverts to 0xFF, and 0xFF & 0x100 is 0, so the loop counts 24.
    // 0xFFFF00FF inverts to 0xFF00, and 0xFF00 & 0xFF01 is nonzero, so it is rejected. 0xFFFFFFFE
    // and 0xFFFFFFFF count 31 and 32 and fail the /30 limit.
    if (inv & (inv + 1)) return -1;
    int len = 0;
    while (len < 32 && (mask & (0x80000000u >> len))) ++len;
    return len <= 30 ? len : -1;
}

bool validUtf8(const std::string &s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        // The lead byte sets the sequence length: 110xxxxx takes one continuation byte, 1110xxxx
        // two and 11110xxx three. Any other byte of 0x80 or more fails, a stray continuation byte
        // included.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 6) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c >> 4) == 14) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c >> 3) == 30) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + n, so a sequence cut off by the end of the string
        // is refused.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0), surrogates and values above U+10FFFF.
        // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and so is
        // accepted.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A service instance name: 1 to 63 bytes of UTF-8, no '.', no control
// characters.
bool validInstanceName(const char *name, std::string *out)
{
    // strnlen reads at most N730_INSTANCE_NAME_SIZE bytes, so an unterminated buffer is read no
    // further; a name that fills the whole buffer leaves no room for the terminator and is
    // refused.
    size_t len = strnlen(name, N730_INSTANCE_NAME_SIZE);
    if (len == 0 || len >= N730_INSTANCE_NAME_SIZE) return false;
    std::string s(name, len);
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f || c == '.') return false;
    if (!validUtf8(s)) return false;
    *out = s;
    return true;
}

// Addresses that fit together when the module uses static settings.
bool validStaticAddressing(const m730simstate::EthSettings &v)
{
    if (v.auto_ip) return true;
    const uint32_t a = v.addr;
    const int len = prefixLength(v.mask);
    if (len < 0) return false;
    const uint8_t first = uint8_t(a >> 24);
    if (first == 0 || first >= 224) return false;
    const uint32_t host = a & ~v.mask;
    if (host == 0 || host == ~v.mask) return false;
    // A gate of 0 means no gateway and skips these checks. Otherwise the gate must lie in the
    // address's subnet, differ from the address, and be neither that subnet's network nor its
    // broadcast address.
    if (v.gate != 0) {
        if (v.gate == a || (v.gate & v.mask) != (a & v.mask)) return false;
        const uint32_t gh = v.gate & ~v.mask;
        if (gh == 0 || gh == ~v.mask) return false;
    }
    return true;
}

bool validUserMac(const uint8_t mac[6])
{
    static const uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
    // Refuses a MAC whose first byte has its lowest bit set, and refuses six zero bytes.
    return !(mac[0] & 0x01) && memcmp(mac, zero, 6) != 0;
}

// Fault rules of a configuration call apply to the module it was read from.
int enterConfig(ApiCall &c, const std::shared_ptr<EthConfig> &cfg)
{
    // The id is copied under the config lock, and the lock is released before moduleById takes
    // Sim::mtx. A config that was never read gives id 0 and so passes a null module.
    int id;
    {
        std::lock_guard<std::mutex> lk(cfg->mtx);
        id = cfg->moduleId;
    }
    return c.enterModule(moduleById(id));
}

template <typename Fn>
int withConfig(const char *func, t_n730_eth_config_hnd h, const void *ptr, Fn fn)
{
    // Checks run in a fixed order: handle, then pointer, then the module's call entry. fn runs
    // under the config lock, and its return value becomes the call's result.
    ApiCall c(func, nullptr);
    c.args("cfg=%p", (void *)h);
    std::shared_ptr<EthConfig> cfg = findConfig(h);
    if (!cfg) return c.done(M730_ERR_INVALID_HANDLE);
    if (!ptr) return c.done(M730_ERR_NULL_POINTER);
    int r = enterConfig(c, cfg);
    if (r) return c.done(r);
    std::lock_guard<std::mutex> lk(cfg->mtx);
    return c.done(fn(*cfg));
}

template <typename Fn>
int setConfig(const char *func, t_n730_eth_config_hnd h, Fn fn)
{
    // Setters take values, not pointers, so the address of this static is passed to get through
    // withConfig's null check.
    static const int nonNull = 0;
    return withConfig(func, h, &nonNull, fn);
}

} // namespace

extern "C" {

t_n730_eth_config_hnd N730_EthConfigCreate(void)
{
    ApiCall c("N730_EthConfigCreate", nullptr);
    // A nonzero result from enterModule is reported as a memory error, and no handle is created.
    if (c.enterModule(nullptr) != 0) {
        c.done(M730_ERR_MEMORY);
        return nullptr;
    }
    ConfigHandles &n = configs();
    std::lock_guard<std::mutex> lk(n.mtx);
    uint64_t id = n.next++;
    n.configs[id] = std::make_shared<EthConfig>();
    t_n730_eth_config_hnd h = static_cast<t_n730_eth_config_hnd>(netHandleMake(id, NetKind::Config));
    c.args("-> cfg=%p", (void *)h);
    c.done(0);
    return h;
}

int N730_EthConfigFree(t_n730_eth_config_hnd cfg)
{
    ApiCall c("N730_EthConfigFree", nullptr);
    c.args("cfg=%p", (void *)cfg);
    std::shared_ptr<EthConfig> ec = findConfig(cfg);
    if (!ec) return c.done(M730_ERR_INVALID_HANDLE);
    // A fault rule changes the answer; the object goes all the same.
    const int r = enterConfig(c, ec);
    ConfigHandles &n = configs();
    std::lock_guard<std::mutex> lk(n.mtx);
    // Erasing can still fail if another thread freed the same handle after findConfig; the call
    // then reports an invalid handle instead of r.
    if (!n.configs.erase(netHandleValue(cfg, NetKind::Config))) return c.done(M730_ERR_INVALID_HANDLE);
    return c.done(r);
}

int N730_EthConfigRead(t_m730_hnd hnd, t_n730_eth_config_hnd cfg)
{
    ApiCall c("N730_EthConfigRead", hnd);
    c.args("cfg=%p", (void *)cfg);
    int r = c.enter(true);
    if (r) return c.done(r);
    std::shared_ptr<EthConfig> ec = findConfig(cfg);
    if (!ec) return c.done(M730_ERR_INVALID_HANDLE);
    // The module is brought up to date with the state file before its lock is taken, as the lock
    // order requires.
    syncPersistedState();
    std::lock_guard<std::mutex> ml(c.mod->mtx);
    if (!hasEthernet(*c.mod)) return c.done(M730_ERR_NOT_IMPLEMENTED);
    const ModuleDesc &d = c.mod->d;
    std::lock_guard<std::mutex> lk(ec->mtx);
    ec->v.enabled = d.ethEnabled;
    ec->v.addr = d.ipAddr;
    ec->v.mask = d.ipMask;
    ec->v.gate = d.ipGate;
    ec->v.auto_ip = d.autoIp;
    ec->v.user_mac_en = d.userMacEn;
    memcpy(ec->v.user_mac, d.userMac, 6);
    ec->v.instance_name = d.instanceName;
    memcpy(ec->factoryMac, d.factoryMac, 6);
    // A fresh Read discards any pending new password and binds the config to this module for the
    // fault rules of later calls.
    ec->newPasswordHash.reset();
    ec->moduleId = c.mod->id;
    return c.done(0);
}

int N730_EthConfigWrite(t_m730_hnd hnd, t_n730_eth_config_hnd cfg, const char *passwd)
{
    ApiCall c("N730_EthConfigWrite", hnd);
    // The password is never part of the trace.
    c.args("cfg=%p passwd=<hidden>", (void *)cfg);
    int r = c.enter(true);
    if (r) return c.done(r);
    std::shared_ptr<EthConfig> ec = findConfig(cfg);
    if (!ec) return c.done(M730_ERR_INVALID_HANDLE);
    if (!passwd) return c.done(M730_ERR_NULL_POINTER);
    syncPersistedState();
    std::string storedHash;
    {
        std::lock_guard<std::mutex> ml(c.mod->mtx);
        if (!hasEthernet(*c.mod)) return c.done(M730_ERR_NOT_IMPLEMENTED);
        storedHash = c.mod->d.passwordHash;
    }
    // Without a stored password only the empty one is accepted.
    const bool match = strnlen(passwd, N730_PASSWORD_MAX_SIZE) < N730_PASSWORD_MAX_SIZE &&
                       (storedHash.empty() ? passwd[0] == 0
                                           : m730simstate::verifyPassword(storedHash, passwd));
    // A password with no terminator within N730_PASSWORD_MAX_SIZE bytes never matches, even when
    // no hash is stored.
    if (!match) return c.done(M730_ERR_WRONG_PASSWORD);

    m730simstate::EthSettings v;
    std::optional<std::string> newHash;
    {
        std::lock_guard<std::mutex> lk(ec->mtx);
        // The settings and the pending hash are copied, so validation and the file write run
        // without the config lock.
        v = ec->v;
        newHash = ec->newPasswordHash;
    }
    // The setters check single fields only, so the set is checked as a whole here: addresses
    // against the mask, the user MAC only when it is enabled, and a non-empty name.
    if (!validStaticAddressing(v) || (v.user_mac_en && !validUserMac(v.user_mac)) ||
        v.instance_name.empty())
        return c.done(M730_ERR_INVALID_CONFIG);

    std::string err;
    // Replaces the whole Ethernet entry but touches the password hash only when a new one was set,
    // so otherwise the stored password stays.
    bool ok = persistModule(*c.mod, [&](m730simstate::ModuleState &st) {
        st.eth = v;
        if (newHash) st.password_hash = *newHash;
        return true;
    }, &err);
    if (!ok) {
        fprintf(stderr, "m730api: %s\n", err.c_str());
        return c.done(M730_ERR_IO);
    }
    // Browses see the change at their next look (rename: remove + add;
    // new address: change).
    syncPersistedState();
    {
        std::lock_guard<std::mutex> lk(ec->mtx);
        // Cleared only after success, so a failed write keeps the pending password for a retry.
        ec->newPasswordHash.reset();
    }
    return c.done(0);
}

int N730_EthConfigSetNewPassword(t_n730_eth_config_hnd cfg, const char *new_passwd)
{
    return withConfig("N730_EthConfigSetNewPassword", cfg, new_passwd, [&](EthConfig &e) {
        // An over-long password is refused; an accepted one is kept only as the hash that
        // hashPassword returns.
        if (strnlen(new_passwd, N730_PASSWORD_MAX_SIZE) >= N730_PASSWORD_MAX_SIZE)
            return int(M730_ERR_INVALID_PARAMETER);
        e.newPasswordHash = m730simstate::hashPassword(new_passwd);
        return 0;
    });
}

int N730_EthConfigGetFactoryMac(t_n730_eth_config_hnd cfg, uint8_t *mac)
{
    return withConfig("N730_EthConfigGetFactoryMac", cfg, mac, [&](EthConfig &e) {
        memcpy(mac, e.factoryMac, 6);
        return 0;
    });
}

int N730_EthConfigGetIPv4Addr(t_n730_eth_config_hnd cfg, uint32_t *addr)
{
    return withConfig("N730_EthConfigGetIPv4Addr", cfg, addr, [&](EthConfig &e) { *addr = e.v.addr; return 0; });
}

int N730_EthConfigSetIPv4Addr(t_n730_eth_config_hnd cfg, uint32_t addr)
{
    return setConfig("N730_EthConfigSetIPv4Addr", cfg, [&](EthConfig &e) {
        const uint8_t first = uint8_t(addr >> 24);
        // Only the all-ones address and first octets of 224 and above are refused here; the zero,
        // subnet and host-part checks wait for Write, when the mask is known.
        if (addr == 0xFFFFFFFFu || first >= 224) return int(M730_ERR_INVALID_PARAMETER);
        e.v.addr = addr;
        return 0;
    });
}

int N730_EthConfigGetIPv4Mask(t_n730_eth_config_hnd cfg, uint32_t *mask)
{
    return withConfig("N730_EthConfigGetIPv4Mask", cfg, mask, [&](EthConfig &e) { *mask = e.v.mask; return 0; });
}

int N730_EthConfigSetIPv4Mask(t_n730_eth_config_hnd cfg, uint32_t mask)
{
    return setConfig("N730_EthConfigSetIPv4Mask", cfg, [&](EthConfig &e) {
        if (prefixLength(mask) < 0) return int(M730_ERR_INVALID_PARAMETER);
        e.v.mask = mask;
        return 0;
    });
}

int N730_EthConfigGetIPv4Gate(t_n730_eth_config_hnd cfg, uint32_t *gate)
{
    return withConfig("N730_EthConfigGetIPv4Gate", cfg, gate, [&](EthConfig &e) { *gate = e.v.gate; return 0; });
}

int N730_EthConfigSetIPv4Gate(t_n730_eth_config_hnd cfg, uint32_t gate)
{
    return setConfig("N730_EthConfigSetIPv4Gate", cfg, [&](EthConfig &e) {
        // Zero is allowed and means no gateway to validStaticAddressing.
        if (gate == 0xFFFFFFFFu || uint8_t(gate >> 24) >= 224) return int(M730_ERR_INVALID_PARAMETER);
        e.v.gate = gate;
        return 0;
    });
}

int N730_EthConfigGetEnabled(t_n730_eth_config_hnd cfg, uint32_t *en)
{
    return withConfig("N730_EthConfigGetEnabled", cfg, en, [&](EthConfig &e) { *en = e.v.enabled; return 0; });
}

int N730_EthConfigSetEnabled(t_n730_eth_config_hnd cfg, uint32_t en)
{
    return setConfig("N730_EthConfigSetEnabled", cfg, [&](EthConfig &e) { e.v.enabled = en != 0; return 0; });
}

int N730_EthConfigGetAutoIPEnabled(t_n730_eth_config_hnd cfg, uint32_t *en)
{
    return withConfig("N730_EthConfigGetAutoIPEnabled", cfg, en, [&](EthConfig &e) { *en = e.v.auto_ip; return 0; });
}

int N730_EthConfigSetAutoIPEnabled(t_n730_eth_config_hnd cfg, uint32_t en)
{
    return setConfig("N730_EthConfigSetAutoIPEnabled", cfg, [&](EthConfig &e) { e.v.auto_ip = en != 0; return 0; });
}

int N730_EthConfigGetUserMACEnabled(t_n730_eth_config_hnd cfg, uint32_t *en)
{
    return withConfig("N730_EthConfigGetUserMACEnabled", cfg, en, [&](EthConfig &e) { *en = e.v.user_mac_en; return 0; });
}

int N730_EthConfigSetUserMACEnabled(t_n730_eth_config_hnd cfg, uint32_t en)
{
    return setConfig("N730_EthConfigSetUserMACEnabled", cfg, [&](EthConfig &e) { e.v.user_mac_en = en != 0; return 0; });
}

int N730_EthConfigGetUserMac(t_n730_eth_config_hnd cfg, uint8_t *mac)
{
    return withConfig("N730_EthConfigGetUserMac", cfg, mac, [&](EthConfig &e) { memcpy(mac, e.v.user_mac, 6); return 0; });
}

int N730_EthConfigSetUserMac(t_n730_eth_config_hnd cfg, const uint8_t *mac)
{
    return withConfig("N730_EthConfigSetUserMac", cfg, mac, [&](EthConfig &e) {
        // Copied unchecked; validUserMac runs at Write, and only when the user MAC is enabled.
        memcpy(e.v.user_mac, mac, 6);
        return 0;
    });
}

int N730_EthConfigGetInstanceName(t_n730_eth_config_hnd cfg, char *name)
{
    return withConfig("N730_EthConfigGetInstanceName", cfg, name, [&](EthConfig &e) {
        copyText(name, N730_INSTANCE_NAME_SIZE, e.v.instance_name);
        return 0;
    });
}

int N730_EthConfigSetInstanceName(t_n730_eth_config_hnd cfg, const char *name)
{
    return withConfig("N730_EthConfigSetInstanceName", cfg, name, [&](EthConfig &e) {
        std::string s;
        if (!validInstanceName(name, &s)) return int(M730_ERR_INVALID_PARAMETER);
        e.v.instance_name = s;
        return 0;
    });
}

int N730_SwitchToBootloader(t_m730_hnd hnd)
{
    ApiCall c("N730_SwitchToBootloader", hnd);
    int r = c.enter(true);
    if (r) return c.done(r);
    syncPersistedState();
    bool usb;
    uint32_t ip;
    {
        std::lock_guard<std::mutex> ml(c.mod->mtx);
        if (c.mod->d.model == Model::P730) return c.done(M730_ERR_NOT_IMPLEMENTED);
        if (c.mod->bootloader) return c.done(M730_ERR_BOOTLOADER);
        usb = c.mod->d.usb;
        // Records the route back from the bootloader: whether the module has USB, and its IP
        // address, which is 0 when it has no Ethernet or Ethernet is disabled.
        ip = c.mod->d.eth && c.mod->d.ethEnabled ? c.mod->d.ipAddr : 0;
    }
    std::string err;
    // The switch goes through the state file alone; the sync that follows makes apply set
    // bootloader mode and stop any running streams.
    bool ok = persistModule(*c.mod, [&](m730simstate::ModuleState &st) {
        st.bootloader = true;
        st.boot_usb = usb;
        st.boot_ip = ip;
        return true;
    }, &err);
    if (!ok) {
        fprintf(stderr, "m730api: %s\n", err.c_str());
        return c.done(M730_ERR_IO);
    }
    // The module restarts into its bootloader: streams end, it leaves the
    // lists and the network until the loader returns it.
    syncPersistedState();
    return c.done(0);
}

} // extern "C"
