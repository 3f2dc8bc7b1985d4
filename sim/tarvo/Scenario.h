// Misbehaviour on request, so the application's handling of a failing loader
// can be tested. Text form (M730SIM_TARVO_SCENARIO, or "scenario" in the
// [tarvo] section of the bench file): items separated by ';', each
// "kind[,key=value]...":
//   ok                                   normal run (the default)
//   error,stage=S,code=C[,type=T][,str=X][,at=P][,exit=N]
//                                        error line at stage S, exit N (1)
//   exit,stage=S,code=N[,at=P]           exit N at stage S, no error line
//   crash[,stage=S][,at=P]               killed by a signal (write_firmware, 50 %)
//   hang[,stage=S][,at=P]                stop and wait forever (write_firmware, 50 %)
//   nonl                                 last line without newline
//   malformed                            junk lines between the records
// at=P (0..100) places the event within write_firmware after P % was written.
#ifndef TARVO_SCENARIO_H
#define TARVO_SCENARIO_H

#include <string>

namespace tarvo {

struct Scenario {
    enum Kind { Ok, Error, Exit, Crash, Hang };
    Kind kind = Ok;
    std::string stage;
    int at_percent = -1; // -1: at the start of the stage
    int err_code = 0;
    std::string err_type = "device";
    std::string err_str;
    int exit_code = 1;
    bool no_newline = false;
    bool malformed = false;
};

bool parseScenario(const std::string &text, Scenario &sc, std::string *err);

// Value of key in the [tarvo] section of the bench file named by
// M730SIM_BENCH; empty when absent.
std::string benchValue(const std::string &key);

} // namespace tarvo

#endif
