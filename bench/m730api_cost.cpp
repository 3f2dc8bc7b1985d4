// CPU cost of the module API stand-in for one module at full rate: ADC at
// 2 MHz (4 channels) and output at 1 MHz on DAC1, DAC2 and DOUT, driven the
// way the application drives it (a receiver thread reading 100 ms chunks and
// converting them, an output thread preparing and sending 1 s blocks).
//
//   bench_m730api [seconds]
//
// Prints CPU time per second of module time, for real pacing with the
// stand-in's own signal generation, with replayed words, and for free pacing;
// then how long calls hold a module left unread for a second.
#include "m730api.h"
#include "m730sim.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double cpuNow(clockid_t id)
{
    timespec ts;
    clock_gettime(id, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double wallNow()
{
    return cpuNow(CLOCK_MONOTONIC);
}

t_m730_hnd openN730()
{
    unsigned cnt = 0;
    if (N730_UsbGetDevRecordsList(nullptr, 0, 0, &cnt) <= 0)
        return nullptr;
    std::vector<t_m730_devrec> recs(cnt);
    if (N730_UsbGetDevRecordsList(recs.data(), cnt, 0, nullptr) <= 0)
        return nullptr;
    t_m730_hnd h = M730_Create();
    return M730_OpenByDevRecord(h, &recs[0]) == 0 ? h : nullptr;
}

bool configure(t_m730_hnd h)
{
    double adc = 2e6, frame = 5e5, out = 1e6;
    int r = M730_SetMode(h, M730_MODE_FPGA);
    for (unsigned i = 0; r == 0 && i < 4; i++)
        r = M730_SetLChannel(h, i, i == 3 ? 30 : i, 0, 0, 1); // channel 31 carries the DAC1 loopback
    if (r == 0) r = M730_SetLChannelCount(h, 4);
    if (r == 0) r = M730_SetRefFreq(h, M730_REF_FREQ_2000KHZ);
    if (r == 0) r = M730_SetAdcFreq(h, &adc, &frame);
    if (r == 0) r = M730_SetOutFreq(h, &out);
    if (r == 0) r = M730_Configure(h, 0);
    if (r == 0) r = M730_StreamsEnable(h, M730_STREAM_ADC | M730_STREAM_ALL_OUT);
    return r == 0;
}

struct Result {
    double moduleSeconds = 0;
    double cpu = 0;
    double recvCpu = 0, sendCpu = 0;
    uint64_t words = 0;
    uint32_t underflows = 0;
    int error = 0;
};

// Runs the module for `seconds` of wall time (real pacing) or until the reader
// has taken `seconds` of module time (free pacing).
Result run(int pacing, bool replay, double seconds)
{
    Result res;
    m730sim_reset(nullptr);
    m730sim_trace_enable(0);
    int id = m730sim_module_find("N7300117");
    m730sim_set_pacing(id, pacing);
    m730sim_adc_replay(id, replay ? 500000 : 0);
    t_m730_hnd h = openN730();
    if (!h || !configure(h)) {
        res.error = -1;
        return res;
    }
    const unsigned outPts = 1000000;
    std::vector<double> dac1(outPts), dac2(outPts);
    std::vector<uint32_t> dig(outPts), block(outPts * 3);
    for (unsigned i = 0; i < outPts; i++) {
        dac1[i] = 2.0 * ((i % 1000) < 500 ? 1 : -1);
        dac2[i] = (i % 2000) / 1000.0 - 1.0;
        dig[i] = i & 0xFFFF;
    }
    // Preload one second, as the stream mode does.
    M730_PrepareData(h, dac1.data(), dac2.data(), dig.data(), outPts, 3, block.data());
    M730_Send(h, block.data(), unsigned(block.size()), 0);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> words{0};
    std::atomic<int> error{0};
    const uint64_t wordsWanted = uint64_t(seconds * 2e6);
    double cpu0 = cpuNow(CLOCK_PROCESS_CPUTIME_ID), wall0 = wallNow();
    if (M730_StreamsStart(h) != 0) {
        res.error = -2;
        return res;
    }
    std::thread reader([&] {
        std::vector<uint32_t> buf(200000);
        std::vector<double> v(200000);
        while (!stop) {
            int n = M730_Recv(h, buf.data(), unsigned(buf.size()), 100);
            if (n < 0) { error = n; break; }
            unsigned cnt = unsigned(n) / 4 * 4;
            if (cnt && M730_ProcessAdcData(h, buf.data(), v.data(), &cnt, M730_PROC_FLAG_VOLT) != 0) {
                error = -3;
                break;
            }
            words += uint64_t(n);
            if (pacing == M730SIM_PACING_FREE && words >= wordsWanted)
                stop = true;
        }
        res.recvCpu = cpuNow(CLOCK_THREAD_CPUTIME_ID);
    });
    std::thread sender([&] {
        unsigned pending = 0;
        while (!stop) {
            if (pending == 0) {
                M730_PrepareData(h, dac1.data(), dac2.data(), dig.data(), outPts, 3, block.data());
                pending = unsigned(block.size());
            }
            int n = M730_Send(h, block.data() + (block.size() - pending), pending, 100);
            if (n < 0) { error = n; break; }
            pending -= unsigned(n);
            uint32_t st;
            M730_OutGetStatusFlags(h, &st);
            if (st & M730_OUT_STATUS_BUF_EMPTY)
                res.underflows++;
        }
        res.sendCpu = cpuNow(CLOCK_THREAD_CPUTIME_ID);
    });
    if (pacing == M730SIM_PACING_REAL) {
        while (wallNow() - wall0 < seconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    }
    reader.join();
    sender.join();
    res.cpu = cpuNow(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    res.words = words;
    res.moduleSeconds = words / 2e6;
    res.error = error;
    M730_StreamsStop(h);
    M730_Free(h);
    return res;
}

// How long calls hold a module whose ADC (2 MHz, 4 channels, no loopback)
// nobody read for a second: a state query, then a read of one 100 ms chunk.
void unattended()
{
    m730sim_reset(nullptr);
    m730sim_trace_enable(0);
    t_m730_hnd h = openN730();
    double adc = 2e6, frame = 5e5;
    int r = h ? M730_SetMode(h, M730_MODE_FPGA) : -1;
    for (unsigned i = 0; r == 0 && i < 4; i++)
        r = M730_SetLChannel(h, i, i, 0, 0, 1);
    if (r == 0) r = M730_SetLChannelCount(h, 4);
    if (r == 0) r = M730_SetRefFreq(h, M730_REF_FREQ_2000KHZ);
    if (r == 0) r = M730_SetAdcFreq(h, &adc, &frame);
    if (r == 0) r = M730_Configure(h, 0);
    if (r == 0) r = M730_StreamsEnable(h, M730_STREAM_ADC);
    if (r == 0) r = M730_StreamsStart(h);
    if (r != 0) {
        printf("%-34s failed (%d)\n", "unattended for 1 s:", r);
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double t0 = wallNow();
    const int running = M730_IsRunning(h);
    double t1 = wallNow();
    std::vector<uint32_t> buf(200000);
    const int n = M730_Recv(h, buf.data(), unsigned(buf.size()), 100);
    double t2 = wallNow();
    printf("%-34s state query %.2f ms (%s), then a 100 ms chunk read %.2f ms (%d words)\n",
           "unattended for 1 s:", (t1 - t0) * 1000, running == 0 ? "running" : "stopped", (t2 - t1) * 1000, n);
    M730_StreamsStop(h);
    M730_Free(h);
}

void print(const char *what, const Result &r)
{
    if (r.error) {
        printf("%-34s failed (%d)\n", what, r.error);
        return;
    }
    double perSec = r.cpu / r.moduleSeconds;
    printf("%-34s %6.3f core  (%5.1f ms CPU per module second; receive %.0f ms, send %.0f ms;"
           " %.2f s of module time, %u underflow reports)\n",
           what, perSec, perSec * 1000, r.recvCpu * 1000 / r.moduleSeconds,
           r.sendCpu * 1000 / r.moduleSeconds, r.moduleSeconds, r.underflows);
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 5.0;
    if (!(seconds > 0.5))
        seconds = 5.0;
    printf("module API stand-in: one N730, ADC 2 MHz on 4 channels, output 1 MHz on DAC1, DAC2, DOUT\n");
    printf("goal: well under 0.2 core\n");
    print("real pacing, signal generation:", run(M730SIM_PACING_REAL, false, seconds));
    print("real pacing, replayed ADC words:", run(M730SIM_PACING_REAL, true, seconds));
    print("free pacing, replayed ADC words:", run(M730SIM_PACING_FREE, true, seconds * 4));
    unattended();
    return 0;
}
