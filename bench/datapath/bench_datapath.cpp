// The data path measured end to end: the real main window (acquisition
// launcher, receiver threads, block receiver and its processing thread, the
// analysis and graph plug-ins, offscreen plots) fed by simulated modules.
//
//   bench_datapath [--seconds S] [--goal-seconds G] [--quick] [--only TEXT]
//                  [--window WxH]
//
// runs every configuration in a child process of its own (so that memory
// and threads do not carry over) and prints one line per configuration and
// the goals at the end. `--one CONFIG` runs a single configuration.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "AppIdentity.h"
#include "DataPathProbe.h"
#include "E2eRig.h"
#include "Environment.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "SettingsSandbox.h"
#include "devs/Device.h"
#include "devs/DeviceConfig.h"
#include "ifaces/in/DevAdc.h"
#include "ifaces/in/DevAdcConfig.h"
#include "BlockCost.h"
#include "in/ChannelInfo.h"
#include "plot/KvMeasStudioPlot.h"
#include "proc/AdcBlockReceivePlugin.h"
#include "proc/AdcBlockReceiver.h"

#include "m730sim.h"

namespace {

// One run's settings; text() and parse() carry them through the child's command line.
struct Config {
    QString pacing = "real"; // real or free
    int modules = 3;         // N730, then R36, then P730
    int channels = 1;        // per module
    QString blocks = "25/1000"; // block/interval ms, or "prime": ~100 ms
                                // blocks of prime length back to back
    double seconds = 3;
    int width = 1920; // the main window, as a user has it on a full screen
    int height = 1080;

