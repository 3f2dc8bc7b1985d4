// Output side of the stand-in: word preparation, stream output and
// underflow, cyclic output, loopback, asynchronous I/O, faults and calls
// from several threads at once.
#include "simtest.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <cmath>
#include <thread>

using namespace simtest;

namespace {
// Serial of the N730 module on the default bench; init looks it up in the simulator and opens a
// handle to it by this serial.
const char *kN730 = "N7300117";

uint32_t status(t_m730_hnd h)
{
    // The all-ones preset is what a caller sees if the status call fails and leaves it untouched,
    // so a failure cannot pass as a clean zero status.
    uint32_t s = 0xFFFFFFFF;
    M730_OutGetStatusFlags(h, &s);
    return s;
}

m730sim_state state(int id)
{
    // Zeroed first so that a failed state query gives all-zero fields rather than stack garbage.
    m730sim_state st;
    memset(&st, 0, sizeof st);
    m730sim_get_state(id, &st);
    return st;
}

// Loads a cycle of per-point DAC1 values (DAC1 the only output stream).
int loadCycle(t_m730_hnd h, const std::vector<double> &pts, unsigned flags)
{
    // With DAC1 the only enabled output stream, PrepareData emits one word per point, so the
    // buffer needs exactly pts.size() words. pts is passed as both DAC arrays, but only the
    // enabled stream's values are used.
    std::vector<uint32_t> w(pts.size());
    int r = M730_PrepareData(h, pts.data(), pts.data(), nullptr, unsigned(pts.size()), 3, w.data());
    // The steps must run in this order: reserve the cycle, send its words, then set it up. The
    // first step that fails stops the chain, and its code is returned.
    if (r == 0) r = M730_OutCycleLoadStart(h, unsigned(w.size()));
    // A send that takes fewer than all words within the 1000 ms time-out becomes -1, so setup
    // never runs on a half-loaded cycle.
    if (r == 0) r = M730_Send(h, w.data(), unsigned(w.size()), 1000) == int(w.size()) ? 0 : -1;
    if (r == 0) r = M730_OutCycleSetup(h, flags);
    return r;
}
} // namespace

class TstM730ApiOutput : public QObject
{
    Q_OBJECT

    int m_id = 0;
    // Cleanup frees whatever this holds. Tests that replace or release the handle store the live
    // one here, or null.
    t_m730_hnd m_h = nullptr;

private slots:
    void init()
    {
        // A null configuration restores the default bench, so each test starts from the same
        // module set and clears whatever the previous test changed.
        QCOMPARE(m730sim_reset(nullptr), 0);
        m_id = m730sim_module_find(kN730);
        // Under manual pacing, module time moves only through m730sim_clock_advance. Every point
        // and sample count below is therefore exact, not timing-dependent.
        QCOMPARE(m730sim_set_pacing(m_id, M730SIM_PACING_MANUAL), 0);
        m_h = openBy(N730_UsbGetDevRecordsList, kN730);
        QVERIFY(m_h);
    }

    // Runs after each test, including after failed QVERIFYs, so the handle opened in init is
    // always released.
    void cleanup() { M730_Free(m_h); }

