// Internal interface of the stand-in: the bench (module descriptions), the
// module runtime, handles, the call guard (trace and fault rules).
//
// Locking: the registry lock (Sim::mtx) is taken briefly to look up handles
// and modules and to evaluate fault rules; a module's own lock (Module::mtx)
// guards everything of that module; the trace lock (Sim::traceMtx) only the
// trace. Order: registry, then module, then trace; never the other way round.
// Whatever looks at every module takes their list (Sim::snapshot) and then
// each module's lock alone: a module held by a long call must not hold the
// registry, and with it every call on every other module.
#pragma once

#include "m730api.h"
#include "m730sim.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace m730sim {

enum class Model { N730, R36, P730 };

// Fixed capabilities of a model.
struct ModelCaps {
    const char *name;
    double adcFreqMax;
    int rangesCnt;
    double rangeMax[6];
    double dacMax;
    uint64_t cycleMaxWords;
    double extRefMax;
    uint32_t pullupMask;
    int defaultRef;
    bool isR36;
};
const ModelCaps &caps(Model m);
bool modelFromName(const std::string &name, Model *m);

// One term of a channel's test signal.
struct SigTerm {
    enum Kind { Dc, Sine, Square, Ramp, Noise } kind = Dc;
    double amp = 0;   // level, amplitude, or noise sigma (V)
    double freq = 0;  // Hz
    double phase = 0; // rad
};

// A fault rule as stored.
struct FaultRule {
    int id = 0;
    m730sim_fault rule{};
    unsigned calls = 0; // matching calls seen
    unsigned fired = 0;
    unsigned releases = 0; // m730sim_fault_release calls
    double createdReal = 0;
    double createdManual = 0;
};

// What the bench says about one module.
struct ModuleDesc {
    Model model = Model::N730;
    uint32_t devflags = 0;
    std::string serial;
    uint16_t fpgaVer = 0x0100;
    uint8_t pldaVer = 1;
    uint32_t mcuVer = 0x01000000;
    bool usb = false, pci = false, eth = false;
    std::string location;
    // Ethernet side, used by the network functions.
    uint32_t ipAddr = 0, ipMask = 0, ipGate = 0;
    bool ethEnabled = true, autoIp = false, userMacEn = false;
    uint8_t factoryMac[6] = {0, 0, 0, 0, 0, 0};
    uint8_t userMac[6] = {0, 0, 0, 0, 0, 0};
    std::string instanceName;
    std::string passwordHash; // salted hash; empty: no password set
    // Signals and wiring.
    std::vector<SigTerm> signals[M730_ADC_CHANNELS_CNT];
    int loopDac[2] = {-1, -1}; // physical ADC channel (0-based) fed by DAC1/DAC2
    bool loopDout = false;     // digital outputs wired back to the inputs
    uint32_t din = 0;
    bool extClock = true;      // an external clock is connected
    bool extStart = true;      // an external start arrives
    double startDelay = 0;     // s after the stream start
    int pacing = M730SIM_PACING_REAL;
    uint32_t seed = 1;
    bool outDivider = true;    // output frequency divider feature
    bool pullupImpl = true;    // pull-up word supported (else "not implemented")
    unsigned adcFifoWords = 1u << 22;
    unsigned outFifoWords = 1u << 22;
    std::vector<m730sim_fault> faults;
};

// Parses a bench (INI text). Errors name the line.
bool parseBench(const std::string &text, std::vector<ModuleDesc> *mods, std::string *err);
bool parseModuleSection(const std::string &text, ModuleDesc *d, std::string *err);
const char *defaultBenchText();

