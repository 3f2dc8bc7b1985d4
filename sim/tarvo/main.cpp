// Stand-in for the module maker's firmware loader: finds a module in
// bootloader mode through the simulated modules' state file, "writes" the
// firmware and returns the module to application mode with the file's
// version. Output: one "stage:status[:key=value]..." record per line.
#include "Loader.h"
#include "Scenario.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string setting(const char *env, const char *bench_key)
{
    const char *v = getenv(env);
    if (v && *v) return v;
    return tarvo::benchValue(bench_key);
}

} // namespace

int main(int argc, char **argv)
{
    tarvo::Scenario sc;
    std::string err;
    if (!tarvo::parseScenario(setting("M730SIM_TARVO_SCENARIO", "scenario"), sc, &err)) {
        fprintf(stderr, "tarvo: %s\n", err.c_str());
        return 2;
    }
    double scale = 1.0;
    std::string s = setting("M730SIM_TIME_SCALE", "time_scale");
    if (!s.empty()) {
        char *end = nullptr;
        double v = strtod(s.c_str(), &end);
        if (*end || !(v >= 0.0) || v > 1000.0) {
            fprintf(stderr, "tarvo: invalid time scale '%s'\n", s.c_str());
            return 2;
        }
        scale = v;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    tarvo::Loader loader(sc, scale);
    int rc = loader.run(args);
    loader.finishOutput();
    return rc;
}
