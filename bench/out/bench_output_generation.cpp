// Output generation during a run, measured on the simulated default bench:
// the real main window acquires from every module in real pacing while each
// module generates in stream mode at 1 MHz on DAC1, DAC2 and all sixteen
// digital output lines. Prints, per module, the output points driven against
// the time that passed, the output buffer underflows the module counted and
// the ones the application reported, and the CPU of its generation thread.
//
//   bench_output_generation [--seconds S] [--channels N]
//
// S defaults to 60, N (ADC channels per module, each module at its highest
// ADC rate) to 32. The goal: no underflow.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "AppIdentity.h"
#include "E2eRig.h"
#include "Environment.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "devs/m730/m730Config.h"
#include "ifaces/out/DacSignals/DacSignalRamp.h"
#include "ifaces/out/DacSignals/DacSignalSin.h"
#include "ifaces/out/DigSignals/DigSignalPulse.h"
#include "out/OutSigGenaration.h"

#include "m730sim.h"

namespace {

const double outFreq = 1e6;

bool configureOutput(const QSharedPointer<KvMeas::Device> &dev, int module)
{
    std::unique_ptr<KvMeas::DeviceConfig> cfg(dev->currentConfig()->clone());
    auto *m730 = dynamic_cast<KvMeas::m730Config *>(cfg.get());
    if (!m730)
        return false;
    m730->setOutSyncGenFreq(outFreq);
    m730->outSyncSetRamMode(KvMeas::DevOutSyncConfig::OutSyncRamModeStream);
    m730->outSyncDacSetSignal(
        0, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalSin(1.0, 0, 1234.5 + 100 * module, 0, false)));
    m730->outSyncDacSetSignal(1, QSharedPointer<KvMeas::DacSignal>(new KvMeas::DacSignalRamp(-2, 2, 100 + 10 * module)));
    for (int ch = 0; ch < 2; ++ch)
        m730->outSyncDacChEnable(ch, true);
    for (int line = 0; line < 16; ++line) {
        m730->outSyncDigSetSignal(
            line, QSharedPointer<KvMeas::DigSignal>(new KvMeas::DigSignalPulse(1000.0 * (line + 1), 0.25)));
        m730->outSyncDigChEnable(line, true);
    }
    return dev->configure(cfg.get()).isSuccess() && m730->outSyncGenFreq() == outFreq;
}

QString loadAvg()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString("?");
}

struct ThreadCpu {
    int tid;
    double seconds;
};

// The generation threads are the only ones named after the stream thread
// class (the kernel keeps the first 15 characters), in the order they were
// started, which is the order of the devices.
std::vector<ThreadCpu> generationThreads()
{
    std::vector<ThreadCpu> ret;
    const long ticks = sysconf(_SC_CLK_TCK);
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("KvMeas::DevOut"))
            continue;
        QFile stat("/proc/self/task/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the command name in parentheses; utime and stime are
        // the 14th and 15th of the whole line.
        const QList<QByteArray> f = stat.readAll().split(')').last().trimmed().split(' ');
        if (f.size() > 12)
            ret.push_back({tid.toInt(), (f.at(11).toDouble() + f.at(12).toDouble()) / ticks});
    }
    std::sort(ret.begin(), ret.end(), [](const ThreadCpu &a, const ThreadCpu &b) { return a.tid < b.tid; });
    return ret;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir stateDir;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("M730SIM_STATE", stateDir.filePath("m730sim.state").toLocal8Bit());
    QApplication app(argc, argv);
    double seconds = 60;
    int channels = 32;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--seconds" && i + 1 < args.size())
            seconds = args[++i].toDouble();
        else if (args[i] == "--channels" && i + 1 < args.size())
            channels = qBound(1, args[++i].toInt(), 32);
        else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--channels N]\n", argv[0]);
            return 2;
        }
    }

    KvMeasStudio::AppIdentity::apply();
    KvTest::SettingsSandbox sandbox;
    KvTest::ModalAnswerer answerer;
    if (!E2eRig::loadBench()) {
        std::fprintf(stderr, "default bench not loaded\n");
        return 2;
    }
    E2eRig::App win;
    const QList<QSharedPointer<KvMeas::Device> > devs = win.ticked();
    QVector<int> chans;
    for (int i = 0; i < channels; ++i)
        chans.append(i);
    for (int m = 0; m < devs.size(); ++m) {
        if (!E2eRig::App::setChannels(devs[m], chans) || !configureOutput(devs[m], m)) {
            std::fprintf(stderr, "cannot configure %s\n", qPrintable(devs[m]->devStr()));
            return 2;
        }
    }

    KvMeasStudio::OutSigGenaration *gen = KvMeasStudio::Environment::instance()->outGenerator();
    QMap<QString, int> reported;
    QObject::connect(gen, &KvMeasStudio::OutSigGenaration::deviceGenUnderflow,
                     [&](QSharedPointer<KvMeas::Device> dev) { ++reported[dev->serial()]; });

    std::printf("%d modules, %d ADC channels each, output at %.0f Hz on DAC1, DAC2 and 16 digital lines, %.0f s\n",
                int(devs.size()), channels, outFreq, seconds);
    std::printf("load average before: %s\n", qPrintable(loadAvg()));
    std::fflush(stdout);

    auto moduleStates = [&]() {
        QVector<m730sim_state> states;
        for (const auto &dev : devs) {
            m730sim_state st;
            m730sim_get_state(E2eRig::moduleId(dev->serial()), &st);
            states.append(st);
        }
        return states;
    };
    win.start();
    // Rates and CPU are counted after a second, once every generation thread
    // runs; underflows over the whole run.
    QTest::qWait(1000);
    QElapsedTimer clock;
    clock.start();
    const std::vector<ThreadCpu> cpu0 = generationThreads();
    const QVector<m730sim_state> states0 = moduleStates();
    while (clock.elapsed() < seconds * 1000 && win.running())
        QTest::qWait(100);
    const std::vector<ThreadCpu> cpu = generationThreads();
    const QVector<m730sim_state> states = moduleStates();
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const bool wasRunning = win.running();
    win.stop();

    std::printf("load average after:  %s\n", qPrintable(loadAvg()));
    std::printf("%-10s %14s %10s %12s %12s %14s\n", "module", "out points/s", "of 1 MHz", "underflows", "reported",
                "thread CPU %");
    quint64 underflows = 0;
    for (int m = 0; m < devs.size(); ++m) {
        const m730sim_state &st = states[m];
        const QString serial = devs[m]->serial();
        const double rate = (st.out_points - states0[m].out_points) / elapsed;
        const bool sameThread = m < int(cpu.size()) && m < int(cpu0.size()) && cpu[m].tid == cpu0[m].tid;
        const QString thread =
            sameThread ? QString::number(100 * (cpu[m].seconds - cpu0[m].seconds) / elapsed, 'f', 1) : "-";
        std::printf("%-10s %14.0f %9.1f%% %12llu %12d %14s\n", qPrintable(serial), rate, 100 * rate / outFreq,
                    (unsigned long long)st.underflow_count, reported.value(serial), qPrintable(thread));
        underflows += st.underflow_count + quint64(reported.value(serial));
    }
    for (const KvTest::ModalSeen &seen : answerer.seen())
        std::printf("box: %s: %s\n", qPrintable(seen.title), qPrintable(seen.text));
    const bool met = wasRunning && underflows == 0 && answerer.count() == 0 && int(cpu.size()) == devs.size();
    std::printf("goal (no underflow, no error, one generation thread per module): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
