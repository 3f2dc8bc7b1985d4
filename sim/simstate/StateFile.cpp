/*
 * Keeps per-module state in an INI-like text file: a 'revision=' line, then one '[devname serial]'
 * section of key=value lines per module. StateFile::load reads under a shared flock on
 * '<path>.lock'. update holds the exclusive lock while it reads, parses, lets the callback edit
 * the State, bumps revision and replaces the file through a temporary file and rename, so two
 * updates cannot interleave. serialize writes what parse reads back through escape and unescape,
 * and setField maps known keys onto typed ModuleState members, keeping unknown ones in extra.
 */
#include "StateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace m730simstate {

namespace {

// readFile fails once the text grows past 1 MiB.
const size_t kMaxFileSize = 1 << 20;
// parse skips any key=value line whose unescaped value is longer than this.
const size_t kMaxValueLen = 512;

// Encodes control bytes, DEL and '%' as %XX with uppercase hex. In section mode it also encodes
// space and both brackets, which would otherwise break the '[devname serial]' header; serialize
// also uses section mode for extra keys.
std::string escape(const std::string &s, bool section)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        bool esc = c < 0x20 || c == 0x7f || c == '%' ||
                   (section && (c == ' ' || c == ']' || c == '['));
        if (esc) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses escape. A '%' not followed by two hex digits is kept as is: '%4' stays '%4', while
// '%41' becomes 'A'. Lowercase hex is accepted too.
std::string unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // i + 2 < size guarantees that both digit positions exist before they are read.
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Carriage returns are stripped too, so CRLF files parse like LF files; an all-blank string gives
// an empty one.
std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Base 0 lets strtoull read decimal, 0x hex or leading-0 octal, and serialize's 0x%08x firmware
// version depends on the hex case. The '-' check is needed because strtoull accepts a sign and
// wraps negative numbers. errno catches out-of-range values, and *end catches trailing text.
bool parseUInt(const std::string &s, uint64_t max, uint64_t *v)
{
    if (s.empty() || s.size() > 20) return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long r = strtoull(s.c_str(), &end, 0);
    if (errno || *end || s[0] == '-' || r > max) return false;
    *v = r;
    return true;
}

// Only 1, 0, true and false are accepted; anything else returns false and leaves *b unchanged.
bool parseBool(const std::string &s, bool *b)
{
    if (s == "1" || s == "true") { *b = true; return true; }
    if (s == "0" || s == "false") { *b = false; return true; }
    return false;
}

// Calls mkdir with mode 0700 on each prefix that ends before a '/', then on dir itself, ignoring
// failures such as an existing directory. 'a/b/c' gives 'a', 'a/b', 'a/b/c'. Searching from pos+1
// skips a leading '/', so '/a/b' starts at '/a' and never tries the root.
void mkdirs(const std::string &dir)
{
    if (dir.empty()) return;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        cur = dir.substr(0, pos);
        if (!cur.empty()) mkdir(cur.c_str(), 0700);
    }
}

// Empty for a bare file name, which makes mkdirs do nothing.
std::string dirOf(const std::string &path)
{
    size_t p = path.rfind('/');
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

// Holds a flock on "<path>.lock" for its lifetime.
class Lock {
public:
    // Only the exclusive (writer) lock creates missing directories. A failed open or flock leaves
    // m_fd at -1, which ok() reports; flock is retried when a signal interrupts it.
    Lock(const std::string &path, bool exclusive)
    {
        if (exclusive) mkdirs(dirOf(path));
        m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) return;
        while (flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) { close(m_fd); m_fd = -1; return; }
        }
    }
    // Closing the descriptor releases the flock.
    ~Lock() { if (m_fd >= 0) close(m_fd); }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A missing file is success with empty text, which parse turns into an empty State. Other open or
