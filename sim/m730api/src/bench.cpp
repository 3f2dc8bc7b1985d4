// Bench file: INI sections, one per module ([bench] holds nothing yet and is
// skipped). See README.md for the keys.
#include "sim_core.h"

#include "PasswordHash.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace m730sim {

// Returns one of three static records chosen by model. Any value other than P730 or R36 falls to
// the N730 record, so the caller always gets a reference that lives for the whole program.
const ModelCaps &caps(Model m)
{
    static const ModelCaps n730 = {"N730", 2000000.0, 6, {10, 5, 2, 1, 0.5, 0.2}, 5.0, 3145728,
                                   M730_EXT_REF_FREQ_MAX, 0x3F, M730_REF_FREQ_2000KHZ, false};
    static const ModelCaps p730 = {"P730", 2000000.0, 6, {10, 5, 2, 1, 0.5, 0.2}, 5.0, 157286400,
                                   M730_EXT_REF_FREQ_MAX, 0x3F, M730_REF_FREQ_2000KHZ, false};
    static const ModelCaps r36 = {"R36", 1000000.0, 4, {10, 2.5, 0.625, 0.15625, 0, 0}, 10.0,
                                  3145728, R36_EXT_REF_FREQ_MAX, 0x7C, R36_REF_FREQ_48000KHZ, true};
    switch (m) {
    case Model::P730: return p730;
    case Model::R36: return r36;
    default: return n730;
    }
}

// Matching is exact and case-sensitive, so "n730" fails. On an unknown name it returns false and
// leaves *m untouched.
bool modelFromName(const std::string &name, Model *m)
{
    if (name == "N730") *m = Model::N730;
    else if (name == "R36") *m = Model::R36;
    else if (name == "P730") *m = Model::P730;
    else return false;
    return true;
}

// Returns INI text in the format parseBench reads. Each section gives the model and serial that
// buildModule requires. Keys that a section leaves out take buildModule's defaults: the P730
// section has no mcu_ver, and only the N730 section sets network keys.
const char *defaultBenchText()
{
    return R"(; Built-in bench: one module of each model.
[N730]
model = N730
variant = DspEthDac
serial = N7300117
location = usb 1-1.2
fpga_ver = 0x0107
plda_ver = 5
mcu_ver = 0x01030200
ip = 127.0.0.1
mask = 255.0.0.0
gate = 0.0.0.0
instance_name = N730 bench module
factory_mac = 02:73:00:00:01:17
; default password: see sim/m730api/README.md; only its salted hash is kept
password_hash = pbkdf2-sha256$20000$6d37333073696d2d64656661756c7421$c68c031fb21fc93993b842dd7bc0b041b93f746cd9c634101975e6e447a6448a
ch1 = sine(1000, 2.0) + sine(2000, 0.02) + noise(0.0005)
ch2 = dc(1.25) + noise(0.0005)
ch3 = sine(50, 4.0, 30)
loop_dac1 = 31
loop_dac2 = 32
loop_dout = 1

[R36]
model = R36
variant = UsbDac
serial = R3600042
location = usb 1-1.3
fpga_ver = 0x0203
plda_ver = 2
mcu_ver = 0x02000100
ch1 = sine(2000, 1.0) + noise(0.0002)
ch2 = dc(-0.5) + noise(0.0002)
ch3 = sine(10, 5.0)
loop_dac1 = 31
loop_dac2 = 32
loop_dout = 1

[P730]
model = P730
variant = DspGalDac
serial = P7300009
location = pci 0000:03:00.0
fpga_ver = 0x0304
plda_ver = 9
ch1 = sine(5000, 3.0) + sine(15000, 0.03) + noise(0.001)
ch2 = dc(0.75) + noise(0.0005)
ch3 = square(100, 1.0)
loop_dac1 = 31
loop_dac2 = 32
loop_dout = 1
)";
}

namespace {

// Strips whitespace at both ends, so an all-blank string becomes empty. The cast to unsigned char
// keeps isspace defined for bytes above 127.
std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && isspace((unsigned char)s[a])) a++;
    while (b > a && isspace((unsigned char)s[b - 1])) b--;
    return s.substr(a, b - a);
}