    QString text() const
    {
        // Comma-separated key=value pairs; the child echoes this text with commas turned into
        // spaces, so each setting becomes a RESULT field that the goal lookup matches on.
        return QString("pacing=%1,modules=%2,channels=%3,blocks=%4,seconds=%5,window=%6x%7")
            .arg(pacing)
            .arg(modules)
            .arg(channels)
            .arg(blocks)
            .arg(seconds)
            .arg(width)
            .arg(height);
    }
    static Config parse(const QString &text)
    {
        Config c;
        for (const QString &item : text.split(',')) {
            // The value is everything after the first '='; unknown keys are ignored and missing
            // ones keep the defaults above.
            const QString k = item.section('=', 0, 0), v = item.section('=', 1);
            if (k == "pacing") c.pacing = v;
            else if (k == "modules") c.modules = v.toInt();
            else if (k == "channels") c.channels = v.toInt();
            else if (k == "blocks") c.blocks = v;
            else if (k == "seconds") c.seconds = v.toDouble();
            else if (k == "window") {
                // "1280x720" gives 1280 and 720.
                c.width = v.section('x', 0, 0).toInt();
                c.height = v.section('x', 1, 1).toInt();
            }
        }
        return c;
    }
};

// Module m of a run takes section m, so runs of one or two modules use the first sections only.
const char *const moduleSections[] = {
    "[N730]\nmodel = N730\nvariant = Usb\nserial = N7300117\nlocation = usb 1-1.2\n",
    "[R36]\nmodel = R36\nvariant = Usb\nserial = R3600042\nlocation = usb 1-1.3\n",
    "[P730]\nmodel = P730\nvariant = DspGalDac\nserial = P7300009\nlocation = pci 0000:03:00.0\n",
};

// The bench description for the simulated modules of one configuration.
QByteArray benchText(const Config &c)
{
    QByteArray text;
    for (int m = 0; m < c.modules; ++m) {
        // Every module gets 32 channel lines whatever the configured count; channel 1 of module 0
        // reads sine(137, 0.6) + sine(274, 0.01) + noise(0.001), and each further module shifts
        // the tones by 300.
        text += moduleSections[m];
        text += "pacing = " + c.pacing.toLatin1() + "\n";
        // A distinct tone with harmonics and noise on every channel, so the
        // analysis works on realistic spectra.
        for (int ch = 1; ch <= 32; ++ch)
            text += QString("ch%1 = sine(%2, %3) + sine(%4, 0.01) + noise(0.001)\n")
                        .arg(ch)
                        .arg(100.0 * (ch + 3 * m) + 37)
                        .arg(0.5 + 0.1 * ch)
                        .arg(200.0 * (ch + 3 * m) + 74)
                        .toLatin1();
        text += "\n";
    }
    return text;
}

// Trial division up to the square root; 0 and 1 are not prime.
bool isPrime(quint64 n)
{
    if (n < 2)
        return false;
    for (quint64 d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// VmHWM is the peak resident size in kB; dividing by 1024 gives MB, so "VmHWM: 204800 kB" gives
// 200. Returns 0 if the file cannot be read.
double peakRssMb()
{
    QFile f("/proc/self/status");
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Same as peakRssMb but the current resident size, for the memory abort.
double currentRssMb()
{
    QFile f("/proc/self/status");
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// User plus system CPU seconds of every thread in the process.
double processCpu()
{
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec * 1e-6;
}

// Runs the GUI thread's event loop; the abort check runs every 100 ms.
void runFor(double seconds, const std::function<bool()> &abort)
{
    // The check runs every 100 ms, so a run can last up to about 100 ms longer than asked and an
    // abort is noticed within the same period.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&]() {
        if (clock.elapsed() >= seconds * 1000 || abort())
            loop.quit();
    });
    check.start(100);
    loop.exec();
}

// One configuration; prints a "RESULT key=value ..." line.
int runOne(int argc, char **argv, const Config &cfg)
{
    // Fresh state directory per child, removed when runOne returns, so no simulator state carries
    // over between configurations.
    QTemporaryDir stateDir;
    // Offscreen unless a platform is named (to watch it on a display).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the QApplication is made, like the platform choice above.
    qputenv("M730SIM_STATE", stateDir.filePath("m730sim.state").toLocal8Bit());
    QApplication app(argc, argv);
    KvMeasStudio::AppIdentity::apply();
    KvTest::SettingsSandbox sandbox;
    KvTest::ModalAnswerer answerer;

    // Exit code 2 without a RESULT line makes runAll print the configuration as failed.
    if (!E2eRig::loadBench(benchText(cfg))) {
        fprintf(stderr, "bench rejected\n");
        return 2;
    }
    E2eRig::App win;
    win.window()->resize(cfg.width, cfg.height);
    QCoreApplication::processEvents();
    // Every module of the bench must be ticked in the window, or the rates would be measured on
    // fewer modules than configured.
    const QList<QSharedPointer<KvMeas::Device> > devs = win.ticked();
    if (devs.size() != cfg.modules) {
        fprintf(stderr, "%d modules ticked, %d expected\n", int(devs.size()), cfg.modules);
        return 2;
    }
    QVector<int> chans;
    for (int i = 0; i < cfg.channels; ++i)
        chans.append(i);
    // Nominal rate: channel frequency times configured channels, summed over the modules.
    double producedRate = 0; // samples/s over all modules
    double slowestChFreq = 1e300;
    for (const auto &dev : devs) {
        if (!E2eRig::App::setChannels(dev, chans)) {
            fprintf(stderr, "cannot configure %s\n", qPrintable(dev->devStr()));
            return 2;
        }
        const KvMeas::DevAdcConfig *adc = dev->devAdc()->adcConfig();
        producedRate += adc->adcChFreq() * cfg.channels;
        slowestChFreq = qMin(slowestChFreq, adc->adcChFreq());
        // Precomputed words, so that the stand-in's own signal generation
        // does not weigh on the receiver threads.
        const int id = E2eRig::moduleId(dev->serial());
        // Replay length of a quarter of the channel frequency, at least 4096.
        m730sim_adc_replay(id, unsigned(qMax(4096.0, adc->adcChFreq() / 4)));
    }
    double blockMs = 25, intervalMs = 1000;
    quint64 primeLen = 0;
    // With a slowest channel frequency of 100000, the search starts at 10000 and stops at 10007,
    // giving 100.07 ms blocks with no gap between them.
    if (cfg.blocks == "prime") {
        // About 100 ms on the slowest channel, a prime number of samples
        // there (twice that prime on the modules twice as fast).
        primeLen = quint64(slowestChFreq / 10);
        while (!isPrime(primeLen))
            ++primeLen;
        blockMs = intervalMs = primeLen * 1000.0 / slowestChFreq;
    } else {
        // "25/1000" means a 25 ms block every 1000 ms.
        blockMs = cfg.blocks.section('/', 0, 0).toDouble();
        intervalMs = cfg.blocks.section('/', 1, 1).toDouble();
    }
    E2eRig::App::setBlockTime(blockMs, intervalMs);

    // The FFT ceiling on the block lengths of this run, and for prime blocks
    // the cost of the whole analysis against a neighbouring smooth length,
    // measured in this process before the run.
    std::vector<int> lengths;
    for (const auto &dev : devs) {
        const double dt = 1.0 / dev->devAdc()->adcConfig()->adcChFreq();
        // One block length per module; modules sharing a length are weighted by count in
        // fftCeiling.
        lengths.push_back(int(KvMeasStudio::AdcBlockReceiver::blockPoints(blockMs, dt)));
    }
    const double ceiling = BlockCost::fftCeiling(lengths);
    double primeRatio = 0;
    int smoothLen = 0;
    if (primeLen > 0) {
        const QSharedPointer<KvMeasStudio::ChannelInfo> ch(
            new KvMeasStudio::ChannelInfo(0, devs.first(), 0, QStringLiteral("bench"), Qt::blue));
        const double dt = 1.0 / slowestChFreq;
        smoothLen = BlockCost::smoothNeighbour(int(primeLen));
        // Above 1 means the prime length costs more per block than its smooth neighbour; the goal
        // line wants at most 3.
        primeRatio = BlockCost::analysisCost(int(primeLen), ch, dt) / BlockCost::analysisCost(smoothLen, ch, dt);
    }
    // Plot size as laid out in the window, reported with each result.
    const QSize plotSize = win.timePlot()->size();

    // Added after every other plug-in, so that it sees each block last; the window owns it.
    DataPathProbe *probe = new DataPathProbe(win.window());
    KvMeasStudio::Environment::instance()->addPlugin(probe);

    // Taken after the ceiling and analysis-cost measurements, so their CPU time stays out of the
    // core count.
    const double cpu0 = processCpu();
    // The GUI thread has built the window and measured the ceiling before.
    const double gui0 = probe->guiCpu();
    const double t0 = DataPathProbe::now();
    win.start();
    // Latencies are kept from half a second after start.
    probe->setLatencyFrom(DataPathProbe::now() + 0.5);
    bool memAbort = false;
    runFor(cfg.seconds, [&]() {
        // Aborts when resident memory passes 6000 MB, or earlier when the window has stopped
        // running.
        memAbort = currentRssMb() > 6000;
        return memAbort || !win.running();
    });
    const double t1 = DataPathProbe::now();
    // Blocks shown after this point waited for Stop and are not counted.
    probe->setLatencyUntil(t1);
    // Read before Stop for the production rate over the run; allReceived below also counts what
    // arrived during Stop.
    const quint64 received = probe->samplesReceived();
    const std::vector<double> rxCpu = probe->receiverCpu();
    const double procCpu = probe->processingCpu();
    const double guiCpu = probe->guiCpu() - gui0;
    const double firstRx = probe->firstReceiveTime();

    QVector<int> ids;
    for (const auto &dev : devs)
        ids.append(E2eRig::moduleId(dev->serial()));
    // Stop duration in ms goes into the result as stop.
    const double s0 = DataPathProbe::now();
    win.stop();
    const double s1 = DataPathProbe::now();
    const double cpu1 = processCpu();
    // Let the last blocks reach the GUI thread.
    runFor(0.2, []() { return false; });

    quint64 fifoLeft = 0, produced = 0;
    int overflows = 0;
    // Simulator totals over all modules: words produced, words still waiting in the FIFOs,
    // overflows.
    for (int id : ids) {
        m730sim_state st;
        m730sim_get_state(id, &st);
        produced += st.adc_words_produced;
        fifoLeft += st.adc_fifo_words;
        overflows += st.adc_overflow;
    }
    // An overflow stops the module with an acquisition error.
    for (const KvTest::ModalSeen &seen : answerer.seen())
        overflows += seen.text.contains(QLatin1String("overflow"));
    // Stderr is forwarded to the parent, so every box text shows in the run's log.
    for (const KvTest::ModalSeen &seen : answerer.seen())
        fprintf(stderr, "box: %s: %s\n", qPrintable(seen.title), qPrintable(seen.text));
    const quint64 allReceived = probe->samplesReceived();
    const quint64 dropped = E2eRig::App::blockPlugin()->droppedBlocks();
    // Samples neither received nor still in a FIFO: produced 1000, received 900, left 80 gives 20
    // lost.
    const qint64 lost = qint64(produced) - qint64(allReceived) - qint64(fifoLeft);

    std::vector<double> lat = probe->latencies();
    std::sort(lat.begin(), lat.end());
    // Index floor(p * (n - 1)) of the sorted latencies: with 101 values p 0.99 picks index 99 and
    // p 0.5 index 50.
    auto pct = [&](double p) { return lat.empty() ? 0.0 : lat[size_t(p * (lat.size() - 1))]; };

    // Timed from the first received chunk, or from start if nothing arrived.
    const double wall = t1 - (firstRx > 0 ? firstRx : t0);
    const double wallAll = s1 - (firstRx > 0 ? firstRx : t0);
    // Process CPU over start to end of Stop, in cores: 3 CPU seconds over 1.5 s give 2.00.
    const double cores = (cpu1 - cpu0) / (s1 - t0);
    QString rx;
    double rxSum = 0;
    for (double c : rxCpu) {
        // Each receiver thread's CPU as a percentage of the run, joined with '/', e.g. "45/38/40".
        rx += QString("%1%2").arg(rx.isEmpty() ? "" : "/").arg(100 * c / (t1 - t0), 0, 'f', 0);
        rxSum += c;
    }
    // All received samples, including those during Stop, over the time to the end of Stop.
    const double processedRate = allReceived / wallAll;
    // Samples of the blocks the analysis plug-ins worked on.
    const double analysedRate = probe->samplesProcessed() / wallAll;
    // The config text with commas turned into spaces, so that every setting becomes its own
    // key=value field of the line.
    printf("RESULT %s nominal=%.0f produced=%.0f processed=%.0f analysed=%.0f shown=%.0f per_core=%.0f "
           "analysed_per_core=%.0f cores=%.2f "
           "lost=%lld dropped=%llu overflows=%d boxes=%d proc_queue=%d gui_queue=%d lat_p50=%.1f lat_p99=%.1f lat_max=%.1f "
           "cpu_rx=%s cpu_proc=%.0f cpu_gui=%.0f gui_busy=%.2f rss=%.0f stop=%.0f blocklen=%llu aborted=%d "
           "stall=%.1f ceiling=%.0f prime_ratio=%.2f smooth_len=%d plot=%dx%d\n",
           qPrintable(cfg.text().replace(QLatin1Char(','), QLatin1Char(' '))), producedRate, received / wall, processedRate,
           analysedRate, probe->samplesShown() / wallAll, processedRate / qMax(cores, 1e-9),
           analysedRate / qMax(cores, 1e-9), cores, (long long)lost, (unsigned long long)dropped, overflows,
           answerer.count(), probe->peakProcQueue(), probe->peakGuiQueue(), 1000 * pct(0.5), 1000 * pct(0.99),
           1000 * (lat.empty() ? 0 : lat.back()), qPrintable(rx), 100 * procCpu / (t1 - t0),
           100 * guiCpu / (t1 - t0), guiCpu / (t1 - t0), peakRssMb(), 1000 * (s1 - s0),
           (unsigned long long)primeLen, memAbort ? 1 : 0, 1000 * probe->longestGuiStall(), ceiling, primeRatio,
           smoothLen, plotSize.width(), plotSize.height());
    fflush(stdout);
    Q_UNUSED(rxSum)
    return 0;
}

// Splits on spaces; items without '=' such as "RESULT" are skipped and the value is everything
// after the first '='.
QMap<QString, QString> parseResult(const QString &line)
{
    QMap<QString, QString> r;
    for (const QString &item : line.split(' ', Qt::SkipEmptyParts))
        if (item.contains('='))
            r.insert(item.section('=', 0, 0), item.section('=', 1));
    return r;
}

// Parent mode: runs each configuration as a child with --one and prints a table row from its
// RESULT line, then the goals.
int runAll(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 3, goalSeconds = 60;
    bool quick = false;
    QString only;
    // Window size defaults from Config unless --window is given.
    int width = Config().width, height = Config().height;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--seconds" && i + 1 < args.size()) seconds = args[++i].toDouble();
        else if (args[i] == "--goal-seconds" && i + 1 < args.size()) goalSeconds = args[++i].toDouble();
        else if (args[i] == "--quick") quick = true;
        else if (args[i] == "--only" && i + 1 < args.size()) only = args[++i];
        else if (args[i] == "--window" && i + 1 < args.size()) {
            width = args[++i].section('x', 0, 0).toInt();
            height = args[i].section('x', 1, 1).toInt();
        } else {
            // Any unknown or incomplete argument prints the usage and exits with 2.
            fprintf(stderr,
                    "usage: %s [--seconds S] [--goal-seconds G] [--quick] [--only TEXT] [--window WxH] | --one CONFIG\n",
                    argv[0]);
            return 2;
        }
    }

    // Full grid of 2 × 3 × 3 × 3 = 54 runs; --quick keeps three modules with 1 or 32 channels, 12
    // runs. The goal run is appended after them.
    QList<Config> cfgs;
    for (const char *pacing : {"free", "real"})
        for (int modules : {1, 2, 3})
            for (int channels : {1, 4, 32})
                for (const char *blocks : {"25/1000", "100/100", "prime"}) {
                    if (quick && (modules != 3 || channels == 4))
                        continue;
                    Config c;
                    c.pacing = pacing;
                    c.modules = modules;
                    c.channels = channels;
                    c.blocks = blocks;
                    c.seconds = seconds;
                    cfgs.append(c);
                }
    // Three modules by default, real pacing, 32 channels, 100/100 ms blocks, for goalSeconds.
    Config goal;
    goal.pacing = "real";
    goal.channels = 32;
    goal.blocks = "100/100";
    goal.seconds = goalSeconds;
    cfgs.append(goal);
    for (Config &c : cfgs) {
        c.width = width;
        c.height = height;
    }

    printf("cores on this machine: %u; main window %dx%d\n", std::thread::hardware_concurrency(), width, height);
    printf("rates in MS/s (prod: read by the receivers, proc: cut by the processing thread, anal: in blocks analysed,\n"
           "per-co: proc per core used, ceil: window + FFT + power on the run's block lengths, one core);\n"
           "drop: whole blocks dropped; q: peak event-queue depth; lat (receive to show), stall (longest the GUI\n"
           "thread stood still) and stop in ms; cpu in %% of one core; rss in MB\n");
    printf("%-5s %3s %3s %-8s %6s | %7s %7s %7s %7s %7s %7s %6s | %5s %5s %5s %5s | %6s %6s %6s %6s | %-12s %5s %5s %5s | %6s %6s\n",
           "pace", "mod", "ch", "blocks", "secs", "nominal", "prod", "proc", "anal", "per-co", "ceil", "cores", "lost", "drop",
           "qproc", "qgui", "lat50", "lat99", "latmax", "stall", "cpu rx", "proc", "gui", "busy", "rss", "stop");
    QList<QMap<QString, QString> > results;
    for (const Config &c : cfgs) {
        // --only keeps configurations whose text contains it, e.g. "blocks=prime".
        if (!only.isEmpty() && !c.text().contains(only))
            continue;
        QProcess child;
        // The child's stderr passes straight through; its stdout is captured for the RESULT line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--one", c.text()});
        // Allows the run time plus 120 s; after that the output read so far is used.
        child.waitForFinished(int(1000 * (c.seconds + 120)));
        QString line;
        // The last RESULT line wins.
        for (const QString &l : QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n'))
            if (l.startsWith("RESULT "))
                line = l;
        if (line.isEmpty()) {
            printf("%-5s %3d %3d %-8s %6.0f | failed (exit %d)\n", qPrintable(c.pacing), c.modules, c.channels,
                   qPrintable(c.blocks), c.seconds, child.exitCode());
            continue;
        }
        QMap<QString, QString> r = parseResult(line);
        results.append(r);
        // Rates in samples per second, shown in millions.
        auto ms = [&](const char *k) { return r.value(k).toDouble() / 1e6; };
        printf("%-5s %3d %3d %-8s %6.0f | %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %6.2f | %5s %5s %5s %5s | %6s %6s %6s %6s | %-12s %5s "
               "%5s %5s | %6s %6s%s\n",
               qPrintable(c.pacing), c.modules, c.channels, qPrintable(c.blocks), c.seconds, ms("nominal"),
               ms("produced"), ms("processed"), ms("analysed"), ms("per_core"), ms("ceiling"), r.value("cores").toDouble(),
               qPrintable(r.value("lost")), qPrintable(r.value("dropped")), qPrintable(r.value("proc_queue")),
               qPrintable(r.value("gui_queue")), qPrintable(r.value("lat_p50")), qPrintable(r.value("lat_p99")),
               qPrintable(r.value("lat_max")), qPrintable(r.value("stall")), qPrintable(r.value("cpu_rx")),
               qPrintable(r.value("cpu_proc")), qPrintable(r.value("cpu_gui")), qPrintable(r.value("gui_busy")),
               qPrintable(r.value("rss")), qPrintable(r.value("stop")),
               r.value("aborted") == "1" ? "  ABORTED: memory" : "");
        fflush(stdout);
    }

    // The goals, each from the configuration it names.
    auto find = [&](const QString &pacing, int channels, const QString &blocks, double secs) {
        for (const auto &r : results)
            if (r.value("pacing") == pacing && r.value("modules") == "3" && r.value("channels").toInt() == channels &&
                r.value("blocks") == blocks && (secs <= 0 || r.value("seconds").toDouble() == secs))
                return r;
        return QMap<QString, QString>();
    };
    auto verdict = [](bool ok) { return ok ? "met" : "NOT met"; };
    printf("\ngoals (three modules at their highest rates; window %dx%d):\n", width, height);
    const auto real = find("real", 32, "100/100", goalSeconds);
    if (!real.isEmpty()) {
        // No loss requires zero lost samples, zero overflows and zero dropped blocks together.
        const bool lostOk = real.value("lost").toLongLong() == 0 && real.value("overflows") == "0" &&
                            real.value("dropped") == "0";
        const double busy = real.value("gui_busy").toDouble();
        const double stall = real.value("stall").toDouble();
        const double stop = real.value("stop").toDouble();
        printf("  real pacing, 32 channels each, blocks 100/100 ms, %.0f s: lost %s, dropped %s (%s); GUI busy %.2f, "
               "goal <= 0.30 (%s); longest GUI stall %.0f ms, goal <= 50 (%s); Stop %.0f ms, goal <= 200 (%s)\n",
               goalSeconds, qPrintable(real.value("lost")), qPrintable(real.value("dropped")), verdict(lostOk), busy,
               verdict(busy <= 0.30), stall, verdict(stall <= 50), stop, verdict(stop <= 200));
    }
    // Any duration of the free, one-channel, 100/100 ms run qualifies.
    const auto freeRun = find("free", 1, "100/100", 0);
    if (!freeRun.isEmpty()) {
        const double got = freeRun.value("analysed_per_core").toDouble();
        const double ceiling = freeRun.value("ceiling").toDouble();
        // Share of the FFT ceiling: 12 MS/s analysed per core against a 40 MS/s ceiling gives
        // 0.30, just meeting the goal.
        const double share = ceiling > 0 ? got / ceiling : 0;
        const bool allAnalysed = freeRun.value("dropped") == "0";
        printf("  free pacing, 1 channel each, blocks 100/100 ms: %.1f MS/s analysed per core, %.2f of the FFT ceiling "
               "of %.1f MS/s, goal >= 0.30 (%s); dropped %s, goal 0 (%s)\n",
               got / 1e6, share, ceiling / 1e6, verdict(share >= 0.30), qPrintable(freeRun.value("dropped")),
               verdict(allAnalysed));
    }
    // Prime-block goal lines only from free-paced runs of three modules with one channel each.
    for (const auto &r : results) {
        if (r.value("blocks") != "prime" || r.value("modules") != "3" || r.value("channels") != "1" ||
            r.value("pacing") != "free")
            continue;
        const double ratio = r.value("prime_ratio").toDouble();
        printf("  prime blocks of %s samples: %.2f times the cost of %s samples, goal <= 3 (%s)\n",
               qPrintable(r.value("blocklen")), ratio, qPrintable(r.value("smooth_len")), verdict(ratio <= 3));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly "--one CONFIG" runs one configuration in this process; anything else runs the whole
    // table.
    if (argc == 3 && QByteArray(argv[1]) == "--one")
        return runOne(argc, argv, Config::parse(QString::fromLocal8Bit(argv[2])));
    return runAll(argc, argv);
}
