#include "BlockCost.h"

#include "DataBlock.h"
#include "DataBlockProcessPlugin.h"
#include "Environment.h"
#include "numra.h"
#include "proc/BlockMathCache.h"

#include <cmath>
#include <ctime>
#include <map>
#include <random>

namespace BlockCost {

namespace {
const double minSeconds = 0.3;
const double warmUpSeconds = 0.1;
const double roundSeconds = 0.04;
const int ceilingRounds = 20;

double threadCpu()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::vector<double> testSignal(int n)
{
    std::mt19937 gen{unsigned(n)};
    std::normal_distribution<double> noise(0, 1e-3);
    std::vector<double> x(size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = std::sin(0.0123 * i) + 0.01 * std::sin(0.0246 * i) + noise(gen);
    return x;
}

bool smooth(int n)
{
    for (int p : {2, 3, 5}) {
        while (n % p == 0)
            n /= p;
    }
    return n == 1;
}
} // namespace

double fftCeiling(const std::vector<int> &lengths)
{
    // Each distinct length is measured once and weighted by how often the
    // run has it.
    std::map<int, int> counts;
    for (int n : lengths) {
        if (n >= 2)
            ++counts[n];
    }
    struct Length {
        int n = 0;
        int count = 0;
        std::vector<double> x;
        t_numra_window_context win = nullptr;
        t_numra_fft_r2c_context fft = nullptr;
        std::vector<double> power;
        double best = 0; // CPU seconds per block, fastest round
    };
    std::vector<Length> all;
    for (const auto &lc : counts) {
        Length l;
        l.n = lc.first;
        l.count = lc.second;
        l.x = testSignal(l.n);
        l.win = numra_window_context_create(NUMRA_WINTYPE_BH_4TERM, nullptr, l.n);
        // The analysis's own FFT context: the same plan, or the same chirp-z
        // convolution for a length with a large prime factor.
        l.fft = numra_fft_r2c_context_create(l.n, 0);
        if (!l.win || !l.fft) {
            numra_window_context_destroy(l.win);
            numra_fft_r2c_context_destroy(l.fft);
            continue;
        }
        l.power.resize(size_t(numra_fft_r2c_context_fft_size(l.fft)));
        all.push_back(std::move(l));
    }
    auto once = [](Length &l) {
        double *in = numra_fft_r2c_context_in_buf(l.fft);
        const double *c = l.win->coefs;
        for (int i = 0; i < l.n; ++i)
            in[i] = c[i] * l.x[size_t(i)];
        numra_fft_r2c_calc_amp_pha_spectrum_peak(l.fft, nullptr, nullptr);
        const fftw_complex *out = l.fft->fft;
        for (size_t k = 0; k < l.power.size(); ++k)
            l.power[k] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
    };
    // Warm-up: caches, page faults of fresh buffers, the CPU's clock.
    for (Length &l : all) {
        for (const double t0 = threadCpu(); threadCpu() - t0 < warmUpSeconds;)
            once(l);
    }
    // The fastest of many short rounds, the lengths taking turns: other load
    // on the machine (a busy sibling of the core, its share of caches and
    // memory bandwidth) comes and goes and only ever slows a round down.
    for (int round = 0; round < ceilingRounds; ++round) {
        for (Length &l : all) {
            int reps = 0;
            const double t0 = threadCpu();
            double t1 = t0;
            do {
                once(l);
                ++reps;
                t1 = threadCpu();
            } while (t1 - t0 < roundSeconds);
            const double perBlock = (t1 - t0) / reps;
            if (round == 0 || perBlock < l.best)
                l.best = perBlock;
        }
    }
    double samples = 0;
    double seconds = 0;
    for (Length &l : all) {
        samples += double(l.n) * l.count;
        seconds += l.best * l.count;
        numra_fft_r2c_context_destroy(l.fft);
        numra_window_context_destroy(l.win);
    }
    return seconds > 0 ? samples / seconds : 0;
}

double analysisCost(int n, const QSharedPointer<KvMeasStudio::ChannelInfo> &ch, double dt)
{
    using namespace KvMeasStudio;
    const std::vector<double> x = testSignal(n);
    const QVector<double> vals(x.begin(), x.end());
    QList<DataBlockProcessPlugin *> plugins;
    for (ProcessPlugin *p : Environment::instance()->processPlugings()) {
        auto *bp = qobject_cast<DataBlockProcessPlugin *>(p);
        if (bp && bp->procEnabled())
            plugins.append(bp);
    }
    // The first block plans and allocates, as the first of a run does.
    auto once = [&]() {
        QSharedPointer<DataBlock> block(new DataBlock(ch, vals, 0, dt));
        for (DataBlockProcessPlugin *p : plugins)
            p->blockProcess(block);
        for (DataBlockProcessPlugin *p : plugins)
            p->blockDropResult(block);
    };
    once();
    int reps = 0;
    const double t0 = threadCpu();
    double t1 = t0;
    do {
        once();
        ++reps;
        t1 = threadCpu();
    } while (t1 - t0 < minSeconds);
    BlockMathCache::releaseForCurrentThread();
    return (t1 - t0) / reps;
}

int smoothNeighbour(int n)
{
    for (int d = 0;; ++d) {
        if (n - d > 1 && smooth(n - d))
            return n - d;
        if (smooth(n + d))
            return n + d;
    }
}

} // namespace BlockCost
