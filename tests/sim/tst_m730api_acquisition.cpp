// ADC side of the stand-in: pacing, word order, conversion, bench signals,
// overflow, start conditions and time-based faults.
#include "simtest.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace simtest;

namespace {
const char *kDefaultN730 = "N7300117";

double mean(const std::vector<double> &x)
{
    double s = 0;
    for (double v : x) s += v;
    return x.empty() ? 0 : s / x.size();
}

double stddev(const std::vector<double> &x)
{
    double m = mean(x), s = 0;
    for (double v : x) s += (v - m) * (v - m);
    return x.size() > 1 ? std::sqrt(s / (x.size() - 1)) : 0;
}

int startAdc(t_m730_hnd h)
{
    int r = M730_StreamsEnable(h, M730_STREAM_ADC);
    return r ? r : M730_StreamsStart(h);
}
} // namespace

class TstM730ApiAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void init() { QCOMPARE(m730sim_reset(nullptr), 0); }

    // 1 MHz with 4 channels on the manual clock: the words that a second
    // brings equal frame rate times channel count, in channel order, and the
    // bench signals come back in volts.
    void wordsFollowTheClockAndCarryTheSignals()
    {
        int id = m730sim_module_find(kDefaultN730);
        QCOMPARE(m730sim_set_pacing(id, M730SIM_PACING_MANUAL), 0);
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, kDefaultN730);
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}}, 1e6, 250000), 0);
        QCOMPARE(startAdc(h), 0);
        QCOMPARE(M730_Recv(h, std::vector<uint32_t>(16).data(), 16, 0), 0);

        std::vector<uint32_t> words;
        for (int step = 0; step < 10; step++) {
            QCOMPARE(m730sim_clock_advance(0.1), 0);
            auto w = drain(h);
            words.insert(words.end(), w.begin(), w.end());
        }
        const double expected = 250000.0 * 4;
        QVERIFY2(std::fabs(words.size() - expected) <= 4, qPrintable(QString::number(words.size())));
        for (size_t i = 0; i < words.size(); i++)
            QVERIFY(((words[i] >> 16) & 0xFF) == i % 4 && (words[i] >> 24) == M730_WORD_TAG_ADC);

        words.resize(words.size() / 4 * 4);
        auto v = volts(h, words);
        QCOMPARE(v.size(), words.size());
        auto ch1 = channel(v, 0, 4);
        ch1.resize(250000); // whole periods of the 1 kHz sine
        double f = crossingFreq(ch1, 250000);
        QVERIFY2(std::fabs(f / 1000.0 - 1) < 0.001, qPrintable(QString::number(f)));
        double a = amplitudeAt(ch1, 250000, 1000.0);
        QVERIFY2(std::fabs(a / 2.0 - 1) < 0.001, qPrintable(QString::number(a)));
        double a2 = amplitudeAt(ch1, 250000, 2000.0);
        QVERIFY2(std::fabs(a2 / 0.02 - 1) < 0.05, qPrintable(QString::number(a2)));
        QVERIFY(std::fabs(mean(channel(v, 1, 4)) - 1.25) < 0.001);
        auto ch3 = channel(v, 2, 4);
        ch3.resize(250000);
        double a3 = amplitudeAt(ch3, 250000, 50.0);
        QVERIFY2(std::fabs(a3 / 4.0 - 1) < 0.001, qPrintable(QString::number(a3)));
        M730_Free(h);
    }

    // Channels of one frame are sampled one ADC period apart: the same input on
    // two logical channels shows the phase of that delay.
    void sequentialSamplingSkew()
    {
        int id = m730sim_module_find(kDefaultN730);
        QCOMPARE(m730sim_set_pacing(id, M730SIM_PACING_MANUAL), 0);
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, kDefaultN730);
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 100000, 50000), 0);
        QCOMPARE(startAdc(h), 0);
        QCOMPARE(m730sim_clock_advance(0.2), 0);
        auto v = volts(h, drain(h));
        QVERIFY(v.size() >= 2 * 10000);
        auto phase = [](const std::vector<double> &x) {
            double s = 0, c = 0;
            for (size_t i = 0; i < 10000; i++) {
                double ph = 2 * M_PI * 1000.0 * i / 50000.0;
                s += x[i] * std::sin(ph);
                c += x[i] * std::cos(ph);
            }
            return std::atan2(c, s);
        };
        double d = phase(channel(v, 1, 2)) - phase(channel(v, 0, 2));
        double expect = 2 * M_PI * 1000.0 / 100000.0;
        QVERIFY2(std::fabs(d - expect) < 0.05 * expect, qPrintable(QString::number(d)));
        M730_Free(h);
    }

    // A reader that keeps up on the real clock gets every word, in order. A
    // machine can starve the reader a whole buffer behind; then the module
    // overflows, rightly, and that is told apart by how far behind the
    // reader fell, never by a stand-in that overflows a reader keeping up.
    void readerThatKeepsUpLosesNothing()
    {
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, kDefaultN730);
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}}, 1e6, 250000), 0);
        const double wordsPerSecond = 250000.0 * 4;
        std::atomic<bool> ordered{true};
        std::atomic<uint64_t> received{0};
        std::atomic<int> error{0};
        // Words due and not yet read, at most, before each read returned.
        double maxBehind = 0;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(startAdc(h), 0);
        simtest::Threads reader;
        reader.start([&] {
            std::vector<uint32_t> buf(100000);
            uint64_t idx = 0;
            while (!reader.stopping()) {
                const uint64_t before = received;
                int n = M730_Recv(h, buf.data(), unsigned(buf.size()), 100);
                maxBehind = std::max(maxBehind, clock.nsecsElapsed() * 1e-9 * wordsPerSecond - double(before));
                if (n < 0) {
                    error = n;
                    return;
                }
                for (int i = 0; i < n; i++, idx++)
                    if (((buf[i] >> 16) & 0xFF) != idx % 4)
                        ordered = false;
                received += uint64_t(n);
            }
        });
        // Over half a second of the module's words.
        QTRY_VERIFY_WITH_TIMEOUT(received >= 600000 || error != 0, 60000);
        reader.stopAndJoin();
        m730sim_state st;
        QCOMPARE(m730sim_get_state(m730sim_module_find(kDefaultN730), &st), 0);
        QCOMPARE(M730_StreamsStop(h), 0);
        QVERIFY(ordered);
        QCOMPARE(received + st.adc_fifo_words, st.adc_words_produced);
        if (maxBehind < st.adc_fifo_capacity) {
            QCOMPARE(error.load(), 0);
            QCOMPARE(st.adc_overflow, 0);
        } else {
            // Starved a buffer behind: the words until the overflow came,
            // then the overflow was reported (unless the reader was stopped
            // before it got there).
            QVERIFY2(error == 0 || error == M730_ERR_ADC_OVERFLOW, qPrintable(QString::number(error)));
        }
        M730_Free(h);
    }

    void conversionModesAndAveraging()
    {
        int id = m730sim_module_add("model = N730\nserial = CONV\npacing = manual\n"
                                    "ch1 = dc(0.3) + noise(0.01)\nch17 = dc(0.1)\n"
                                    "ch2 = sine(100, 12)\nch3 = dc(0.7)\n");
        QVERIFY(id > 0);
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "CONV");
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}, {0, 0, 0, 16}, {0, 1, 0, 1}, {2, 2, 0, 1}, {1, 0, 0, 1}, {2, 0, 3, 1}},
                           100000, 10000), 0);
        QCOMPARE(startAdc(h), 0);
        QCOMPARE(m730sim_clock_advance(1.0), 0);
        auto v = volts(h, drain(h));
        QVERIFY(v.size() >= 6 * 9000);
        double plain = stddev(channel(v, 0, 6)), averaged = stddev(channel(v, 1, 6));
        QVERIFY2(std::fabs(plain / 0.01 - 1) < 0.1, qPrintable(QString::number(plain)));
        QVERIFY2(std::fabs(averaged / 0.0025 - 1) < 0.15, qPrintable(QString::number(averaged)));
        QVERIFY(std::fabs(mean(channel(v, 1, 6)) - 0.3) < 0.001);
        QVERIFY(std::fabs(mean(channel(v, 2, 6)) - 0.2) < 0.001); // differential against ch17
        auto zero = channel(v, 3, 6);
        QVERIFY(std::fabs(mean(zero)) < 0.001);
        auto clipped = channel(v, 4, 6);
        QCOMPARE(*std::max_element(clipped.begin(), clipped.end()), 10.0);
        QVERIFY(*std::min_element(clipped.begin(), clipped.end()) <= -10.0);
        // Range 3 (1 V) resolves 0.7 V to the code, within the converter noise.
        double lsb = 1.0 / 32767;
        auto fine = channel(v, 5, 6);
        QVERIFY(std::fabs(mean(fine) - 0.7) <= 0.5 * lsb);
        for (double x : fine)
            QVERIFY(std::fabs(x - 0.7) <= 3 * lsb);
        m730sim_state st;
        QCOMPARE(m730sim_get_state(id, &st), 0);
        QVERIFY(st.adc_clip_count > 0);
        M730_Free(h);
    }

    void squareAndRampSources()
    {
        QVERIFY(m730sim_module_add("model = P730\nserial = WAVE\npacing = manual\n"
                                   "ch1 = square(100, 1.5)\nch2 = ramp(10, 2.0)\n") > 0);
        t_m730_hnd h = openBy(P730_GetDevRecordsList, "WAVE");
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 1, 1}, {1, 0, 1, 1}}, 20000, 10000), 0);
        QCOMPARE(startAdc(h), 0);
        QCOMPARE(m730sim_clock_advance(1.0), 0);
        auto v = volts(h, drain(h));
        QVERIFY(v.size() >= 19990);
        auto sq = channel(v, 0, 2);
        int high = 0;
        for (double x : sq) {
            QVERIFY(std::fabs(std::fabs(x) - 1.5) < 0.002);
            high += x > 0;
        }
        QVERIFY(std::abs(high - int(sq.size()) / 2) <= 100);
        QVERIFY(std::fabs(crossingFreq(sq, 10000) - 100) < 0.5);
        auto ramp = channel(v, 1, 2);
        QVERIFY(*std::max_element(ramp.begin(), ramp.end()) > 1.99);
        QVERIFY(*std::min_element(ramp.begin(), ramp.end()) < -1.99);
        QVERIFY(std::fabs(mean(ramp)) < 0.01);
        M730_Free(h);
    }

    void misalignedWordsAreDetected()
    {
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, kDefaultN730);
        QVERIFY(h);
        QCOMPARE(m730sim_set_pacing(m730sim_module_find(kDefaultN730), M730SIM_PACING_MANUAL), 0);
        QCOMPARE(configure(h, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}}, 300000, 100000), 0);
        QCOMPARE(startAdc(h), 0);
        QCOMPARE(m730sim_clock_advance(0.01), 0);
        auto w = drain(h);
        QVERIFY(w.size() > 30);
        std::vector<double> v(w.size());
        unsigned cnt = unsigned(w.size() - 1);
        QCOMPARE(M730_ProcessAdcData(h, w.data() + 1, v.data(), &cnt, 1), int(M730_ERR_DATA_ALIGN));
        QCOMPARE(cnt, 0u);
        std::vector<uint32_t> bad(w.begin(), w.begin() + 9);
        bad[4] = (bad[4] & 0x00FFFFFF) | (M730_WORD_TAG_DAC1 << 24);
        cnt = 9;
        QCOMPARE(M730_ProcessAdcData(h, bad.data(), v.data(), &cnt, 1), int(M730_ERR_DATA_ALIGN));
        QCOMPARE(cnt, 4u);
        cnt = 0;
        QCOMPARE(M730_ProcessAdcData(h, w.data(), v.data(), &cnt, 1), 0);
        M730_Free(h);
    }

    // Long word runs on one and on three channels, with a word out of place
    // at the start, at the end of the first run of conversion, at the start
    // of the next one and far on: the count stops at that word and every
    // value before it is that word's code in volts.
    void misplacedWordIsFoundAnywhere_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("misplaced");
        for (int channels : {1, 3}) {
            for (int misplaced : {0, 4095, 4096, 9001, -1})
                QTest::addRow("%d ch, word %d", channels, misplaced) << channels << misplaced;
        }
    }
    void misplacedWordIsFoundAnywhere()
    {
        QFETCH(int, channels);
        QFETCH(int, misplaced);
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, kDefaultN730);
        QVERIFY(h);
        std::vector<Chan> chans;
        for (int c = 0; c < channels; ++c)
            chans.push_back({unsigned(c), 0, unsigned(c), 1}); // a range of its own
        QCOMPARE(m730sim_set_pacing(m730sim_module_find(kDefaultN730), M730SIM_PACING_MANUAL), 0);
        QCOMPARE(configure(h, chans, 300000, 300000.0 / channels), 0);
        // The conversion follows the channel table of the running stream.
        QCOMPARE(startAdc(h), 0);
        const unsigned n = 12000;
        std::vector<uint32_t> w(n);
        for (unsigned i = 0; i < n; ++i)
            w[i] = (M730_WORD_TAG_ADC << 24) | ((i % unsigned(channels)) << 16) | ((i * 37) & 0xFFFF);
        if (misplaced >= 0)
            w[size_t(misplaced)] ^= 1u << 16;
        // Volts per code of each channel, from a frame of words of code 1.
        std::vector<uint32_t> ones;
        for (int c = 0; c < channels; ++c)
            ones.push_back((M730_WORD_TAG_ADC << 24) | (unsigned(c) << 16) | 1);
        std::vector<double> lsb(ones.size());
        unsigned cnt = unsigned(ones.size());
        QCOMPARE(M730_ProcessAdcData(h, ones.data(), lsb.data(), &cnt, M730_PROC_FLAG_VOLT), 0);
        for (int c = 1; c < channels; ++c)
            QVERIFY(lsb[size_t(c)] > 0 && lsb[size_t(c)] < lsb[size_t(c - 1)]);
        std::vector<double> v(n);
        cnt = n;
        QCOMPARE(M730_ProcessAdcData(h, w.data(), v.data(), &cnt, M730_PROC_FLAG_VOLT),
                 misplaced >= 0 ? int(M730_ERR_DATA_ALIGN) : 0);
        QCOMPARE(cnt, misplaced >= 0 ? unsigned(misplaced) : n);
        for (unsigned i = 0; i < cnt; ++i)
            QCOMPARE(v[i], int16_t((i * 37) & 0xFFFF) * lsb[i % unsigned(channels)]);
        M730_Free(h);
    }

    // Words that the host does not drain in time overflow the buffer: the
    // stream stops, the buffered words stay readable, then Recv reports it once.
    void overflowIsReportedAfterTheBufferedWords()
    {
        int id = m730sim_module_add("model = N730\nserial = OVF\npacing = manual\nadc_fifo_words = 4096\n");
        QVERIFY(id > 0);
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "OVF");
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}, {1, 0, 0, 1}}, 200000, 100000), 0);
        QCOMPARE(startAdc(h), 0);
        QCOMPARE(m730sim_clock_advance(1.0), 0);
        QCOMPARE(M730_IsRunning(h), M730_ANSWER_NO);
        std::vector<uint32_t> buf(10000);
        QCOMPARE(M730_Recv(h, buf.data(), 3000, 0), 3000);
        QCOMPARE(M730_Recv(h, buf.data(), 10000, 0), 4096 - 3000);
        QCOMPARE(M730_Recv(h, buf.data(), 10000, 0), int(M730_ERR_ADC_OVERFLOW));
        QCOMPARE(M730_Recv(h, buf.data(), 10000, 0), int(M730_ERR_STREAM_NOT_RUNNING));
        // A new start clears it.
        QCOMPARE(M730_StreamsStart(h), 0);
        QCOMPARE(m730sim_clock_advance(0.001), 0);
        QCOMPARE(M730_Recv(h, buf.data(), 10000, 0), 200);

        QCOMPARE(m730sim_inject_adc_overflow(id), 0);
        QCOMPARE(M730_Recv(h, buf.data(), 10000, 0), int(M730_ERR_ADC_OVERFLOW));
        M730_Free(h);
    }

    void startConditions()
    {
        struct Case { const char *keys; int sync; int start; double first; };
        const Case cases[] = {
            {"start_delay_ms = 500\n", 0, M730_SYNC_DI_SYN1_RISE, 0.5},
            {"ext_start = 0\n", 0, M730_SYNC_DI_SYN2_FALL, -1},
            {"ext_clock = 0\n", M730_SYNC_EXTERNAL_MASTER, 0, -1},
            {"", M730_SYNC_EXTERNAL_MASTER, 0, 0},
        };
        for (const Case &c : cases) {
            QCOMPARE(m730sim_reset(nullptr), 0);
            std::string sec = std::string("model = N730\nserial = EXT\npacing = manual\n") + c.keys;
            QVERIFY(m730sim_module_add(sec.c_str()) > 0);
            t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, "EXT");
            QVERIFY(h);
            QCOMPARE(configure(h, {{0, 0, 0, 1}}, 100000, 100000), 0);
            QCOMPARE(M730_SetSyncMode(h, c.sync), 0);
            QCOMPARE(M730_SetSyncStartMode(h, c.start), 0);
            QCOMPARE(M730_SetExtRefFreqValue(h, 1e6), 0);
            double a = 100000, f = 100000;
            QCOMPARE(M730_SetAdcFreq(h, &a, &f), 0);
            QCOMPARE(M730_Configure(h, 0), 0);
            QCOMPARE(startAdc(h), 0);
            QCOMPARE(m730sim_clock_advance(0.4), 0);
            size_t early = drain(h).size();
            QCOMPARE(m730sim_clock_advance(0.6), 0);
            size_t late = drain(h).size();
            if (c.first < 0) {
                QCOMPARE(early + late, size_t(0));
            } else if (c.first > 0) {
                QCOMPARE(early, size_t(0));
                QVERIFY(std::fabs(double(late) - 50000) <= 2);
            } else {
                QVERIFY(std::fabs(double(early + late) - 100000) <= 2);
            }
            QCOMPARE(M730_IsRunning(h), 0);
            M730_Free(h);
        }
    }

    // The R36 level and edge starts wait for their channel to meet the level.
    void r36LevelStart()
    {
        struct Case { int mode; double level; bool starts; };
        const Case cases[] = {{R36_SYNC_ADC_EDGE_RISE, 0.5, true}, {R36_SYNC_ADC_EDGE_FALL, -0.25, true},
                              {R36_SYNC_ADC_ABOVE_LEVEL, 2.0, false}, {R36_SYNC_ADC_BELOW_LEVEL, 2.0, true}};
        for (const Case &c : cases) {
            QCOMPARE(m730sim_reset("[r]\nmodel = R36\nserial = LVL\npacing = manual\nch1 = sine(10, 1.0)\n"), 0);
            t_m730_hnd h = openBy(R36_UsbGetDevRecordsList, "LVL");
            QVERIFY(h);
            QCOMPARE(configure(h, {{0, 0, 0, 1}}, 100000, 100000, 1e6, R36_REF_FREQ_48000KHZ), 0);
            QCOMPARE(M730_SetSyncStartMode(h, c.mode), 0);
            QCOMPARE(M730_SetAdcSyncStartValue(h, 0, 0, 0, c.level), 0);
            QCOMPARE(M730_Configure(h, 0), 0);
            QCOMPARE(startAdc(h), 0);
            QCOMPARE(m730sim_clock_advance(0.3), 0);
            auto v = volts(h, drain(h));
            if (!c.starts) {
                QVERIFY(v.empty());
            } else {
                QVERIFY(v.size() > 10000);
                if (c.mode == R36_SYNC_ADC_EDGE_RISE)
                    QVERIFY2(std::fabs(v[0] - c.level) < 0.01 && v[10] > v[0], qPrintable(QString::number(v[0])));
                if (c.mode == R36_SYNC_ADC_EDGE_FALL)
                    QVERIFY2(std::fabs(v[0] - c.level) < 0.01 && v[10] < v[0], qPrintable(QString::number(v[0])));
                if (c.mode == R36_SYNC_ADC_BELOW_LEVEL)
                    QVERIFY(v.size() >= 29990);
            }
            M730_Free(h);
        }
    }

    // A module unplugged one second into a run: the next Recv fails.
    void recvFaultAfterOneSecond()
    {
        int id = m730sim_module_find(kDefaultN730);
        QCOMPARE(m730sim_set_pacing(id, M730SIM_PACING_MANUAL), 0);
        t_m730_hnd h = openBy(N730_UsbGetDevRecordsList, kDefaultN730);
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}}, 100000, 100000), 0);
        QCOMPARE(startAdc(h), 0);
        m730sim_fault rule;
        m730sim_fault_init(&rule, "M730_Recv", M730_ERR_DEVICE_DISCONNECTED);
        rule.module_id = id;
        rule.after_ms = 1000;
        int rid = m730sim_fault_add(&rule);
        QVERIFY(rid > 0);
        std::vector<uint32_t> buf(200000);
        QCOMPARE(m730sim_clock_advance(0.5), 0);
        QCOMPARE(M730_Recv(h, buf.data(), 200000, 0), 50000);
        QCOMPARE(m730sim_clock_advance(0.5), 0);
        QCOMPARE(M730_Recv(h, buf.data(), 200000, 0), int(M730_ERR_DEVICE_DISCONNECTED));
        QCOMPARE(M730_Recv(h, buf.data(), 200000, 0), int(M730_ERR_DEVICE_DISCONNECTED));
        QCOMPARE(m730sim_fault_fired(rid), 2);

        // A partial transfer instead of an error.
        QCOMPARE(m730sim_fault_clear(), 0);
        m730sim_fault_init(&rule, "M730_Recv", 0);
        rule.max_words = 7;
        rule.count = 1;
        QVERIFY(m730sim_fault_add(&rule) > 0);
        QCOMPARE(M730_Recv(h, buf.data(), 200000, 0), 7);
        M730_Free(h);
    }

    // A call held by a rule's delay returns at once when the rule is
    // released, with the rule's result; the next call is held again.
    void heldRecvReleased()
    {
        t_m730_hnd h = openBy(R36_UsbGetDevRecordsList);
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}}, 1000, 1000, 1e6, R36_REF_FREQ_48000KHZ), 0);
        QCOMPARE(startAdc(h), 0);
        m730sim_fault rule;
        m730sim_fault_init(&rule, "M730_Recv", M730_ERR_DEVICE_DISCONNECTED);
        rule.delay_ms = 3600 * 1000;
        const int rid = m730sim_fault_add(&rule);
        QVERIFY(rid > 0);
        for (int round = 1; round <= 2; ++round) {
            std::atomic<int> result{1};
            simtest::Threads call;
            // Declared after the thread: a failed check lets the held call
            // go before the thread is joined.
            struct Release {
                int rid;
                ~Release() { m730sim_fault_release(rid); }
            } release{rid};
            call.start([&] {
                std::vector<uint32_t> buf(16);
                result = M730_Recv(h, buf.data(), 16, 0);
            });
            QTRY_COMPARE_WITH_TIMEOUT(m730sim_fault_fired(rid), round, 60000);
            QCOMPARE(result.load(), 1);
            QCOMPARE(m730sim_fault_release(rid), 0);
            call.stopAndJoin();
            QCOMPARE(result.load(), int(M730_ERR_DEVICE_DISCONNECTED));
        }
        QCOMPARE(m730sim_fault_release(rid + 100), int(M730_ERR_INVALID_PARAMETER));
        QCOMPARE(m730sim_fault_clear(), 0);
        M730_Free(h);
    }

    // Recv waits for its words up to its time-out on the real clock.
    void recvTimeout()
    {
        t_m730_hnd h = openBy(R36_UsbGetDevRecordsList);
        QVERIFY(h);
        QCOMPARE(configure(h, {{0, 0, 0, 1}}, 1000, 1000, 1e6, R36_REF_FREQ_48000KHZ), 0);
        QCOMPARE(startAdc(h), 0);
        std::vector<uint32_t> buf(100000);
        QElapsedTimer t;
        t.start();
        int n = M730_Recv(h, buf.data(), 100000, 200);
        QVERIFY(n >= 0 && n < 100000);
        QVERIFY(t.elapsed() >= 190);
        M730_Free(h);
    }
};

QTEST_GUILESS_MAIN(TstM730ApiAcquisition)
#include "tst_m730api_acquisition.moc"
