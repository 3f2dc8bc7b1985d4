#include "BlockCost.h"

#include "DataBlock.h"
#include "DataBlockProcessPlugin.h"
#include "Environment.h"
#include "numra.h"
#include "proc/BlockMathCache.h"

#include <cmath>
#include <ctime>
#include <random>

namespace BlockCost {

namespace {
const double minSeconds = 0.3;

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
    double samples = 0;
    double seconds = 0;
    for (int n : lengths) {
        if (n < 2)
            continue;
        const std::vector<double> x = testSignal(n);
        t_numra_window_context win = numra_window_context_create(NUMRA_WINTYPE_BH_4TERM, nullptr, n);
        double *in = fftw_alloc_real(size_t(n));
        fftw_complex *out = fftw_alloc_complex(size_t(n / 2 + 1));
        fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
        std::vector<double> power(size_t(n / 2 + 1));
        const double *c = win->coefs;
        int reps = 0;
        const double t0 = threadCpu();
        double t1 = t0;
        do {
            for (int i = 0; i < n; ++i)
                in[i] = c[i] * x[size_t(i)];
            fftw_execute(plan);
            for (int k = 0; k <= n / 2; ++k)
                power[size_t(k)] = out[k][0] * out[k][0] + out[k][1] * out[k][1];
            ++reps;
            t1 = threadCpu();
        } while (t1 - t0 < minSeconds);
        samples += n;
        seconds += (t1 - t0) / reps;
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
        numra_window_context_destroy(win);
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