// Settings as the module keeps them (staged by the Set calls, in effect after
// M730_Configure).
struct LChannel {
    unsigned ch = 0, mode = 0, range = 0, avg = 1;
};
struct ModCfg {
    bool bfMode = false;
    std::string bfFile;
    LChannel lch[M730_ADC_CHANNELS_CNT];
    unsigned lchCnt = 1;
    int syncMode = 0, startMode = 0;
    int refInt = 0;
    double refExt = 0;
    unsigned adcDiv = 1, frameTicks = 1;
    double adcFreq = 0, frameFreq = 0;
    unsigned syncCh = 0, syncChMode = 0, syncChRange = 0;
    double syncValue = 0;
    uint32_t pullups = 0;
    unsigned outDiv = 1;
    double outFreq = 0;
    double ref() const { return syncMode != 0 ? refExt : double(refInt); }
};

// Ring buffer of words.
class WordRing {
public:
    void reset(size_t capacity);
    void clear() { m_head = m_size = 0; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_cap; }
    size_t room() const { return m_cap - m_size; }
    size_t push(const uint32_t *w, size_t n);
    uint32_t *pushSpan(size_t *n); // contiguous free space; commit with commit()
    void commit(size_t n) { m_size += n; }
    size_t pop(uint32_t *w, size_t n);
    uint32_t peek(size_t i) const { return m_buf[(m_head + i) % m_cap]; }
    void drop(size_t n);

private:
    // Not zero-filled: a start does not write the whole buffer (16 MB by
    // default) under the module's lock; its pages come as words do.
    std::unique_ptr<uint32_t[]> m_buf;
    size_t m_cap = 0;
    size_t m_head = 0, m_size = 0;
};

// Per logical channel signal state of a running ADC.
struct Osc {
    int kind;
    double amp, freq, phase;
    double c, s, dc, ds;   // sine rotor
    double frac, dfrac;    // square/ramp phase in cycles
};
struct LchGen {
    std::vector<Osc> osc;
    double dc = 0;         // constant part
    double noise = 0;      // sigma after averaging
    double dacGain[2] = {0, 0}; // loopback DAC1/DAC2 with sign
    double scale = 1;      // codes per volt
    double timeOff = 0;    // s after the frame start
    uint32_t tag = 0;
    bool zero = false;
};

struct Module {
    int id = 0;
    ModuleDesc d;
    bool present = true;
    bool bootloader = false;

    std::mutex mtx;
    std::condition_variable cv;

    int openCount = 0;
    ModCfg staged, active, run;
    uint32_t streams = 0;
    bool running = false;

    int pacing = M730SIM_PACING_REAL;
    double freeTime = 0;
    double tStart = 0;  // stream start on the module clock
    double tDone = 0;   // simulated up to

    // ADC
    bool adcOn = false;
    double adcT0 = 0;
    bool adcNoClock = false;
    uint64_t adcFrames = 0;
    // Frames counted into the FIFO but not generated yet: a module's
    // samples cost nothing until they are read, so a call that looks at a
    // module after a long time does not hold it for seconds.
    uint64_t adcPending = 0;
    WordRing adcFifo;
    bool adcOverflow = false;
    std::vector<LchGen> gens;
    std::vector<float> noiseTable;
    uint32_t rng = 1;
    unsigned replayReq = 0;
    std::vector<uint32_t> replay;
    size_t replayPos = 0;
    // A reader's buffer that replayed words go to before the FIFO, while a
    // free-paced M730_Recv finds the FIFO empty: one copy instead of two.
    uint32_t *adcDirect = nullptr;
    size_t adcDirectRoom = 0, adcDirectFill = 0;

    // Output
    bool outOn = false;
    uint32_t outStreams = 0;
    unsigned nOut = 0;
    double outT0 = 0;
    uint64_t outDue = 0;
    WordRing outFifo;
    uint32_t outStatus = 0;
    bool underflowActive = false;
    std::vector<uint32_t> cycle, shadow;
    size_t shadowFill = 0;
    bool shadowLoading = false;
    bool cyclePending = false;
    bool cycleOn = false;
    size_t cyclePos = 0; // in points
    std::vector<float> recent[2];
    uint64_t recentBase = 0;
    double prevDac[2] = {0, 0};

    // Levels driven now.
    double dac[2] = {0, 0};
    uint32_t dout = 0;
    double dacAsync[2] = {0, 0};
    uint32_t doutAsync = 0;
    uint32_t din = 0;

