// Acquisition and stream generation on one module at once, for a while:
// the receiver thread reads while the output stream thread sends on the same
// module API handle, and the two sides start and stop the shared module
// stream from different threads. Meant to run under ThreadSanitizer
// (scripts/soak.sh); M730_SOAK_SECONDS sets the length (default 20, at most 50).
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "SimBench.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DevOutSyncStatusTracker.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "m730Config.h"
#include "modules/N730/N730.h"

using namespace KvMeas;
using namespace M730DevTest;

namespace {

const char *bench = R"(
[N1]
model = N730
variant = DspEthDac
serial = N1
ch1 = sine(1000, 2.0) + noise(0.001)
ch2 = dc(1.25)
ch3 = sine(50, 4.0)
loop_dac1 = 4
loop_dac2 = 5
loop_dout = 1
)";

const unsigned chCount = 5;

// Reads as the application's receiver thread does, and stops the ADC when asked to end.
// A standard thread, joined, so that the thread checker sees the hand-over of its results.
class Receiver {
public:
    explicit Receiver(m730 *dev) : m_dev(dev) {}
    ~Receiver() { join(); }
    void start() { m_thread = std::thread([this] { run(); }); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<unsigned long long> values{0};
    std::atomic<int> badFrames{0};
    Error err;
    Error stopErr;

private:
    void run()
    {
        std::vector<double> data(2000 * chCount);
        while (!stop.load() && err.isSuccess()) {
            unsigned n = 0;
            err = m_dev->adcGetData(data.data(), static_cast<unsigned>(data.size()), 0, 100, &n);
            if (n % chCount != 0 || (n > 0 && qAbs(data[1] - 1.25) > 1e-2))
                badFrames.fetch_add(1);
            values.fetch_add(n);
        }
        stopErr = m_dev->adcStop();
    }

    m730 *m_dev;
    std::thread m_thread;
};

int soakSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("M730_SOAK_SECONDS", &ok);
    return ok && s > 0 ? qMin(s, 50) : 20;
}

} // namespace

class Tst_m730Soak : public QObject {
    Q_OBJECT

private slots:
    void receiveAndStreamAtOnce();
};

void Tst_m730Soak::receiveAndStreamAtOnce()
{
    QVERIFY(resetBench(bench));
    t_m730_devrec rec;
    QVERIFY(findRecord("N730_UsbGetDevRecordsList", "N1", &rec));
    N730 dev(&rec);
    M730_FreeDevRecordList(&rec, 1);
    QVERIFY(dev.open().isSuccess());

    std::unique_ptr<m730Config> cfg(static_cast<m730Config *>(dev.currentConfig()->clone()));
    for (unsigned ch = 0; ch < chCount; ++ch)
        cfg->adcSetChEnabled(static_cast<int>(ch), true);
    cfg->adcSetFreq(250000);
    cfg->outSyncSetRamMode(DevOutSyncConfig::OutSyncRamModeStream);
    cfg->setOutSyncGenFreq(50000);
    for (int ch = 0; ch < 2; ++ch) {
        cfg->outSyncDacChEnable(ch, true);
        cfg->outSyncDacSetSignal(ch, QSharedPointer<DacSignal>(new DacSignalSin(1.0 + ch, 0.0, 321.0, 0.0, false)));
    }
    cfg->outSyncDigChEnable(0, true);
    cfg->outSyncDigSetSignal(0, QSharedPointer<DigSignal>(new DigSignalPulse(25.0, 0.5)));
    QVERIFY(dev.configure(cfg.get()).isSuccess());

    int genErrors = 0;
    connect(dev.outSyncStatusTracker(), &DevOutSyncStatusTracker::errorOccured, this,
            [&genErrors](KvMeas::Error) { ++genErrors; });

    QElapsedTimer total;
    total.start();
    const qint64 limitMs = soakSeconds() * 1000LL;
    int round = 0;
    unsigned long long received = 0;
    while (total.elapsed() < limitMs) {
        // Alternate which side starts the shared stream and which stops it last.
        const bool adcFirst = (round % 2) == 0;
        QVERIFY(dev.outSyncGenPrepare().isSuccess());
        Receiver rx(&dev);
        if (adcFirst) {
            QVERIFY(dev.adcStart().isSuccess());
            rx.start();
            QVERIFY(dev.outSyncGenStart().isSuccess());
        } else {
            QVERIFY(dev.outSyncGenStart().isSuccess());
            QVERIFY(dev.adcStart().isSuccess());
            rx.start();
        }

        QElapsedTimer roundTime;
        roundTime.start();
        while (roundTime.elapsed() < 3000 && total.elapsed() < limitMs) {
            unsigned din = 0;
            QVERIFY(dev.inAsyncDig(&din).isSuccess());
            QVERIFY(dev.adcIsRunning());
            QTest::qWait(50);
        }

        // The receiver stops the ADC in its own thread while generation stops here.
        rx.stop = true;
        if (round % 3 == 0)
            QTest::qWait(150);
        QVERIFY(dev.outSyncGenStopRequest(DevOutSync::defaultStopTout).isSuccess());
        const Error genStop = dev.outSyncGenStop();
        rx.join();
        QVERIFY2(genStop.isSuccess(), qPrintable(genStop.msg()));
        QVERIFY2(rx.err.isSuccess(), qPrintable(rx.err.msg()));
        QVERIFY2(rx.stopErr.isSuccess(), qPrintable(rx.stopErr.msg()));
        QCOMPARE(rx.badFrames.load(), 0);
        QVERIFY(rx.values.load() > 0);
        received += rx.values.load();

        m730sim_state st;
        QCOMPARE(m730sim_get_state(m730sim_module_find("N1"), &st), 0);
        QCOMPARE(st.running, 0);
        QCOMPARE(st.enabled_streams, 0u);
        QCOMPARE(st.out_data_errors, 0ull);
        ++round;
    }
    QCoreApplication::processEvents();
    QCOMPARE(genErrors, 0);
    QVERIFY(round >= 1);
    qInfo("%d rounds, %llu values received", round, received);
    QVERIFY(dev.close().isSuccess());
}

QTEST_MAIN(Tst_m730Soak)
#include "tst_m730Soak.moc"
