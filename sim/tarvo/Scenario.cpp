#include "Scenario.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace tarvo {

namespace {

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Always returns at least one piece: "" gives one empty string, and "a;" gives "a" and "", each
// trimmed.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        size_t n = s.find(sep, pos);
        out.push_back(trim(s.substr(pos, n == std::string::npos ? std::string::npos : n - pos)));
        if (n == std::string::npos) break;
        pos = n + 1;
    }
    return out;
}

bool toInt(const std::string &s, long lo, long hi, int *v)
{
    if (s.empty()) return false;
    char *end = nullptr;
    errno = 0;
    long r = strtol(s.c_str(), &end, 10);
    // strtol stops at the first non-digit, so *end catches text like "5x", and errno catches
    // values beyond the range of long.
    if (*end || errno || r < lo || r > hi) return false;
    *v = int(r);
    return true;
}

// Words that end up in an output line must not break its fields.
bool plainWord(const std::string &s)
{
    if (s.empty()) return false;
    // Control characters, ':' and '=' would split or end a field of an output record.
    for (unsigned char c : s)
        if (c < 0x20 || c == ':' || c == '=' || c == 0x7f) return false;
    return true;
}

} // namespace

bool parseScenario(const std::string &text, Scenario &sc, std::string *err)
{
    sc = Scenario();
    for (const std::string &item : split(text, ';')) {
        // Empty items are skipped, including the whole of an empty text, so "" leaves the default
        // Ok scenario.
        if (item.empty()) continue;
        std::vector<std::string> parts = split(item, ',');
        // parts is never empty, because split returns at least one piece.
        const std::string kind = parts[0];
        bool has_code = false;
        if (kind == "ok") {
            sc.kind = Scenario::Ok;
        } else if (kind == "error") {
            sc.kind = Scenario::Error;
        } else if (kind == "exit") {
            sc.kind = Scenario::Exit;
        } else if (kind == "crash") {
            sc.kind = Scenario::Crash;
            sc.stage = "write_firmware";
            sc.at_percent = 50;
        } else if (kind == "hang") {
            sc.kind = Scenario::Hang;
            sc.stage = "write_firmware";
            sc.at_percent = 50;
        } else if (kind == "nonl") {
            sc.no_newline = true;
        } else if (kind == "malformed") {
            sc.malformed = true;
        } else {
            *err = "unknown scenario '" + kind + "'";
            return false;
        }
        for (size_t i = 1; i < parts.size(); ++i) {
            size_t eq = parts[i].find('=');
            if (eq == std::string::npos) {
                *err = "expected key=value in '" + parts[i] + "'";
                return false;
            }
            std::string key = trim(parts[i].substr(0, eq));
            std::string value = trim(parts[i].substr(eq + 1));
            bool ok = true;
            // Keys apply in order: "crash,at=30,stage=erase" drops the at, while
            // "crash,stage=erase,at=30" fails the at= check below.
            if (key == "stage") {
                ok = plainWord(value);
                sc.stage = value;
                // Crash and hang default to the middle of the write; elsewhere
                // they happen at the start of the stage.
                if (sc.stage != "write_firmware") sc.at_percent = -1;
            } else if (key == "at") {
                ok = toInt(value, 0, 100, &sc.at_percent);
                // at= alone implies write_firmware, so "hang,at=80" stops after 80 % of the write.
                if (ok && sc.stage.empty()) sc.stage = "write_firmware";
            } else if (key == "code") {
                // For an exit item the code becomes the process exit code and must be 1..255; for
                // any other kind it is the error code.
                ok = toInt(value, -2147483647L, 2147483647L,
                           sc.kind == Scenario::Exit ? &sc.exit_code : &sc.err_code);
                if (ok && sc.kind == Scenario::Exit) ok = sc.exit_code > 0 && sc.exit_code < 256;
                // has_code is reset for each item, so every error or exit item needs its own
                // code=.
                has_code = ok;
            } else if (key == "type") {
                ok = plainWord(value);
                sc.err_type = value;
            } else if (key == "str") {
                ok = plainWord(value);
                sc.err_str = value;
            } else if (key == "exit") {
                ok = toInt(value, 1, 255, &sc.exit_code);
            } else {
                ok = false;
            }
            if (!ok) {
                *err = "invalid '" + parts[i] + "' in scenario '" + kind + "'";
                return false;
            }
        }
        // The stage may come from an earlier item, because sc is shared: "crash;error,code=3"
        // keeps stage write_firmware from the crash item.
        if ((kind == "error" || kind == "exit") && (sc.stage.empty() || !has_code)) {
            *err = "scenario '" + kind + "' needs stage= and code=";
            return false;
        }
        if (sc.at_percent >= 0 && sc.stage != "write_firmware") {
            *err = "at= applies to stage write_firmware only";
            return false;
        }
    }
    return true;
}

std::string benchValue(const std::string &key)
{
    const char *path = getenv("M730SIM_BENCH");
    if (!path || !*path) return std::string();
    std::ifstream in(path);
    std::string line, section;
    size_t lines = 0;
    // Reading stops after about 100000 lines; a missing or unreadable file yields no lines and so
    // an empty value.
    while (std::getline(in, line) && ++lines < 100000) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // A header without ']' clears the section, so its keys are ignored until the next
            // complete header.
            section = close == std::string::npos ? std::string() : trim(line.substr(1, close - 1));
            continue;
        }
        if (section != "tarvo") continue;
        size_t eq = line.find('=');
        // The first matching key in the section wins.
        if (eq != std::string::npos && trim(line.substr(0, eq)) == key) {
            std::string v = trim(line.substr(eq + 1));
            // One pair of surrounding double quotes is removed, so scenario = "nonl" gives nonl.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return std::string();
}

} // namespace tarvo