    // Output monitor.
    unsigned monCap = 0;
    std::vector<double> mon[3];
    size_t monPos = 0, monCnt = 0;

    // Counters.
    uint64_t adcWords = 0, adcClips = 0, outPoints = 0, underflows = 0, clamps = 0, outDataErrors = 0;

    double now();
    void init(const ModuleDesc &desc);
};

// Handle behind a t_m730_hnd.
struct Handle {
    uint64_t id = 0;
    std::shared_ptr<Module> mod;
    bool opened = false;
};

struct TraceRing {
    std::vector<m730sim_trace_entry> buf;
    size_t head = 0, count = 0;
    uint64_t seq = 0;
};

class Sim {
public:
    static Sim &get();

    std::mutex mtx;
    std::vector<std::shared_ptr<Module>> modules;
    std::unordered_map<uint64_t, std::shared_ptr<Handle>> handles;
    uint64_t nextHandle = 1;
    int nextModuleId = 1;
    std::mutex traceMtx;
    TraceRing trace;
    std::atomic<bool> traceOn{true};
    std::vector<FaultRule> faults;
    int nextFaultId = 1;
    // Wakes the calls sleeping a fault's delay when it is released.
    std::condition_variable faultReleased;
    std::unordered_map<std::string, unsigned> shrink;
    std::atomic<int64_t> manualNs{0};
    std::chrono::steady_clock::time_point epoch;

    double realNow() const;
    double manualNow() const { return manualNs.load() * 1e-9; }

    // Loads a bench; the caller holds mtx.
    int loadLocked(const std::string *text);
    std::shared_ptr<Module> moduleById(int id); // caller holds mtx
    std::vector<std::shared_ptr<Module>> snapshot(); // takes mtx
    int addModuleLocked(const ModuleDesc &d);

private:
    Sim();
};

// Guard of one API call: resolves the handle, applies fault rules and traces
// the result.
class ApiCall {
public:
    ApiCall(const char *func, const void *hnd);
    void args(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // Resolves the handle (when the call has one) and checks the fault rules.
    // needOpen: the handle must be open on a present module.
    // faults: false when the caller checks them later with enterModule.
    int enter(bool needOpen, bool faults = true);
    // Fault check for calls without a handle, optionally on a module.
    int enterModule(const std::shared_ptr<Module> &mod);
    int done(int result);

    std::shared_ptr<Handle> hnd;
    std::shared_ptr<Module> mod;
    int maxWords = -1;

private:
    int checkFaults();
    const char *m_func;
    uint64_t m_hval;
    char m_args[M730SIM_TRACE_TEXT_SIZE];
};

uint64_t handleValue(const void *hnd);

// Engine (engine.cpp); all with the module lock held.
void advance(Module &m, double t);
// Words in the ADC FIFO, generated or not.
size_t adcFifoWords(const Module &m);
// Generates pending frames until the FIFO holds `words` generated words or
// nothing is pending.
void adcMaterialize(Module &m, size_t words);
int streamsStart(Module &m);
void streamsStop(Module &m);
void adcStart(Module &m, double t);
double decodeDac(const Module &m, int ch, uint32_t word);
uint32_t encodeDac(Model model, int ch, double v, bool volts, uint64_t *clamps);
void buildGens(Module &m);

// Configuration helpers (config.cpp).
int calcAdc(double ref, unsigned lchCnt, double *adcFreq, double *frameFreq, unsigned *adcDiv,
            unsigned *frameTicks);
int calcOut(double ref, double *outFreq, unsigned *outDiv);
void defaultConfig(Module &m, ModCfg *c);

// Device records (devices.cpp).
void fillRecord(const Module &m, uint8_t iface, t_m730_devrec *rec);
int listRecords(const char *func, Model model, uint8_t iface, t_m730_devrec *list, unsigned size,
                unsigned *devcnt);

void copyText(char *dst, size_t size, const std::string &src);

} // namespace m730sim
