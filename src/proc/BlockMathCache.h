#ifndef KVMEASSTUDIO_BLOCKMATHCACHE_H
#define KVMEASSTUDIO_BLOCKMATHCACHE_H

#include <QVector>
#include <vector>

#include "in/ChunkBuffers.h"
#include "numra.h"

namespace KvMeasStudio {

// Window contexts, FFT contexts and reusable vectors of the analysis plug-ins,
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

    // A block through the window, scaled as the spectrum takes it
    // (numra_window_apply_scaled), in the input buffer of the FFT context of
    // its length, and the window-weighted sum of its samples from the same
    // pass (the AC/DC estimate's). Made once per block and window type for
    // every plug-in that asks; false when numra cannot make the window or
    // the context.
    struct WindowedBlock {
        t_numra_window_context win = nullptr;
        t_numra_fft_r2c_context fft = nullptr;
        double weightedSum = 0;
    };
    bool windowedBlock(const QVector<double> &vals, int winType, WindowedBlock *out);

    // Vectors for the spectra handed on with the blocks, reused once free.
    ChunkBuffers &spectrumBuffers() { return m_spectrumBuffers; }

private:
    BlockMathCache();
    BlockMathCache(const BlockMathCache &) = delete;
    BlockMathCache &operator=(const BlockMathCache &) = delete;

    t_numra_fft_r2c_context cachedFft(int size);
    void forgetWindowed();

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
    // The block the FFT input buffer holds through the window; kept shared
    // so that its storage cannot be freed and reused by another block
    // while it identifies this one.
    QVector<double> m_windowedVals;
    int m_windowedType = -1;
    WindowedBlock m_windowed;
    ChunkBuffers m_spectrumBuffers;
    unsigned long long m_useCnt = 0;
};

} // namespace KvMeasStudio

#endif