// strtoull with base 0 accepts decimal, 0x-prefixed hex and leading-zero octal, so "0x3F" gives 63
// and "010" gives 8.
bool parseUInt(const std::string &v, uint64_t *out)
{
    if (v.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long x = strtoull(v.c_str(), &end, 0);
    // strtoull quietly negates a leading minus ("-1" would become the largest value), so '-' is
    // rejected by hand. Trailing text and ERANGE overflow also fail, and *out is written only on
    // success.
    if (errno || *end || v[0] == '-')
        return false;
    *out = x;
    return true;
}

bool parseDouble(const std::string &v, double *out)
{
    if (v.empty())
        return false;
    char *end = nullptr;
    double x = strtod(v.c_str(), &end);
    // The whole string must be consumed and the value must be finite, so "1.5V", "inf" and "nan"
    // all fail.
    if (*end || !std::isfinite(x))
        return false;
    *out = x;
    return true;
}

bool parseBool(const std::string &v, bool *out)
{
    // Only these exact lowercase spellings are accepted; "True" or "YES" return false.
    if (v == "1" || v == "true" || v == "yes" || v == "on") *out = true;
    else if (v == "0" || v == "false" || v == "no" || v == "off") *out = false;
    else return false;
    return true;
}

bool parseIp(const std::string &v, uint32_t *out)
{
    unsigned a, b, c, d;
    char tail;
    if (sscanf(v.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255)
        return false;
    *out = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
}

bool parseMac(const std::string &v, uint8_t *mac)
{
    unsigned x[6];
    char tail;
    // The same %c trick rejects trailing text. The range check below is needed because %x reads
    // any width, so "100" would give 256. A failure partway through leaves the earlier bytes
    // already written to mac.
    if (sscanf(v.c_str(), "%x:%x:%x:%x:%x:%x%c", &x[0], &x[1], &x[2], &x[3], &x[4], &x[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; i++) {
        if (x[i] > 255)
            return false;
        mac[i] = uint8_t(x[i]);
    }
    return true;
}

bool variantFlags(Model m, const std::string &v, uint32_t *flags)
{
    struct V { const char *name; uint32_t flags; };
    static const V usb[] = {{"DspEthDac", 0x307}, {"DspEthDacInd", 0x8307}, {"UsbDac", 0x103},
                            {"Eth", 0x302}, {"Usb", 0x102}};
    static const V pci[] = {{"DspGalDac", 0x407}, {"DspGal", 0x406}, {"GalDac", 0x403},
                            {"Gal", 0x402}, {"Dac", 0x401}, {"Base", 0x400}};
    // A P730 is looked up only in the pci table and every other model only in the usb table, so
    // "DspGalDac" on an N730 is reported as an unknown variant.
    const V *tab = m == Model::P730 ? pci : usb;
    size_t n = m == Model::P730 ? sizeof pci / sizeof *pci : sizeof usb / sizeof *usb;
    for (size_t i = 0; i < n; i++)
        if (v == tab[i].name) {
            *flags = tab[i].flags;
            return true;
        }
    return false;
}

// "sine(1000, 2.0) + dc(1) + noise(0.001)"
bool parseSignal(const std::string &text, std::vector<SigTerm> *terms)
{
    // Parses a sum of terms such as "sine(1000, 2.0) + noise(0.001)". Each pass reads one
    // "name(args)" term and then needs either the end of the text or a '+'. Empty text returns
    // true with no terms. At the first malformed term it returns false, and the terms already read
    // stay in *terms.
    terms->clear();
    std::string s = text;
    size_t pos = 0;
    while (pos < s.size()) {
        // Both searches start at pos, so a ')' before the next '(' fails the order check. The
        // first ')' always ends the argument list, so nested parentheses are not supported.
        size_t open = s.find('(', pos), close = s.find(')', pos);
        if (open == std::string::npos || close == std::string::npos || close < open)
            return false;
        std::string name = trim(s.substr(pos, open - pos));
        // A leading '+' reaches the name only when the text itself starts with one, because the
        // '+' between terms is consumed below.
        if (!name.empty() && name[0] == '+')
            name = trim(name.substr(1));
        std::vector<double> a;
        std::stringstream args(s.substr(open + 1, close - open - 1));
        std::string item;
        // Empty parentheses give no items at all, so "dc()" has zero arguments and is rejected by
        // the arity checks below.
        while (std::getline(args, item, ',')) {
            double x;
            if (!parseDouble(trim(item), &x))
                return false;
            a.push_back(x);
        }
        SigTerm t;
        // dc takes one value, which may be negative. sine, square and ramp take a frequency, an
        // amplitude and an optional phase in degrees. noise takes one amplitude. A negative
        // frequency or a negative noise amplitude fails.
        if (name == "dc" && a.size() == 1) {
            t.kind = SigTerm::Dc;
            t.amp = a[0];
        } else if ((name == "sine" || name == "square" || name == "ramp") && a.size() >= 2 &&
                   a.size() <= 3 && a[0] >= 0) {
            t.kind = name == "sine" ? SigTerm::Sine : name == "square" ? SigTerm::Square : SigTerm::Ramp;
            t.freq = a[0];
            t.amp = a[1];
            // The phase is converted from degrees to radians, so 30 is stored as about 0.5236.
            t.phase = a.size() == 3 ? a[2] * M_PI / 180.0 : 0.0;
        } else if (name == "noise" && a.size() == 1 && a[0] >= 0) {
            t.kind = SigTerm::Noise;
            t.amp = a[0];
        } else {
            return false;
        }
        terms->push_back(t);
        pos = close + 1;
        while (pos < s.size() && isspace((unsigned char)s[pos])) pos++;
        // Only whitespace and one '+' may follow a term, so "sine(1, 2) dc(1)" without the plus
        // fails.
        if (pos < s.size()) {
            if (s[pos] != '+')
                return false;
            pos++;
        }
    }
    return true;
}

// Fault rule "func, code[, after_calls=N][, after_ms=T][, count=C][, delay_ms=D][, max_words=W]"
bool parseFault(const std::string &text, m730sim_fault *f)
{
    std::stringstream ss(text);
    std::string item;
    std::vector<std::string> items;
    while (std::getline(ss, item, ','))
        items.push_back(trim(item));
    if (items.size() < 2)
        return false;
    char *end;
    long code = strtol(items[1].c_str(), &end, 0);
    // The function name must be non-empty and shorter than f->func so that its terminator fits.
    // The code is read with base 0, so "0x10" and "-5" are both accepted.
    if (*end || items[0].empty() || items[0].size() >= sizeof f->func)
        return false;
    // The rule is initialised before the options are applied, so options that are not given keep
    // the init values: max_words stays -1 and the others stay zero.
    m730sim_fault_init(f, items[0].c_str(), int(code));
    for (size_t i = 2; i < items.size(); i++) {
        size_t eq = items[i].find('=');
        if (eq == std::string::npos)
            return false;
        std::string k = trim(items[i].substr(0, eq));
        uint64_t v;
        // Values are capped at 0x7FFFFFFF so that max_words fits in an int. A repeated option
        // overwrites the earlier one.
        if (!parseUInt(trim(items[i].substr(eq + 1)), &v) || v > 0x7FFFFFFF)
            return false;
        if (k == "after_calls") f->after_calls = unsigned(v);
        else if (k == "after_ms") f->after_ms = unsigned(v);
        else if (k == "count") f->count = unsigned(v);
        else if (k == "delay_ms") f->delay_ms = unsigned(v);
        else if (k == "max_words") f->max_words = int(v);
        else return false;
    }
    return true;
}

// keys and lines are parallel vectors: lines[i] is the source line of keys[i] and appears in error
// messages. line is the line number of the header.
struct Section {
    std::string name;
    int line = 0;
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<int> lines;
};

bool splitIni(const std::string &text, std::vector<Section> *secs, std::string *err, bool bare)
{
    std::stringstream ss(text);
    std::string line;
    int no = 0;
    // In bare mode one unnamed section is created up front and any header is an error, which suits
    // text that describes a single module. In normal mode a key before the first header fails
    // because secs is still empty.
    if (bare)
        secs->push_back(Section());
    while (std::getline(ss, line)) {
        no++;
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            if (t.back() != ']' || bare) {
                *err = "line " + std::to_string(no) + ": bad section header";
                return false;
            }
            Section s;
            // The name is trimmed, so "[ R36 ]" gives "R36". Sections with the same name are kept
            // as separate entries.
            s.name = trim(t.substr(1, t.size() - 2));
            s.line = no;
            secs->push_back(s);
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos || secs->empty()) {
            *err = "line " + std::to_string(no) + ": expected key = value";
            return false;
        }
        std::string v = trim(t.substr(eq + 1));
        // An inline comment is recognised only as a space followed by ';', so "a;b" stays whole
        // and a trailing '#' is kept.
        size_t sc = v.find(" ;");
        if (sc != std::string::npos)
            v = trim(v.substr(0, sc));
        // Duplicate keys are all kept in order. buildModule walks them in order, so for a scalar
        // key the later value wins.
        secs->back().keys.push_back({trim(t.substr(0, eq)), v});
        secs->back().lines.push_back(no);
    }
    return true;
}

bool buildModule(const Section &sec, ModuleDesc *d, std::string *err)
{
    auto fail = [&](size_t i, const char *what) {
        *err = "line " + std::to_string(sec.lines[i]) + ": " + what + " (" + sec.keys[i].first + ")";
        return false;
    };
    *d = ModuleDesc();
    std::string variant;
    bool haveModel = false, haveFlags = false;
    // The model is found in a first pass because the variant table and the default devflags depend
    // on it, wherever the model key sits in the section.
    for (size_t i = 0; i < sec.keys.size(); i++)
        if (sec.keys[i].first == "model") {
            if (!modelFromName(sec.keys[i].second, &d->model))
                return fail(i, "unknown model");
            haveModel = true;
        }
    if (!haveModel) {
        *err = "section " + sec.name + ": no model";
        return false;
    }
    // The model-based default is set before the key loop, so a later variant or devflags key
    // replaces it.
    d->devflags = d->model == Model::P730 ? 0x407 : 0x307;
    bool ifaceGiven = false;
    for (size_t i = 0; i < sec.keys.size(); i++) {
        const std::string &k = sec.keys[i].first, &v = sec.keys[i].second;
        uint64_t u;
        double x;
        bool b;
        if (k == "model") {
            continue;
        } else if (k == "variant") {
            if (!variantFlags(d->model, v, &d->devflags))
                return fail(i, "unknown variant");
            haveFlags = true;
        } else if (k == "devflags") {
            if (!parseUInt(v, &u) || u > 0xFFFFFFFFu)
                return fail(i, "bad number");
            d->devflags = uint32_t(u);
            haveFlags = true;
        } else if (k == "serial") {
            // Lengths equal to or above the size constant fail, so at most one less than that many
            // characters is accepted.
            if (v.size() >= M730_SERIAL_SIZE)
                return fail(i, "too long");
            d->serial = v;
        } else if (k == "location") {
            if (v.size() >= M730_LOCATION_SIZE)
                return fail(i, "too long");
            d->location = v;
        } else if (k == "fpga_ver" || k == "plda_ver" || k == "mcu_ver" || k == "seed" ||
                   k == "din" || k == "adc_fifo_words" || k == "out_fifo_words") {
            if (!parseUInt(v, &u) || u > 0xFFFFFFFFu)
                return fail(i, "bad number");
            if (k == "fpga_ver") d->fpgaVer = uint16_t(u);
            else if (k == "plda_ver") d->pldaVer = uint8_t(u);
            else if (k == "mcu_ver") d->mcuVer = uint32_t(u);
            else if (k == "seed") d->seed = uint32_t(u);
            else if (k == "din") d->din = uint32_t(u) & 0x3FFFF;
            else if (u < 1024) return fail(i, "buffer too small");
            else if (k == "adc_fifo_words") d->adcFifoWords = unsigned(u);
            else d->outFifoWords = unsigned(u);
        } else if (k == "usb" || k == "pci" || k == "ext_clock" || k == "ext_start" ||
                   k == "loop_dout" || k == "out_divider" || k == "pullup_impl" ||
                   k == "eth_enabled" || k == "auto_ip" || k == "user_mac_en") {
            if (!parseBool(v, &b))
                return fail(i, "bad flag");
            // Setting ifaceGiven stops the model-based usb/pci defaults at the end from overriding
            // an explicit choice.
            if (k == "usb") { d->usb = b; ifaceGiven = true; }
            else if (k == "pci") { d->pci = b; ifaceGiven = true; }
            else if (k == "ext_clock") d->extClock = b;
            else if (k == "ext_start") d->extStart = b;
            else if (k == "loop_dout") d->loopDout = b;
            else if (k == "out_divider") d->outDivider = b;
            else if (k == "pullup_impl") d->pullupImpl = b;
            else if (k == "eth_enabled") d->ethEnabled = b;
            else if (k == "auto_ip") d->autoIp = b;
            else d->userMacEn = b;
        } else if (k == "start_delay_ms") {
            if (!parseDouble(v, &x) || x < 0)
                return fail(i, "bad number");
            // The value is given in milliseconds and stored in seconds, so 250 becomes 0.25.
            d->startDelay = x / 1000.0;
        } else if (k == "ip" || k == "mask" || k == "gate") {
            uint32_t a;
            if (!parseIp(v, &a))
                return fail(i, "bad address");
            (k == "ip" ? d->ipAddr : k == "mask" ? d->ipMask : d->ipGate) = a;
        } else if (k == "factory_mac" || k == "user_mac") {
            if (!parseMac(v, k == "factory_mac" ? d->factoryMac : d->userMac))
                return fail(i, "bad MAC address");
        } else if (k == "instance_name") {
            if (v.size() >= N730_INSTANCE_NAME_SIZE)
                return fail(i, "too long");
            d->instanceName = v;
        } else if (k == "password") {
            // Only the salted hash is kept; the clear text goes no further.
            if (v.size() >= N730_PASSWORD_MAX_SIZE)
                return fail(i, "too long");
            // password and password_hash both set passwordHash, so whichever line comes later in
            // the section wins.
            d->passwordHash = m730simstate::hashPassword(v.c_str());
        } else if (k == "password_hash") {
            if (!m730simstate::isPasswordHash(v))
                return fail(i, "bad password hash");
            d->passwordHash = v;
        } else if (k == "pacing") {
            if (v == "real") d->pacing = M730SIM_PACING_REAL;
            else if (v == "free") d->pacing = M730SIM_PACING_FREE;
            else if (v == "manual") d->pacing = M730SIM_PACING_MANUAL;
            else return fail(i, "unknown pacing");
        } else if (k == "loop_dac1" || k == "loop_dac2") {
            if (!parseUInt(v, &u) || u > M730_ADC_CHANNELS_CNT)
                return fail(i, "channel 1..32 or 0");
            // 0 is stored as -1 and 31 as index 30, since the file counts channels from 1.
            d->loopDac[k == "loop_dac1" ? 0 : 1] = int(u) - 1;
        } else if (k.size() > 2 && k.compare(0, 2, "ch") == 0 && isdigit((unsigned char)k[2])) {
            uint64_t ch;
            // "ch3" fills signals[2]. "ch0" fails this check, while a key like "chx" falls through
            // to unknown key. A repeated chN replaces the earlier terms, because parseSignal
            // clears the vector first.
            if (!parseUInt(k.substr(2), &ch) || ch < 1 || ch > M730_ADC_CHANNELS_CNT)
                return fail(i, "channel 1..32");
            if (!parseSignal(v, &d->signals[ch - 1]))
                return fail(i, "bad signal");
        } else if (k == "fault") {
            m730sim_fault f;
            if (!parseFault(v, &f))
                return fail(i, "bad fault rule");
            // Fault lines accumulate: each one appends another rule.
            d->faults.push_back(f);
        } else {
            return fail(i, "unknown key");
        }
    }
    (void)haveFlags;
    // Besides model, serial is the only key every section must supply.
    if (d->serial.empty()) {
        *err = "section " + sec.name + ": no serial";
        return false;
    }
    // eth is derived after all keys are read, so it follows whichever variant or devflags key came
    // last.
    d->eth = (d->devflags & M730_DEVFLAGS_IFACE_ETH) != 0;
    if (!ifaceGiven) {
        // With neither usb nor pci given, a P730 is PCI only and other models are USB only. If
        // only one of the two keys is given, the other keeps its default.
        d->usb = d->model != Model::P730;
        d->pci = d->model == Model::P730;
    }
    if (d->location.empty())
        d->location = d->pci ? "pci" : "usb";
    if (d->instanceName.empty())
        d->instanceName = std::string(caps(d->model).name) + " " + d->serial;
    return true;
}

} // namespace

bool parseModuleSection(const std::string &text, ModuleDesc *d, std::string *err)
{
    std::vector<Section> secs;
    // Bare mode treats the whole text as one section. The name "module" is then used in messages
    // such as "section module: no serial".
    if (!splitIni(text, &secs, err, true))
        return false;
    secs[0].name = "module";
    return buildModule(secs[0], d, err);
}

bool parseBench(const std::string &text, std::vector<ModuleDesc> *mods, std::string *err)
{
    std::vector<Section> secs;
    // Parsing stops at the first bad section. Modules built before it are already appended to
    // *mods, which is never cleared here.
    if (!splitIni(text, &secs, err, false))
        return false;
    for (const auto &s : secs) {
        // [tarvo] belongs to the stand-in loader.
        if (s.name == "bench" || s.name == "tarvo")
            continue;
        ModuleDesc d;
        if (!buildModule(s, &d, err))
            return false;
        mods->push_back(d);
    }
    return true;
}

} // namespace m730sim

extern "C" void m730sim_fault_init(m730sim_fault *rule, const char *func, int code)
{
    // A null rule is ignored. The whole struct is zeroed, func falls back to "*" when null, and
    // max_words is set to -1 while the other counters stay zero.
    if (!rule)
        return;
    memset(rule, 0, sizeof *rule);
    m730sim::copyText(rule->func, sizeof rule->func, func ? func : "*");
    rule->code = code;
    rule->max_words = -1;
}
