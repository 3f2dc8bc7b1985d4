/*
 * Keeps, per thread, the numra window and real-to-complex FFT contexts that block plug-ins need,
 * so they are not created for every block. Each kind sits in a list bounded by max_entries and is
 * evicted least recently used, by a counter bumped on every hit and insert. windowedBlock
 * remembers the last block it windowed, so further plug-ins on the same samples reuse the filled
 * FFT input buffer and weighted sum. Evicting those contexts, or handing that FFT out through fft,
 * forgets the remembered block. releaseForCurrentThread must run on the owning thread, as
 * stopThread does.
 */
#include "BlockMathCache.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace KvMeasStudio {

namespace {
thread_local std::unique_ptr<BlockMathCache> t_cache;
// This counts the caches alive across all threads, read through liveCount.
std::atomic<int> g_liveCaches{0};
} // namespace

BlockMathCache::BlockMathCache()
{
    ++g_liveCaches;
}

int BlockMathCache::liveCount()
{
    return g_liveCaches.load();
}

BlockMathCache &BlockMathCache::forCurrentThread()
{
    if (!t_cache)
        t_cache.reset(new BlockMathCache);
    return *t_cache;
}

void BlockMathCache::releaseForCurrentThread()
{
    t_cache.reset();
}

BlockMathCache::~BlockMathCache()
{
    --g_liveCaches;
    for (WindowEntry &e : m_windows)
        numra_window_context_destroy(e.ctx);
    for (FftEntry &e : m_ffts)
        numra_fft_r2c_context_destroy(e.ctx);
}

template <typename Entry>
static typename std::vector<Entry>::iterator oldestEntry(std::vector<Entry> &entries)
{
    return std::min_element(entries.begin(), entries.end(),
                            [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
}

t_numra_window_context BlockMathCache::window(int winType, int size)
{
    for (WindowEntry &e : m_windows) {
        if (e.type == winType && e.size == size) {
            e.lastUse = ++m_useCnt;
            return e.ctx;
        }
    }
    // The context is created before any eviction, so a failed creation leaves the cache unchanged.
    t_numra_window_context ctx = numra_window_context_create(winType, nullptr, size);
    if (!ctx)
        return nullptr;
    if (m_windows.size() >= max_entries) {
        auto old = oldestEntry(m_windows);
        if (old->ctx == m_windowed.win)
            forgetWindowed();
        numra_window_context_destroy(old->ctx);
        m_windows.erase(old);
    }
    m_windows.push_back(WindowEntry{winType, size, ctx, ++m_useCnt});
    return ctx;
}

t_numra_fft_r2c_context BlockMathCache::fft(int size)
{
    // The caller may write into the input buffer.
    if (m_windowed.fft && numra_fft_r2c_context_in_size(m_windowed.fft) == size)
        forgetWindowed();
    return cachedFft(size);
}

t_numra_fft_r2c_context BlockMathCache::cachedFft(int size)
{
    for (FftEntry &e : m_ffts) {
        if (e.size == size) {
            e.lastUse = ++m_useCnt;
            return e.ctx;
        }
    }
    t_numra_fft_r2c_context ctx = numra_fft_r2c_context_create(size, 0);
    if (!ctx)
        return nullptr;
    if (m_ffts.size() >= max_entries) {
        auto old = oldestEntry(m_ffts);
        if (old->ctx == m_windowed.fft)
            forgetWindowed();
        numra_fft_r2c_context_destroy(old->ctx);
        m_ffts.erase(old);
    }
    m_ffts.push_back(FftEntry{size, ctx, ++m_useCnt});
    return ctx;
}

bool BlockMathCache::windowedBlock(const QVector<double> &vals, int winType, WindowedBlock *out)
{
    const int n = vals.size();
    // A matching pointer and size mean the same samples because m_windowedVals holds its own
    // reference to that storage, so it cannot have been freed and reused in between.
    if (m_windowed.fft && winType == m_windowedType && m_windowedVals.constData() == vals.constData() &&
        m_windowedVals.size() == n) {
        *out = m_windowed;
        return true;
    }
    forgetWindowed();
    WindowedBlock w;
    w.win = window(winType, n);
    w.fft = w.win ? cachedFft(n) : nullptr;
    if (!w.fft)
        return false;
    // The windowed samples are written into the transform's input buffer, and the weighted sum
    // comes out of the same pass.
    numra_window_apply_scaled_sum(vals.constData(), w.win, numra_fft_r2c_context_in_buf(w.fft), &w.weightedSum);
    m_windowed = w;
    m_windowedType = winType;
    m_windowedVals = vals;
    *out = w;
    return true;
}

void BlockMathCache::forgetWindowed()
{
    m_windowed = WindowedBlock();
    m_windowedType = -1;
    m_windowedVals = QVector<double>();
}

} // namespace KvMeasStudio