// read errors return false with a message in err when err is given.
bool readFile(const std::string &path, std::string &text, std::string *err)
{
    text.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        if (err) *err = std::string("cannot open state file: ") + strerror(errno);
        return false;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (err) *err = std::string("cannot read state file: ") + strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
        // Checked after each append, so the text can pass the limit by up to one chunk before the
        // error.
        if (text.size() > kMaxFileSize) {
            if (err) *err = "state file too large";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

// Writes '<path>.tmp', fsyncs and closes it, then renames it over path, so readers see either the
// old file or the complete new one. Every failure unlinks the temporary file. update calls this
// only while it holds the exclusive lock, which keeps two writers from sharing the fixed temporary
// name.
bool writeFileAtomic(const std::string &path, const std::string &text, std::string *err)
{
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (err) *err = std::string("cannot write state file: ") + strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // write may be partial, so the loop continues from done; a zero return counts as failure.
        if (n <= 0) {
            if (err) *err = std::string("cannot write state file: ") + strerror(errno);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        if (err) *err = std::string("cannot write state file: ") + strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        if (err) *err = std::string("cannot replace state file: ") + strerror(errno);
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Any 'eth.' key first creates default EthSettings, so even an unknown eth key gives the module an
// eth block on the next serialize. Unknown eth keys go to extra, but typed values that fail to
// parse are dropped and leave the member unchanged.
void setField(ModuleState &m, const std::string &key, const std::string &value)
{
    uint64_t u = 0;
    bool b = false;
    if (key.compare(0, 4, "eth.") == 0) {
        if (!m.eth) m.eth = EthSettings();
        EthSettings &e = *m.eth;
        uint32_t a = 0;
        bool ok = true;
        if (key == "eth.enabled") ok = parseBool(value, &e.enabled);
        else if (key == "eth.addr") { ok = ipFromString(value, &a); if (ok) e.addr = a; }
        else if (key == "eth.mask") { ok = ipFromString(value, &a); if (ok) e.mask = a; }
        else if (key == "eth.gate") { ok = ipFromString(value, &a); if (ok) e.gate = a; }
        else if (key == "eth.auto_ip") ok = parseBool(value, &e.auto_ip);
        else if (key == "eth.user_mac_en") ok = parseBool(value, &e.user_mac_en);
        else if (key == "eth.user_mac") ok = macFromString(value, e.user_mac);
        else if (key == "eth.instance_name") e.instance_name = value.substr(0, 63);
        else m.extra[key] = value;
        (void)ok;
    } else if (key == "password_hash") {
        // Stored as given; isPasswordHash is not applied here.
        m.password_hash = value;
    } else if (key == "mcu_firmware_ver") {
        if (parseUInt(value, 0xffffffffu, &u)) m.mcu_firmware_ver = uint32_t(u);
    } else if (key == "bootloader") {
        if (parseBool(value, &b)) m.bootloader = b;
    } else if (key == "boot_usb") {
        if (parseBool(value, &b)) m.boot_usb = b;
    } else if (key == "boot_ip") {
        uint32_t a = 0;
        if (ipFromString(value, &a)) m.boot_ip = a;
    } else {
        m.extra[key] = value;
    }
}

} // namespace

// Matches the exact devname and serial pair. A returned pointer stays valid only until modules
// next grows, for example through get.
ModuleState *State::find(const std::string &devname, const std::string &serial)
{
    for (auto &m : modules)
        if (m.devname == devname && m.serial == serial) return &m;
    return nullptr;
}

const ModuleState *State::find(const std::string &devname, const std::string &serial) const
{
    for (auto &m : modules)
        if (m.devname == devname && m.serial == serial) return &m;
    return nullptr;
}

// Finds the module or appends a new one; duplicate sections in a file therefore merge into one
// module, with later keys overwriting earlier ones.
ModuleState &State::get(const std::string &devname, const std::string &serial)
{
    if (ModuleState *m = find(devname, serial)) return *m;
    ModuleState m;
    m.devname = devname;
    m.serial = serial;
    modules.push_back(m);
    return modules.back();
}

// XDG_CACHE_HOME counts only when it is an absolute path. With no HOME either, the path falls back
// to a per-uid directory under /tmp.
std::string StateFile::defaultPath()
{
    const char *env = getenv("M730SIM_STATE");
    if (env && *env) return env;
    const char *cache = getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/') return std::string(cache) + "/m730sim/state";
    const char *home = getenv("HOME");
    if (home && *home) return std::string(home) + "/.cache/m730sim/state";
    return "/tmp/m730sim-" + std::to_string(getuid()) + "/state";
}

StateFile::StateFile(std::string path) : m_path(std::move(path)) {}

bool StateFile::load(State &out, std::string *err) const
{
    std::string text;
    {
        // The shared lock covers only the read; parsing happens after the lock is released.
        Lock lock(m_path, false);
        if (!readFile(m_path, text, err)) return false;
    }
    out = parse(text);
    return true;
}

bool StateFile::update(const std::function<bool(State &)> &fn, std::string *err)
{
    Lock lock(m_path, true);
    if (!lock.ok()) {
        if (err) *err = std::string("cannot lock state file: ") + strerror(errno);
        return false;
    }
    std::string text;
    if (!readFile(m_path, text, err)) return false;
    State st = parse(text);
    // A callback that returns false counts as success: nothing is written and the revision stays
    // the same.
    if (!fn(st)) return true;
    ++st.revision;
    return writeFileAtomic(m_path, serialize(st), err);
}

// Joins inode, size and modification time with nanoseconds; empty when stat fails, for example
// when the file does not exist.
std::string StateFile::stamp() const
{
    struct stat sb;
    if (stat(m_path.c_str(), &sb) != 0) return std::string();
    return std::to_string(sb.st_ino) + ":" + std::to_string(sb.st_size) + ":" +
           std::to_string(sb.st_mtim.tv_sec) + "." + std::to_string(sb.st_mtim.tv_nsec);
}

// Modules are written in vector order. eth lines appear only when eth is set, boot_usb and boot_ip
// only when bootloader is 1, and extra keys last, in sorted map order. Names and keys use section
// escaping and values use value escaping, matching what parse unescapes.
std::string StateFile::serialize(const State &st)
{
    std::string s = "# m730sim module state, shared by the module API stand-in and tarvo\n";
    s += "revision=" + std::to_string(st.revision) + "\n";
    for (const ModuleState &m : st.modules) {
        s += "\n[" + escape(m.devname, true) + " " + escape(m.serial, true) + "]\n";
        if (m.eth) {
            const EthSettings &e = *m.eth;
            s += std::string("eth.enabled=") + (e.enabled ? "1" : "0") + "\n";
            s += "eth.addr=" + ipToString(e.addr) + "\n";
            s += "eth.mask=" + ipToString(e.mask) + "\n";
            s += "eth.gate=" + ipToString(e.gate) + "\n";
            s += std::string("eth.auto_ip=") + (e.auto_ip ? "1" : "0") + "\n";
            s += std::string("eth.user_mac_en=") + (e.user_mac_en ? "1" : "0") + "\n";
            s += "eth.user_mac=" + macToString(e.user_mac) + "\n";
            s += "eth.instance_name=" + escape(e.instance_name, false) + "\n";
        }
        if (m.password_hash) s += "password_hash=" + escape(*m.password_hash, false) + "\n";
        if (m.mcu_firmware_ver) {
            char buf[16];
            // parseUInt's base-0 parsing reads this back, e.g. 0x01020300.
            snprintf(buf, sizeof buf, "0x%08x", *m.mcu_firmware_ver);
            s += std::string("mcu_firmware_ver=") + buf + "\n";
        }
        s += std::string("bootloader=") + (m.bootloader ? "1" : "0") + "\n";
        if (m.bootloader) {
            s += std::string("boot_usb=") + (m.boot_usb ? "1" : "0") + "\n";
            s += "boot_ip=" + ipToString(m.boot_ip) + "\n";
        }
        for (const auto &kv : m.extra)
            s += escape(kv.first, true) + "=" + escape(kv.second, false) + "\n";
    }
    return s;
}

// Never fails: blank lines, comments ('#' or ';') and malformed lines are skipped. A header resets
// cur first, so lines after a rejected header are ignored rather than added to the previous
// module. Before any header only 'revision' is read; other keys there are dropped.
State StateFile::parse(const std::string &text)
{
    State st;
    ModuleState *cur = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            cur = nullptr;
            size_t close = line.find(']');
            if (close == std::string::npos) continue;
            // Takes the text between '[' and the first ']' and splits it at its first space.
            // escape encodes spaces in names, so '[M730 AB%2012]' gives devname 'M730' and serial
            // 'AB 12'.
            std::string head = line.substr(1, close - 1);
            size_t sp = head.find(' ');
            if (sp == std::string::npos) continue;
            std::string devname = unescape(head.substr(0, sp));
            std::string serial = unescape(head.substr(sp + 1));
            // An empty serial is allowed but an empty devname is not; names of 32 bytes or more
            // are refused.
            if (devname.empty() || devname.size() >= 32 || serial.size() >= 32) continue;
            cur = &st.get(devname, serial);
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = unescape(trim(line.substr(0, eq)));
        std::string value = unescape(trim(line.substr(eq + 1)));
        if (key.empty() || value.size() > kMaxValueLen) continue;
        if (!cur) {
            uint64_t u = 0;
            if (key == "revision" && parseUInt(value, UINT64_MAX, &u)) st.revision = u;
            continue;
        }
        setField(*cur, key, value);
    }
    return st;
}

std::string ipToString(uint32_t a)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return buf;
}

// Needs exactly four dot-separated decimal parts of 1 to 3 digits, each at most 255, with nothing
// after the last, so '1.2.3' and '1.2.3.4.' fail. *addr is written only on success.
bool ipFromString(const std::string &text, uint32_t *addr)
{
    uint32_t a = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t start = i;
        unsigned v = 0;
        // The 3-digit cap stops '1234' after '123'; the following '4' is not a '.', so parsing
        // fails.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            v = v * 10 + unsigned(text[i++] - '0');
        if (i == start || v > 255) return false;
        a = (a << 8) | v;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    if (i != text.size()) return false;
    *addr = a;
    return true;
}

std::string macToString(const uint8_t mac[6])
{
    char buf[18];
    snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
    return buf;
}

// Accepts only the exact 17-character aa:bb:cc:dd:ee:ff form, in either case. Bytes are built in m
// first, so mac is untouched on failure.
bool macFromString(const std::string &text, uint8_t mac[6])
{
    if (text.size() != 17) return false;
    uint8_t m[6];
    for (int i = 0; i < 6; ++i) {
        int h = hexDigit(text[3 * i]), l = hexDigit(text[3 * i + 1]);
        if (h < 0 || l < 0) return false;
        if (i < 5 && text[3 * i + 2] != ':') return false;
        m[i] = uint8_t(h * 16 + l);
    }
    memcpy(mac, m, 6);
    return true;
}

} // namespace m730simstate
