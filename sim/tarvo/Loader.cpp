/*
 * Simulates a firmware loader run, printing 'stage:start', progress and 'stage:error' lines as it
 * walks a fixed stage order. run parses options, waits for a module in bootloader mode in the
 * shared state file, and checks the device name and firmware header. It then paces a simulated
 * transfer, clears the module's bootloader fields and records the firmware version. A Scenario can
 * inject an error, exit, crash or hang at a named stage and percent through scenarioAt. fail and
 * injected exits throw Stop, which run turns into its return value.
 */
#include "Loader.h"

#include "Errors.h"
#include "FirmwareImage.h"
#include "StateFile.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace tarvo {

const char *const kErrTypeUtility = "utility";
const char *const kErrTypeDevice = "device";
const char *const kErrTypeIface = "interface";

namespace {

// Stages in the order run enters them; here the list only tells whether a scenario names a stage
// run would otherwise never reach.
const char *const kStages[] = {"check_params",  "open_device",  "check_info",  "get_devmode",
                               "check_devmode", "get_bootver",  "get_devflags", "get_features",
                               "check_bootver", "wr_prot_data", "write_firmware", "write_sign",
                               "recovery",      "start_app"};

bool knownStage(const std::string &s)
{
    for (const char *k : kStages)
        if (s == k) return true;
    return false;
}

// Keeps err_str inside its field.
std::string fieldSafe(const std::string &s)
{
    std::string out;
    // Control bytes, ':' and '=' become spaces, so the text cannot start a new field or line.
    for (unsigned char c : s) out += (c < 0x20 || c == ':' || c == '=') ? ' ' : char(c);
    return out;
}

} // namespace

Loader::Loader(const Scenario &sc, double time_scale) : m_sc(sc), m_scale(time_scale) {}

void Loader::line(const std::string &text)
{
    // With "nonl" a line's newline is written only when the next line comes,
    // so the last one stays unterminated.
    if (m_newline_pending) fputc('\n', stdout);
    fputs(text.c_str(), stdout);
    if (m_sc.no_newline) m_newline_pending = true;
    else fputc('\n', stdout);
    fflush(stdout);
}

void Loader::finishOutput()
{
    fflush(stdout);
}

void Loader::junk(const std::string &stage)
{
    // Runs only for malformed scenarios. It emits fixed lines that break the stage:event format,
    // including invalid UTF-8, plus one 70000-character line per process, since the flag is
    // static.
    if (!m_sc.malformed) return;
    static const char *const lines[] = {"",
                                        "loader: no separator here",
                                        ":start",
                                        "write_firmware::progress:cpl_size=abc:full_size=",
                                        "  check_info  :  progress  : cpl_size = 1 : full_size = 0 ",
                                        "get_bootver:progress:==:=:key",
                                        "\xff\xfe:\xc3\x28:start"};
    for (const char *l : lines) line(l);
    static bool long_line_done = false;
    if (!long_line_done) line(std::string(70000, 'x') + ":" + stage);
    long_line_done = true;
}

// Each stage prints its start line and any junk lines, waits 30 scaled ms, then lets the scenario
// act at percent -1, which marks stage entry.
void Loader::enterStage(const char *stage)
{
    line(std::string(stage) + ":start");
    junk(stage);
    pause(30);
    scenarioAt(stage, -1);
}

// Prints the error line with a field-safe err_str and stops the run with exit code 1.
void Loader::fail(const char *stage, const char *type, int code, const std::string &str)
{
    std::string l = std::string(stage) + ":error:err_type=" + type + ":err_code=" + std::to_string(code);
    if (!str.empty()) l += ":err_str=" + fieldSafe(str);
    line(l);
    throw Stop{1};
}

void Loader::scenarioAt(const char *stage, int percent)
{
    // Acts only when both stage and percent match. Unlike fail, an injected err_str is printed
    // unfiltered and the exit code comes from the scenario.
    if (m_sc.kind == Scenario::Ok || m_sc.stage != stage || m_sc.at_percent != percent) return;
    switch (m_sc.kind) {
    case Scenario::Error: {
        std::string l = std::string(stage) + ":error:err_type=" + m_sc.err_type +
                        ":err_code=" + std::to_string(m_sc.err_code);
        if (!m_sc.err_str.empty()) l += ":err_str=" + m_sc.err_str;
        line(l);
        throw Stop{m_sc.exit_code};
    }
    case Scenario::Exit:
        throw Stop{m_sc.exit_code};
    case Scenario::Crash: {
        fflush(stdout);
        // Disables core dumps and restores the default handler so the process dies by SIGSEGV;
        // _exit covers a raise that returns.
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
        _exit(139);
    }
    case Scenario::Hang:
        fflush(stdout);
        for (;;) ::pause();
    case Scenario::Ok:
        break;
    }
}

void Loader::pause(double ms) const
{
    // A non-positive scale skips sleeping entirely.
    double t = ms * m_scale;
    if (t > 0) std::this_thread::sleep_for(std::chrono::microseconds(long(t * 1000)));
}

namespace {

// A module matches only in bootloader mode, with the requested serial when one is given, and on
// the chosen interface. Over USB it needs boot_usb; otherwise boot_ip must be nonzero and equal
// the TFTP address.
bool sameInterface(const Options &opt, const m730simstate::ModuleState &m)
{
    if (!m.bootloader) return false;
    if (!opt.serial.empty() && m.serial != opt.serial) return false;
    return opt.usb ? m.boot_usb : (m.boot_ip != 0 && m.boot_ip == opt.tftp_addr);
}

} // namespace

