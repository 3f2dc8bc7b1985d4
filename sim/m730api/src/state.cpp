/*
 * Keeps per-module settings in one text file of "serial.key=value" lines, so that separate
 * processes see the same values. statePath picks the file from the environment. stateRead loads
 * the whole file under a shared flock, and stateValue then looks up single entries in that map.
 * stateUpdate takes an exclusive flock, reads and merges the file, and rewrites it whole.
 */
#include "state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace m730sim {

namespace {

// Creates each ancestor before the directory itself and ignores their errors; only the last mkdir
// counts, and an existing directory is success. For "a/b/c" it runs mkdir on "a", "a/b", then
// "a/b/c". The search starts at index 1, so a leading '/' never yields mkdir("").
bool makeDirs(const std::string &dir)
{
    if (dir.empty())
        return true;
    size_t pos = 0;
    while ((pos = dir.find('/', pos + 1)) != std::string::npos)
        mkdir(dir.substr(0, pos).c_str(), 0700);
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The key runs to the first '=', so values may contain '='. Lines without '=' and lines starting
// with '#' are skipped, and a repeated key keeps its last value. Always returns true.
bool parse(const std::string &text, StateMap *all)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        (*all)[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
}

std::string readAll(int fd)
{
    std::string text;
    char buf[4096];
    // The descriptor may already have been read or written, so reading restarts at offset 0; a
    // read error ends the text early.
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    return text;
}

} // namespace

std::string statePath()
{
    if (const char *p = getenv("M730SIM_STATE"); p && *p)
        return p;
    if (const char *x = getenv("XDG_CACHE_HOME"); x && *x)
        return std::string(x) + "/m730sim/state";
    if (const char *h = getenv("HOME"); h && *h)
        return std::string(h) + "/.cache/m730sim/state";
    return "/tmp/m730sim-state";
}

bool stateRead(StateMap *all)
{
    all->clear();
    int fd = open(statePath().c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as an empty state, not an error.
    if (fd < 0)
        return errno == ENOENT;
    flock(fd, LOCK_SH);
    std::string text = readAll(fd);
    flock(fd, LOCK_UN);
    close(fd);
    return parse(text, all);
}

bool stateUpdate(const std::string &serial, const std::map<std::string, std::string> &kv)
{
    std::string path = statePath();
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !makeDirs(path.substr(0, slash)))
        return false;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The lock is held from the read to the rewrite, so concurrent updaters cannot lose each
    // other's keys.
    flock(fd, LOCK_EX);
    StateMap all;
    parse(readAll(fd), &all);
    for (const auto &e : kv) {
        if (e.second.empty())
            all.erase(serial + "." + e.first);
        else
            all[serial + "." + e.first] = e.second;
    }
    std::string text;
    for (const auto &e : all)
        if (e.first.find('\n') == std::string::npos && e.second.find('\n') == std::string::npos)
            text += e.first + "=" + e.second + "\n";
    // Truncates and rewrites in place under the lock; readers holding LOCK_SH never see a
    // half-written file.
    bool ok = ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0 &&
              write(fd, text.data(), text.size()) == ssize_t(text.size());
    flock(fd, LOCK_UN);
    close(fd);
    return ok;
}

std::string stateValue(const StateMap &all, const std::string &serial, const std::string &key,
                       const std::string &def)
{
    auto it = all.find(serial + "." + key);
    return it == all.end() ? def : it->second;
}

} // namespace m730sim
