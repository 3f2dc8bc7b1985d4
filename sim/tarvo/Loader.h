// One run of the stand-in loader: stages, progress and the module's state.
#ifndef TARVO_LOADER_H
#define TARVO_LOADER_H

#include "Options.h"
#include "Scenario.h"

#include <string>
#include <vector>

namespace tarvo {

class Loader {
public:
    Loader(const Scenario &sc, double time_scale);
    // Returns the process exit code (0 only on success).
    int run(const std::vector<std::string> &args);
    // Ends the last line as the scenario wants; call before exit.
    void finishOutput();

private:
    struct Stop {
        int exit_code;
    };

    void line(const std::string &text);
    void junk(const std::string &stage);
    void enterStage(const char *stage);
    [[noreturn]] void fail(const char *stage, const char *type, int code, const std::string &str);
    // A refusal before anything was written: the firmware is intact, so the
    // module is started again before the loader ends.
    [[noreturn]] void refuse(const Options &opt, const char *stage, const char *type, int code,
                             const std::string &str);
    static void startApplication(const Options &opt);
    void scenarioAt(const char *stage, int percent);
    void pause(double ms) const;
    // A module in bootloader mode on the requested interface and serial;
    // one of the requested model first, else any.
    static bool findModule(const Options &opt, std::string &serial, std::string &devname);

    Scenario m_sc;
    double m_scale;
    bool m_newline_pending = false;
};

} // namespace tarvo

#endif
