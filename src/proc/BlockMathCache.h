#ifndef KVMEASSTUDIO_BLOCKMATHCACHE_H
#define KVMEASSTUDIO_BLOCKMATHCACHE_H

#include <vector>

#include "numra.h"

namespace KvMeasStudio {

// Window contexts, FFT contexts and scratch space of the analysis plug-ins,
// kept per block length so that a stream of equal blocks plans and
// allocates once. One cache per thread: FFT plans are made and destroyed
// only in the thread that uses them (the block-processing thread).
class BlockMathCache {
public:
    static BlockMathCache &forCurrentThread();
    // Frees the calling thread's cache. A worker calls it before it ends:
    // FFTW's planner is not thread-safe, and a cache left to the thread's
    // exit would destroy its plans after the thread was joined, while the
    // next run may already be planning.
    static void releaseForCurrentThread();
    // Caches alive in the process, over all threads.
    static int liveCount();

    ~BlockMathCache();

    // Null when numra cannot make one of that size.
    t_numra_window_context window(int winType, int size);
    t_numra_fft_r2c_context fft(int size);
    // size values, valid until the next call for another size.
    double *scratch(int size);

private:
    BlockMathCache();
    BlockMathCache(const BlockMathCache &) = delete;
    BlockMathCache &operator=(const BlockMathCache &) = delete;

    struct WindowEntry {
        int type;
        int size;
        t_numra_window_context ctx;
        unsigned long long lastUse;
    };
    struct FftEntry {
        int size;
        t_numra_fft_r2c_context ctx;
        unsigned long long lastUse;
    };

    // Enough for every block length of a run with several devices at
    // different rates; the oldest length goes when a new one comes.
    static const size_t max_entries = 8;

    std::vector<WindowEntry> m_windows;
    std::vector<FftEntry> m_ffts;
    std::vector<double> m_scratch;
    unsigned long long m_useCnt = 0;
};

} // namespace KvMeasStudio

#endif