// Reloads the state file on every call. A matching module with the requested devname wins;
// otherwise the first match of any name is returned, so check_info can report the mismatch. A load
// error counts as not found.
bool Loader::findModule(const Options &opt, std::string &serial, std::string &devname)
{
    m730simstate::StateFile file;
    m730simstate::State st;
    if (!file.load(st)) return false;
    const m730simstate::ModuleState *found = nullptr;
    for (const m730simstate::ModuleState &m : st.modules) {
        if (!sameInterface(opt, m)) continue;
        if (m.devname == opt.devname) {
            found = &m;
            break;
        }
        if (!found) found = &m;
    }
    if (!found) return false;
    serial = found->serial;
    devname = found->devname;
    return true;
}

// Takes the matched module out of bootloader mode without touching its firmware version. If it
// already left, nothing is written; the update result is ignored.
void Loader::startApplication(const Options &opt)
{
    std::string serial, devname;
    if (!findModule(opt, serial, devname)) return;
    m730simstate::StateFile file;
    file.update([&](m730simstate::State &st) {
        m730simstate::ModuleState *m = st.find(devname, serial);
        if (!m || !m->bootloader) return false;
        m->bootloader = false;
        m->boot_usb = false;
        m->boot_ip = 0;
        return true;
    });
}

// Used once options are known: the module leaves bootloader mode first, then the error is printed
// and the run stops.
void Loader::refuse(const Options &opt, const char *stage, const char *type, int code, const std::string &str)
{
    startApplication(opt);
    fail(stage, type, code, str);
}

int Loader::run(const std::vector<std::string> &args)
{
    try {
        // An event at a stage the loader never reaches happens first.
        if (m_sc.kind != Scenario::Ok && !knownStage(m_sc.stage)) scenarioAt(m_sc.stage.c_str(), m_sc.at_percent);

        enterStage("check_params");
        Options opt;
        std::string what;
        int rc = parseOptions(args, opt, &what);
        // Option errors report parseOptions' own code and text and touch no module.
        if (rc != 0) fail("check_params", kErrTypeUtility, rc, what);
        FirmwareImage fw;
        if (!fw.load(opt.file))
            refuse(opt, "check_params", kErrTypeUtility, ErrFirmwareFileOpen, "cannot open " + opt.file);

        enterStage("open_device");
        std::string serial, devname;
        // con_time_ms is scaled like the pauses, while findModule is polled every 20 real
        // milliseconds until the deadline.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::microseconds(long(opt.con_time_ms * m_scale * 1000));
        while (!findModule(opt, serial, devname)) {
            if (std::chrono::steady_clock::now() >= deadline)
                fail("open_device", kErrTypeIface, ErrDeviceNotFound, "no module in bootloader mode");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }

        enterStage("check_info");
        if (devname != opt.devname)
            refuse(opt, "check_info", kErrTypeUtility, ErrInvalidDevice, "the module is a " + devname);
        for (const char *s : {"get_devmode", "check_devmode", "get_bootver",
                              "get_devflags", "get_features", "check_bootver"})
            enterStage(s);

        // Protected data are never written, unless a scenario fails there.
        if (m_sc.stage == "wr_prot_data") enterStage("wr_prot_data");
        enterStage("write_firmware");
        if (fw.size == 0) refuse(opt, "write_firmware", kErrTypeDevice, ErrInvalidApplSize, std::string());
        if (!fw.has_header || fw.devname != devname)
            refuse(opt, "write_firmware", kErrTypeDevice, ErrFirmwareForInvalidDevice, std::string());
        // TFTP moves small blocks over the network, USB larger ones faster.
        const double bytes_per_ms = opt.usb ? 512.0 : 128.0;
        const uint64_t report_step = 4096;
        uint64_t done = 0;
        int next_percent = 0;
        for (;;) {
            line("write_firmware:progress:cpl_size=" + std::to_string(done) +
                 ":full_size=" + std::to_string(fw.size));
            // Fires every percent point reached since the last report, so a scenario at a given
            // percent triggers once even though reports come every 4096 bytes. For a 10000-byte
            // image, after the first chunk 409600 >= 400000, so percents 1 to 40 fire there.
            while (next_percent <= 100 && done * 100 >= uint64_t(next_percent) * fw.size)
                scenarioAt("write_firmware", next_percent++);
            if (done == fw.size) break;
            uint64_t n = std::min<uint64_t>(report_step, fw.size - done);
            // Chunk time in ms: 4096 bytes over TFTP wait 32 ms before scaling.
            pause(double(n) / bytes_per_ms);
            done += n;
        }

        // Optional stages run when the options request them or when a scenario targets them.
        if (opt.hash || m_sc.stage == "write_sign") enterStage("write_sign");
        if (opt.recovery || m_sc.stage == "recovery") enterStage("recovery");
        enterStage("start_app");
        m730simstate::StateFile file;
        std::string err;
        bool found = false;
        const uint32_t version = fw.version;
        // Besides leaving bootloader mode, this records the header's version as the module's
        // firmware version.
        bool ok = file.update(
            [&](m730simstate::State &st) {
                m730simstate::ModuleState *m = st.find(devname, serial);
                if (!m || !m->bootloader) return false;
                found = true;
                m->bootloader = false;
                m->boot_usb = false;
                m->boot_ip = 0;
                m->mcu_firmware_ver = version;
                return true;
            },
            &err);
        if (!ok) fail("start_app", kErrTypeUtility, -8, err);
        // found stays false if the module vanished or left bootloader mode during the run.
        if (!found) fail("start_app", kErrTypeDevice, ErrInvalidDevmode, "module left bootloader mode");
        return 0;
    } catch (const Stop &s) {
        return s.exit_code;
    }
}

} // namespace tarvo
