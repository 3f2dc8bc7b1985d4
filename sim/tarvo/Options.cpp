/*
 * Turns the loader's argument list into an Options record and returns 0, or the first error code
 * met with a short reason in *what. Each argument is checked as it is read, then the combination
 * is checked. The format argument must come first and the firmware file last; the others may come
 * in any order, and a repeated one replaces the earlier value.
 */
#include "Options.h"

#include "Errors.h"
#include "StateFile.h"

#include <cerrno>
#include <cstdlib>

namespace tarvo {

namespace {

// True only when s begins with prefix, and only then is *rest set to the remainder; a string
// shorter than the prefix compares unequal, so "--ser" does not match "--serial=".
bool startsWith(const std::string &s, const char *prefix, std::string *rest)
{
    std::string p(prefix);
    if (s.compare(0, p.size(), p) != 0) return false;
    *rest = s.substr(p.size());
    return true;
}

} // namespace

int parseOptions(const std::vector<std::string> &args, Options &opt, std::string *what)
{
    if (args.empty()) {
        *what = "no arguments";
        return ErrInsufficientArguments;
    }
    // The output format comes first; only the line-oriented one is offered.
    std::string fmt;
    if (!startsWith(args[0], "--output-fmt=", &fmt)) {
        *what = "output format must be the first argument";
        return ErrInvalidOutputFmt;
    }
    if (fmt != "dsv") {
        *what = "unsupported output format";
        return ErrInvalidOutputFmt;
    }
    bool have_addr = false;
    bool have_file = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::string v;
        if (a == "usb") {
            opt.usb = true;
        } else if (a == "tftp") {
            opt.tftp = true;
        } else if (a == "-r") {
            opt.reserve = true;
        } else if (a == "--recovery") {
            opt.recovery = true;
        } else if (a == "--hash") {
            opt.hash = true;
        } else if (startsWith(a, "--serial=", &v)) {
            // The length and character limits keep the serial usable as one field of a
            // "stage:status:key=value" output line.
            if (v.empty() || v.size() >= 32 || v.find_first_of(":=\n\r") != std::string::npos) {
                *what = "invalid serial number";
                return ErrInvalidSerial;
            }
            opt.serial = v;
        } else if (startsWith(a, "--tftp-ip-addr=", &v)) {
            if (!m730simstate::ipFromString(v, &opt.tftp_addr)) {
                *what = "invalid address";
                return ErrTftpIpAddr;
            }
            have_addr = true;
        } else if (startsWith(a, "--con-time=", &v)) {
            char *end = nullptr;
            errno = 0;
            unsigned long t = strtoul(v.c_str(), &end, 10);
            // strtoul accepts a leading minus and wraps it, so "-1" is caught by the sign test;
            // errno catches overflow and *end catches trailing text such as "5s". The cap is
            // 600000 ms.
            if (v.empty() || *end || errno || v[0] == '-' || t > 600000) {
                *what = "invalid connection time";
                return ErrInvalidOption;
            }
            opt.con_time_ms = unsigned(t);
        } else if (startsWith(a, "--devname=", &v)) {
            if (v != "N730" && v != "R36") {
                *what = "unsupported device name";
                return ErrInvalidDevice;
            }
            opt.devname = v;
        } else if (i + 1 == args.size() && !a.empty() && a[0] != '-') {
            opt.file = a;
            have_file = true;
        } else {
            *what = "unknown option";
            return ErrInvalidOption;
        }
    }
    // A missing file is reported before a missing device name.
    if (!have_file || opt.devname.empty()) {
        *what = have_file ? "no device name" : "no firmware file";
        return ErrInsufficientArguments;
    }
    // Exactly one interface is allowed: both set gives "more than one interface", neither gives
    // "no interface".
    if (opt.usb == opt.tftp) {
        *what = opt.usb ? "more than one interface" : "no interface";
        return ErrInvalidInterface;
    }
    if (opt.tftp && !have_addr) {
        *what = "no TFTP address";
        return ErrTftpIpAddr;
    }
    if (opt.usb && have_addr) {
        *what = "TFTP address without TFTP interface";
        return ErrInvalidOption;
    }
    return 0;
}

} // namespace tarvo