    void prepareDataOrderAndClamping()
    {
        const double dac1[] = {1.0, 7.0}, dac2[] = {-2.5, -7.0};
        const uint32_t dout[] = {0x1234, 0xABCDEF};
        uint32_t w[6];
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC2 | M730_STREAM_DOUT), 0);
        // DAC2 and DOUT are enabled, so each point gives two words, DAC2 then DOUT: w[0..1] hold
        // point 0 and w[2..3] hold point 1. DAC1 is disabled, so dac1 is ignored.
        QCOMPARE(M730_PrepareData(m_h, dac1, dac2, dout, 2, 3, w), 0);
        auto code = [](uint32_t x) { return int(int16_t(x & 0xFFFF)); };
        QCOMPARE(w[0] >> 24, M730_WORD_TAG_DAC2);
        // Range 3 scales by a 5 V full scale. -2.5 V gives lrint(-0.5 * 32767) in the low 16 bits,
        // read back as a signed code.
        QCOMPARE(code(w[0]), int(std::lrint(-2.5 / 5 * 32767)));
        QCOMPARE(w[1], (M730_WORD_TAG_DOUT << 24) | 0x1234u);
        // -7.0 V lies beyond the range and clamps to -32767, not -32768. That is the only clamp in
        // this call, hence a count of 1.
        QCOMPARE(code(w[2]), -32767);
        // Only the low 16 bits of 0xABCDEF are compared.
        QCOMPARE(w[3] & 0xFFFF, 0xCDEFu);
        QCOMPARE(state(m_id).clamp_count, uint64_t(1));

        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC1), 0);
        // With DAC1 also enabled, each point gives three words in the order DAC1, DAC2, DOUT.
        QCOMPARE(M730_PrepareData(m_h, dac1, dac2, dout, 2, 3, w), 0);
        QCOMPARE(w[0] >> 24, M730_WORD_TAG_DAC1);
        QCOMPARE(w[1] >> 24, M730_WORD_TAG_DAC2);
        QCOMPARE(w[2] >> 24, M730_WORD_TAG_DOUT);
        QCOMPARE(code(w[3]), 32767);
        // This call clamps twice more (7.0 V on DAC1 and -7.0 V on DAC2), raising the cumulative
        // count from 1 to 3.
        QCOMPARE(state(m_id).clamp_count, uint64_t(3));

        const double codes[] = {100, -200};
        QCOMPARE(M730_StreamsDisable(m_h, M730_STREAM_DAC2 | M730_STREAM_DOUT), 0);
        // Range 0 passes the values through as raw codes with no scaling.
        QCOMPARE(M730_PrepareData(m_h, codes, nullptr, nullptr, 2, 0, w), 0);
        QCOMPARE(code(w[0]), 100);
        QCOMPARE(code(w[1]), -200);
        // Range 8 is rejected.
        QCOMPARE(M730_PrepareData(m_h, codes, nullptr, nullptr, 2, 8, w), int(M730_ERR_INVALID_PARAMETER));
    }

    // A cycle of a known sine in DAC1 comes back through its loopback channel
    // (channel 31 on the default bench) with its frequency and amplitude.
    void cycleSineComesBackThroughTheLoopback()
    {
        // Input is on channel 30 and the output runs at 100 kHz. A 100-point cycle therefore
        // repeats at 100000 / 100 = 1 kHz, the frequency checked below.
        QCOMPARE(configure(m_h, {{30, 0, 0, 1}}, 100000, 100000, 100000), 0);
        QCOMPARE(state(m_id).out_freq, 100000.0);
        std::vector<double> sine(100);
        for (size_t i = 0; i < sine.size(); i++)
            sine[i] = 3.0 * std::sin(2 * M_PI * i / 100.0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC1 | M730_STREAM_ADC), 0);
        QCOMPARE(loadCycle(m_h, sine, M730_OUT_CYCLE_SETUP_FLAG_WAIT), 0);
        QCOMPARE(m730sim_monitor_enable(m_id, 1000), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        // One second of module time at a 100 kHz ADC rate gives about 100000 samples.
        QCOMPARE(m730sim_clock_advance(1.0), 0);
        auto v = volts(m_h, drain(m_h));
        QVERIFY(v.size() >= 99990);
        // Trimmed to 99000 samples, exactly 99 periods of the 1 kHz sine at 100 kHz, so the
        // frequency and amplitude estimates see whole cycles.
        v.resize(99000);
        double f = crossingFreq(v, 100000);
        QVERIFY2(std::fabs(f / 1000 - 1) < 0.001, qPrintable(QString::number(f)));
        double a = amplitudeAt(v, 100000, 1000);
        QVERIFY2(std::fabs(a / 3.0 - 1) < 0.001, qPrintable(QString::number(a)));

        std::vector<double> mon(1000);
        // The monitor enabled above with 1000 points returns those points for channel 0.
        QCOMPARE(m730sim_monitor_read(m_id, 0, mon.data(), 1000), 1000);
        QVERIFY2(std::fabs(amplitudeAt(mon, 100000, 1000) / 3.0 - 1) < 0.001, "monitor");
        // A cyclic output replays its stored cycle, so the stream buffer never reports empty and
        // no underflow is counted.
        QCOMPARE(status(m_h) & M730_OUT_STATUS_BUF_EMPTY, 0u);
        QCOMPARE(state(m_id).underflow_count, uint64_t(0));
    }

    void cycleLimitsSwapAndStop()
    {
        // Loading a cycle needs at least one enabled output stream.
        QCOMPARE(M730_OutCycleLoadStart(m_h, 10), int(M730_ERR_NO_STREAMS));
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC1 | M730_STREAM_DAC2 | M730_STREAM_DOUT), 0);
        // With three output streams the size must be a nonzero multiple of 3. 10 and 0 fail, and
        // 3145728 + 3 is a multiple of 3 but exceeds the N730 limit, which 3145728 meets exactly.
        QCOMPARE(M730_OutCycleLoadStart(m_h, 10), int(M730_ERR_CYCLE_SIZE));
        QCOMPARE(M730_OutCycleLoadStart(m_h, 0), int(M730_ERR_CYCLE_SIZE));
        QCOMPARE(M730_OutCycleLoadStart(m_h, 3145728 + 3), int(M730_ERR_CYCLE_SIZE));
        QCOMPARE(M730_OutCycleLoadStart(m_h, 3145728), 0);
        // Loading was started, but no words were sent, so setup reports the cycle as not loaded.
        QCOMPARE(M730_OutCycleSetup(m_h, 2), int(M730_ERR_CYCLE_NOT_LOADED));
        QCOMPARE(M730_OutCycleSetup(m_h, 1), int(M730_ERR_INVALID_PARAMETER));
        QCOMPARE(M730_StreamsDisable(m_h, M730_STREAM_DAC2 | M730_STREAM_DOUT), 0);

        QCOMPARE(configure(m_h, {{30, 0, 0, 1}}, 100000, 100000, 100000), 0);
        // 1000 points at 100 kHz make a 10 ms cycle. After 5 ms the output sits in the middle of
        // the first cycle of +1 V points.
        QCOMPARE(loadCycle(m_h, std::vector<double>(1000, 1.0), 2), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        QCOMPARE(m730sim_clock_advance(0.005), 0);
        QVERIFY(std::fabs(state(m_id).dac[0] - 1.0) < 1e-3);
        // Set up while running: the new cycle takes over at the end of the current one.
        QCOMPARE(loadCycle(m_h, std::vector<double>(1000, -1.0), 0), 0);
        QCOMPARE(state(m_id).cycle_pending, 1);
        QVERIFY(std::fabs(state(m_id).dac[0] - 1.0) < 1e-3);
        // 5 + 6 = 11 ms crosses the 10 ms cycle boundary, so the pending cycle of -1 V points has
        // taken over.
        QCOMPARE(m730sim_clock_advance(0.006), 0);
        QCOMPARE(state(m_id).cycle_pending, 0);
        QVERIFY(std::fabs(state(m_id).dac[0] + 1.0) < 1e-3);
        QCOMPARE(M730_OutCycleStop(m_h, 1000), 0);
        // Stopping the cycle frees the stored words, yet the output keeps the last level and the
        // stream itself stays running until StreamsStop.
        QCOMPARE(state(m_id).cycle_words, 0u);
        QCOMPARE(m730sim_clock_advance(0.1), 0);
        QVERIFY(std::fabs(state(m_id).dac[0] + 1.0) < 1e-3); // holds the last value
        QCOMPARE(M730_StreamsStop(m_h), 0);

        // P730 cycles may be far longer.
        t_m730_hnd p = openBy(P730_GetDevRecordsList);
        QVERIFY(p);
        QCOMPARE(M730_StreamsEnable(p, M730_STREAM_DAC1), 0);
        // 3145729 words, one above the N730 limit, are accepted on a P730.
        QCOMPARE(M730_OutCycleLoadStart(p, 3145729), 0);
        M730_Free(p);
    }

    // A long unattended cycle lands on the right point.
    void longCycleRun()
    {
        // Output at 100 kHz; the ramp's 1000 points step from 0 to 0.999 V, one per point.
        QCOMPARE(configure(m_h, {{0, 0, 0, 1}}, 100000, 100000, 100000), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC1), 0);
        std::vector<double> ramp(1000);
        for (size_t i = 0; i < ramp.size(); i++)
            ramp[i] = i / 1000.0;
        QCOMPARE(loadCycle(m_h, ramp, 2), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        // 3600.0053 s at 100 kHz is 360000530 point periods. Counting the point played at time
        // zero gives 360000531 points.
        QCOMPARE(m730sim_clock_advance(3600.0053), 0);
        QElapsedTimer t;
        t.start();
        m730sim_state st = state(m_id);
        // After an hour of module time, the state query must come back in under 2 s of wall time.
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(st.out_points, uint64_t(360000531));
        // The last point played has index 360000530, and 360000530 mod 1000 = 530, so the ramp
        // stands at 0.530 V.
        QVERIFY2(std::fabs(st.dac[0] - 0.530) < 1e-3, qPrintable(QString::number(st.dac[0])));
    }

    // Stream output drains at the output frequency; a preload with no further
    // sends raises the underflow status once, and read clears it.
    void streamDrainAndUnderflowOnce()
    {
        // Output at 1 MHz. Three output streams make 3 words per point, and the 300000 prepared
        // words hold 100000 points, which last 0.1 s.
        QCOMPARE(configure(m_h, {{0, 0, 0, 1}}, 100000, 100000, 1e6), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC1 | M730_STREAM_DAC2 | M730_STREAM_DOUT), 0);
        std::vector<double> d(100000, 0.5);
        std::vector<uint32_t> dig(100000, 0x5);
        std::vector<uint32_t> w(300000);
        QCOMPARE(M730_PrepareData(m_h, d.data(), d.data(), dig.data(), 100000, 3, w.data()), 0);
        // With a time-out of 0 the whole preload is accepted before the start, because it fits the
        // buffer.
        QCOMPARE(M730_Send(m_h, w.data(), 300000, 0), 300000);
        QCOMPARE(state(m_id).out_fifo_words, 300000u);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        QCOMPARE(m730sim_clock_advance(0.05), 0);
        m730sim_state st = state(m_id);
        // 0.05 s at 1 MHz plays 50000 points, or 150000 words, leaving about 150000. The tolerance
        // of 3 words allows one point either way.
        QVERIFY(std::fabs(double(st.out_fifo_words) - 150000) <= 3);
        QCOMPARE(st.dout, 0x5u);
        QCOMPARE(status(m_h), M730_OUT_STATUS_RUNNING);
        QCOMPARE(m730sim_clock_advance(0.06), 0);
        // After 0.11 s in total, 110000 points were due but only 100000 existed, so the buffer has
        // run dry.
        QCOMPARE(status(m_h), M730_OUT_STATUS_RUNNING | M730_OUT_STATUS_BUF_EMPTY);
        QCOMPARE(m730sim_clock_advance(0.5), 0);
        // Reading the status flags cleared the empty bit. Staying empty for another 0.5 s does not
        // raise it again, and the underflow count stays at 1.
        QCOMPARE(status(m_h), M730_OUT_STATUS_RUNNING);
        QCOMPARE(state(m_id).underflow_count, uint64_t(1));
        QVERIFY(std::fabs(state(m_id).dac[1] - 0.5) < 1e-3); // holds the last value

        // Data again, then empty again: a second underflow.
        QCOMPARE(M730_Send(m_h, w.data(), 3000, 0), 3000);
        QCOMPARE(m730sim_clock_advance(0.01), 0);
        QCOMPARE(status(m_h), M730_OUT_STATUS_RUNNING | M730_OUT_STATUS_BUF_EMPTY);
        QCOMPARE(state(m_id).underflow_count, uint64_t(2));

        // An injected underflow raises the empty flag without draining the buffer.
        QCOMPARE(m730sim_inject_underflow(m_id), 0);
        QCOMPARE(status(m_h) & M730_OUT_STATUS_BUF_EMPTY, M730_OUT_STATUS_BUF_EMPTY);
        QCOMPARE(M730_StreamsStop(m_h), 0);
        // Stopping the streams discards any words still queued.
        QCOMPARE(state(m_id).out_fifo_words, 0u);
    }

    // A full buffer takes what fits; Send waits its time-out for room.
    void sendIntoAFullBuffer()
    {
        // Rebuilds the bench with a single N730 whose output buffer holds only 4096 words. The
        // handle from init refers to the old bench, which this reset replaced.
        QCOMPARE(m730sim_reset("[m]\nmodel = N730\nserial = SMALL\npacing = manual\nout_fifo_words = 4096\n"), 0);
        m_id = m730sim_module_find("SMALL");
        m_h = openBy(N730_UsbGetDevRecordsList, "SMALL");
        QVERIFY(m_h);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DOUT), 0);
        std::vector<uint32_t> w(5000, M730_WORD_TAG_DOUT << 24);
        // DOUT alone uses one word per point. A full 4096-word buffer takes only 4096 of the 5000
        // words.
        QCOMPARE(M730_Send(m_h, w.data(), 5000, 0), 4096);
        // Under manual pacing nothing drains during the 50 ms wait, so no word fits and Send
        // returns 0, not an error.
        QCOMPARE(M730_Send(m_h, w.data(), 10, 50), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        QCOMPARE(m730sim_clock_advance(0.001), 0); // 1001 points at 1 MHz
        // The words freed by 1001 played points are exactly what the next Send can fill.
        QCOMPARE(M730_Send(m_h, w.data(), 5000, 0), 1001);
        // A word of another stream is counted, not played.
        uint32_t bad = M730_WORD_TAG_DAC1 << 24;
        QCOMPARE(M730_StreamsStop(m_h), 0);
        // Send accepts a word tagged for a stream that is not enabled. It is only rejected when
        // played, which sets DATA_ERR and counts one data error.
        QCOMPARE(M730_Send(m_h, &bad, 1, 0), 1);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        QCOMPARE(m730sim_clock_advance(0.001), 0);
        QVERIFY(status(m_h) & M730_OUT_STATUS_DATA_ERR);
        QCOMPARE(state(m_id).out_data_errors, uint64_t(1));

        // A stop before the start drops a preload too.
        QCOMPARE(M730_StreamsStop(m_h), 0);
        QCOMPARE(M730_Send(m_h, w.data(), 10, 0), 10);
        QCOMPARE(state(m_id).out_fifo_words, 10u);
        QCOMPARE(M730_StreamsStop(m_h), 0);
        QCOMPARE(state(m_id).out_fifo_words, 0u);
    }

    void asyncIo()
    {
        // Bits set in the mask argument keep their level. The first call writes all bits (0x1200),
        // and the second replaces only the low byte, giving 0x12FF.
        QCOMPARE(M730_AsyncOutDig(m_h, 0x1200, 0), 0);
        QCOMPARE(M730_AsyncOutDig(m_h, 0x00FF, 0xFF00), 0);
        QCOMPARE(state(m_id).dout, 0x12FFu);
        QCOMPARE(m730sim_set_din(m_id, 0x30000), 0);
        uint32_t din = 0;
        QCOMPARE(M730_AsyncInDig(m_h, &din), 0);
        // The injected input bits 0x30000 and the looped-back outputs 0x12FF combine into 0x312FF.
        QCOMPARE(din, 0x312FFu); // outputs wired back to the inputs on the default bench

        QCOMPARE(M730_AsyncOutDac(m_h, 0, 2.5, 3), 0);
        QCOMPARE(M730_AsyncOutDac(m_h, 1, 7.0, 3), 0);
        m730sim_state st = state(m_id);
        // A 2.5 V request lands within one step of the DAC.
        QVERIFY(std::fabs(st.dac[0] - 2.5) < 2e-4);
        // 7.0 V clamps exactly to the 5 V full scale, and it is the only clamp in this test.
        QCOMPARE(st.dac[1], 5.0);
        QCOMPARE(st.clamp_count, uint64_t(1));

        // The DAC level reaches its loopback channel.
        QCOMPARE(configure(m_h, {{30, 0, 0, 1}, {31, 0, 0, 1}}, 100000, 10000), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_ADC | M730_STREAM_DAC1), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        // While DAC1 is streamed, asynchronous writes to it are refused as busy. DAC2 and the
        // unstreamed digital outputs can still be set.
        QCOMPARE(M730_AsyncOutDac(m_h, 0, 1.0, 3), int(M730_ERR_BUSY));
        QCOMPARE(M730_AsyncOutDac(m_h, 1, -1.0, 3), 0);
        QCOMPARE(M730_AsyncOutDig(m_h, 0, 0), 0);
        QCOMPARE(m730sim_clock_advance(0.1), 0);
        auto v = volts(m_h, drain(m_h));
        QVERIFY(v.size() >= 2000);
        // The last sample read back sits at the -1 V just written to DAC2.
        QVERIFY(std::fabs(v[v.size() - 1] + 1.0) < 2e-3);
        QCOMPARE(M730_StreamsStop(m_h), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DOUT), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        // Once DOUT is streamed, asynchronous digital output is refused as busy as well.
        QCOMPARE(M730_AsyncOutDig(m_h, 1, 0), int(M730_ERR_BUSY));
        QCOMPARE(M730_StreamsStop(m_h), 0);

        // R36: the relay is bit 0x40 of the pull-up word.
        t_m730_hnd r = openBy(R36_UsbGetDevRecordsList);
        QVERIFY(r);
        int rid = m730sim_module_find("R3600042");
        // On an R36, the pull-up word sets the relay state together with the other mode bits.
        QCOMPARE(M730_SetDigInPullup(r, R36_MODE_RELAY_ON | R36_MODE_TRIG_OUTPUT), 0);
        QCOMPARE(state(rid).relay_on, 1);
        QCOMPARE(M730_SetDigInPullup(r, R36_MODE_TRIG_OUTPUT), 0);
        QCOMPARE(state(rid).relay_on, 0);
        QCOMPARE(state(rid).pullups, R36_MODE_TRIG_OUTPUT);
        // 9 V is accepted unclamped here, whereas on the N730 above, anything past 5 V clamps.
        QCOMPARE(M730_AsyncOutDac(r, 0, 9.0, 3), 0); // the R36 DAC spans 10 V
        QVERIFY(std::fabs(state(rid).dac[0] - 9.0) < 1e-3);
        M730_Free(r);
    }

    void outputAndIoFaults()
    {
        struct Case { const char *func; std::function<int()> call; };
        uint32_t w[8] = {0}, u;
        double d[4] = {0};
        unsigned cnt = 0;
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC1), 0);
        // Each entry pairs the name a fault rule matches with a call that exercises it; the
        // lambdas capture the buffers by reference.
        const Case cases[] = {
            {"M730_Send", [&] { return M730_Send(m_h, w, 1, 0); }},
            {"M730_PrepareData", [&] { return M730_PrepareData(m_h, d, d, w, 1, 3, w); }},
            {"M730_ProcessAdcData", [&] { return M730_ProcessAdcData(m_h, w, d, &cnt, 1); }},
            {"M730_OutGetStatusFlags", [&] { return M730_OutGetStatusFlags(m_h, &u); }},
            {"M730_OutCycleLoadStart", [&] { return M730_OutCycleLoadStart(m_h, 4); }},
            {"M730_OutCycleSetup", [&] { return M730_OutCycleSetup(m_h, 2); }},
            {"M730_OutCycleStop", [&] { return M730_OutCycleStop(m_h, 0); }},
            {"M730_AsyncInDig", [&] { return M730_AsyncInDig(m_h, &u); }},
            {"M730_AsyncOutDac", [&] { return M730_AsyncOutDac(m_h, 0, 0, 3); }},
            {"M730_AsyncOutDig", [&] { return M730_AsyncOutDig(m_h, 0, 0); }},
            {"M730_StreamsStop", [&] { return M730_StreamsStop(m_h); }},
        };
        for (const Case &c : cases) {
            m730sim_fault rule;
            // A rule with count 1 fires once. The first call gets M730_ERR_IO, and the second must
            // return something else, showing the fault was not sticky.
            m730sim_fault_init(&rule, c.func, M730_ERR_IO);
            rule.count = 1;
            int id = m730sim_fault_add(&rule);
            QVERIFY(id > 0);
            QVERIFY2(c.call() == M730_ERR_IO, c.func);
            QVERIFY2(c.call() != M730_ERR_IO, c.func);
            QCOMPARE(m730sim_fault_remove(id), 0);
        }
        // A partial send.
        m730sim_fault rule;
        // With error 0 and max_words 3, the rule does not fail Send but cuts it short: 3 of the 8
        // words are taken.
        m730sim_fault_init(&rule, "M730_Send", 0);
        rule.max_words = 3;
        QVERIFY(m730sim_fault_add(&rule) > 0);
        QCOMPARE(M730_Send(m_h, w, 8, 0), 3);
    }

    // The ADC joins and leaves a stream that runs for the output; the stream
    // stops with the last handle on its module.
    void adcJoinsAndLeavesARunningStream()
    {
        QCOMPARE(configure(m_h, {{0, 0, 0, 1}}, 100000, 100000, 100000), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_DAC1), 0);
        QCOMPARE(loadCycle(m_h, std::vector<double>(100, 0.5), 2), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        QCOMPARE(m730sim_clock_advance(0.1), 0);
        // The ADC joins the running stream without a restart. 0.1 s at 100 kHz on one channel
        // gives about 10000 words.
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_ADC), 0);
        QCOMPARE(m730sim_clock_advance(0.1), 0);
        QVERIFY(std::fabs(double(drain(m_h).size()) - 10000) <= 1);
        QCOMPARE(M730_StreamsDisable(m_h, M730_STREAM_ADC), 0);
        // With the ADC removed, the stream keeps running for the cyclic output: 0.1 s later
        // exactly 10000 more points have been played, and no new ADC data arrives.
        QCOMPARE(M730_IsRunning(m_h), 0);
        uint64_t before = state(m_id).out_points;
        QCOMPARE(m730sim_clock_advance(0.1), 0);
        QCOMPARE(state(m_id).out_points, before + 10000);
        QVERIFY(drain(m_h).empty());
        // The DAC1 stream cannot be disabled while it is running.
        QCOMPARE(M730_StreamsDisable(m_h, M730_STREAM_DAC1), int(M730_ERR_BUSY));

        t_m730_hnd second = openBy(N730_UsbGetDevRecordsList, kN730);
        QVERIFY(second);
        QCOMPARE(state(m_id).open_count, 2);
        // Closing one of two handles leaves the shared module running for the other. Only freeing
        // the last handle stops it and brings the open count to zero.
        QCOMPARE(M730_Close(m_h), 0);
        QCOMPARE(M730_IsRunning(second), 0);
        QCOMPARE(M730_Free(second), 0);
        QCOMPARE(state(m_id).running, 0);
        QCOMPARE(state(m_id).open_count, 0);
    }

    // Free pacing hands out what is asked for at once.
    void freePacing()
    {
        // Free pacing produces data on demand rather than against a clock, so calls that would
        // wait for module time return at once.
        QCOMPARE(m730sim_set_pacing(m_id, M730SIM_PACING_FREE), 0);
        QCOMPARE(configure(m_h, {{0, 0, 0, 1}, {1, 0, 0, 1}}, 2000, 1000, 1000), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_ADC | M730_STREAM_DAC1), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        std::vector<uint32_t> buf(20000);
        QElapsedTimer t;
        t.start();
        // 20000 words with two channels at a 2000 Hz ADC rate are 10 s of module time, delivered
        // in far less wall time.
        QCOMPARE(M730_Recv(m_h, buf.data(), 20000, 5000), 20000); // 10 s of module time
        std::vector<uint32_t> w(5000, M730_WORD_TAG_DAC1 << 24);
        QCOMPARE(M730_Send(m_h, w.data(), 5000, 5000), 5000);
        QVERIFY(t.elapsed() < 4000);
        // Replays a fixed run of ten frames. With two channels per frame, the data repeats every
        // 20 words.
        QCOMPARE(m730sim_adc_replay(m_id, 10), 0);
        QCOMPARE(M730_StreamsStop(m_h), 0);
        const uint64_t producedBefore = state(m_id).adc_words_produced;
        QCOMPARE(M730_StreamsStart(m_h), 0);
        QCOMPARE(M730_Recv(m_h, buf.data(), 60, 0), 60);
        for (int i = 0; i < 20; i++)
            QCOMPARE(buf[i + 40], buf[i]); // ten frames repeat
        // Reads of any size, of whole frames or not, keep the words in order.
        std::vector<uint32_t> all(buf.begin(), buf.begin() + 60);
        // Read sizes are mixed, some odd and some not multiples of the 2-word frame, to show that
        // reads split across frames lose or reorder nothing.
        for (unsigned size : {7u, 33u, 1u, 100u, 19u, 40u}) {
            std::vector<uint32_t> part(size);
            QCOMPARE(M730_Recv(m_h, part.data(), size, 0), int(size));
            all.insert(all.end(), part.begin(), part.end());
        }
        for (size_t i = 20; i < all.size(); i++)
            QCOMPARE(all[i], all[i - 20]);
        // Every word produced since the restart is either read here or still queued in the ADC
        // buffer, with none dropped or duplicated.
        QCOMPARE(state(m_id).adc_words_produced - producedBefore, uint64_t(all.size() + state(m_id).adc_fifo_words));
    }

    // The receiver thread, an output thread and the GUI thread on one handle.
    // Free pacing: however long a busy machine holds a thread back, the
    // stream runs on, so every call meets it running.
    void concurrentCallsOnOneHandle()
    {
        QCOMPARE(m730sim_set_pacing(m_id, M730SIM_PACING_FREE), 0);
        // Four input channels and all output streams are enabled, and every thread's calls overlap
        // with the streaming.
        QCOMPARE(configure(m_h, {{0, 0, 0, 1}, {1, 0, 0, 1}, {30, 0, 0, 1}, {31, 0, 0, 1}}, 1e6, 250000, 1e6), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_ADC | M730_STREAM_ALL_OUT), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        std::atomic<bool> ordered{true};
        std::atomic<int> recvErr{0}, sendErr{0};
        simtest::Threads threads;
        // Receiver thread. It requires bits 16..23 of successive words to count 0, 1, 2, 3 and
        // repeat, so any reordering or loss between reads clears ordered. Any negative return ends
        // the thread with its code.
        threads.start([&] {
            std::vector<uint32_t> buf(100000);
            uint64_t idx = 0;
            while (!threads.stopping()) {
                int n = M730_Recv(m_h, buf.data(), 100000, 100);
                if (n < 0) { recvErr = n; return; }
                for (int i = 0; i < n; i++, idx++)
                    ordered = ordered && ((buf[i] >> 16) & 0xFF) == idx % 4;
            }
        });
        // Output thread. It keeps the buffer fed with 100000 points of three words each and polls
        // the status. The 50 ms time-out allows partial sends, and only negative codes count as
        // errors.
        threads.start([&] {
            std::vector<double> d(100000, 0.25);
            std::vector<uint32_t> dig(100000, 1), w(300000);
            while (!threads.stopping()) {
                int r = M730_PrepareData(m_h, d.data(), d.data(), dig.data(), 100000, 3, w.data());
                if (r == 0) r = M730_Send(m_h, w.data(), 300000, 50);
                uint32_t s;
                if (r >= 0) r = M730_OutGetStatusFlags(m_h, &s);
                if (r < 0) { sendErr = r; return; }
            }
        });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 500) {
            uint32_t x;
            // A return of 0 means the stream is running. The asynchronous DAC1 write must stay
            // busy because DAC1 is streamed.
            QCOMPARE(M730_IsRunning(m_h), 0);
            QCOMPARE(M730_AsyncInDig(m_h, &x), 0);
            QCOMPARE(M730_GetEnabledStreams(m_h, &x), 0);
            QCOMPARE(M730_AsyncOutDac(m_h, 0, 1.0, 3), int(M730_ERR_BUSY));
            QTest::qWait(5);
        }
        threads.stopAndJoin();
        QCOMPARE(M730_StreamsStop(m_h), 0);
        QCOMPARE(recvErr.load(), 0);
        QCOMPARE(sendErr.load(), 0);
        QVERIFY(ordered);
    }

    // Handles freed, closed and reopened while other threads use them.
    void handlesChurnUnderConcurrentCalls()
    {
        // Real pacing, so the user threads' time-outs elapse while handles come and go.
        QCOMPARE(m730sim_set_pacing(m_id, M730SIM_PACING_REAL), 0);
        std::atomic<t_m730_hnd> shared{m_h};
        std::atomic<int> unexpected{0};
        simtest::Threads users;
        for (int i = 0; i < 4; i++)
            users.start([&, i] {
                std::vector<uint32_t> buf(1000);
                std::vector<double> v(1000);
                while (!users.stopping()) {
                    t_m730_hnd h = shared.load();
                    uint32_t x;
                    unsigned cnt = 0;
                    int r;
                    switch (i) {
                    case 0: r = M730_Recv(h, buf.data(), 1000, 5); break;
                    case 1: r = M730_Send(h, buf.data(), 10, 5); break;
                    case 2: r = M730_AsyncInDig(h, &x); break;
                    default: r = M730_ProcessAdcData(h, buf.data(), v.data(), &cnt, 1); break;
                    }
                    if (r < 0 && r != M730_ERR_INVALID_HANDLE && r != M730_ERR_DEVICE_NOT_OPENED &&
                        r != M730_ERR_STREAM_NOT_RUNNING && r != M730_ERR_NO_STREAMS)
                        unexpected = r;
                }
            });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) {
            t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, kN730);
            QVERIFY(h);
            // The stop result is ignored: the module is still running for the previous handle.
            M730_StreamsStop(h); // the module runs for the other handle
            QCOMPARE(configure(h, {{0, 0, 0, 1}}, 100000, 100000), 0);
            QCOMPARE(M730_StreamsEnable(h, M730_STREAM_ADC | M730_STREAM_DOUT), 0);
            M730_StreamsStart(h);
            // The new handle goes live before the old one is closed and freed. Threads that loaded
            // the old pointer may still call with it and must get one of the tolerated errors.
            t_m730_hnd old = shared.exchange(h);
            QTest::qWait(2);
            M730_Close(old);
            M730_Free(old);
        }
        users.stopAndJoin();
        // The last handle opened is still open, so it goes back to m_h for cleanup to free.
        m_h = shared.load();
        QCOMPARE(unexpected.load(), 0);
    }

    // Waiting calls return when their module goes away or their handle is freed.
    void waitersWakeOnUnplugAndFree()
    {
        QCOMPARE(configure(m_h, {{0, 0, 0, 1}}, 1000, 1000), 0);
        QCOMPARE(M730_StreamsEnable(m_h, M730_STREAM_ADC), 0);
        QCOMPARE(M730_StreamsStart(m_h), 0);
        std::atomic<int> result{1};
        simtest::Threads waiter;
        waiter.start([&] {
            std::vector<uint32_t> buf(1000);
            // Under manual pacing no module time passes, so this Recv would wait out its 20 s
            // time-out unless something ends the wait.
            result = M730_Recv(m_h, buf.data(), 1000, 20000);
        });
        QTest::qWait(50);
        QElapsedTimer t;
        t.start();
        // Removing the module must wake the waiting Recv with DEVICE_DISCONNECTED well before its
        // time-out.
        QCOMPARE(m730sim_module_remove(m_id), 0);
        waiter.stopAndJoin();
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(result.load(), int(M730_ERR_DEVICE_DISCONNECTED));
        // The handle of a removed module can still be freed, after which calls on it report an
        // invalid handle.
        QCOMPARE(M730_Free(m_h), 0);
        uint32_t x;
        QCOMPARE(M730_AsyncInDig(m_h, &x), int(M730_ERR_INVALID_HANDLE));
        // Cleared so that cleanup does not free this handle a second time.
        m_h = nullptr;
    }
};

// Runs each private slot as a test, with init before and cleanup after each, without a GUI.
QTEST_GUILESS_MAIN(TstM730ApiOutput)
#include "tst_m730api_output.moc"
