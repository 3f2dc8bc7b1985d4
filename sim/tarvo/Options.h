// Command line of the stand-in loader.
#ifndef TARVO_OPTIONS_H
#define TARVO_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

struct Options {
    bool usb = false;
    bool tftp = false;
    uint32_t tftp_addr = 0;
    std::string serial;
    std::string devname;
    bool reserve = false;  // -r
    bool recovery = false; // --recovery
    bool hash = false;     // --hash
    unsigned con_time_ms = 5000;
    std::string file;
};

// Returns 0 or one of the loader's error codes (table in Errors.h); *what is
// a short explanation for err_str.
int parseOptions(const std::vector<std::string> &args, Options &opt, std::string *what);

} // namespace tarvo

#endif
