#include "PixelColumns.h"

#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace KvMeasStudio {

PixelColumns::Grid PixelColumns::gridOf(double lower, double upper, int pixels, bool followsData)
{
    Grid grid;
    if (pixels > 0 && upper > lower) {
        grid.lower = lower;
        grid.width = (upper - lower) / pixels;
        grid.count = pixels;
        grid.followsData = followsData;
    }
    return grid;
}

void PixelColumns::set(const Grid &grid)
{
    QMutexLocker locker(&m_lock);
    m_grid = grid;
}

PixelColumns::Grid PixelColumns::get() const
{
    QMutexLocker locker(&m_lock);
    return m_grid;
}

namespace {
// The first index from k on of a value equal to v; there is one before end.
int firstEqual(const double *y, int k, int end, double v)
{
#ifdef __SSE2__
    const __m128d w = _mm_set1_pd(v);
    for (; k + 2 <= end; k += 2) {
        const int m = _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(y + k), w));
        if (m)
            return k + ((m & 1) ? 0 : 1);
    }
#endif
    while (!(y[k] == v))
        ++k;
    return k;
}

// The extreme values first, without a branch or an index per value (a NaN
// loses every comparison and is passed over, a value that is not valid
// stands in as y[first], which changes neither extreme); then the first
// index that holds each, which is where a scan would have stopped moving (0
// and -0 are equal to it as to the scan; no value left out equals an
// extreme that is valid).
template <bool positiveOnly>
void extremesOf(const double *y, int first, int end, int *lo, int *hi)
{
    const double y0 = y[first];
    *lo = *hi = first;
    if (!(y0 == y0))
        return;
    double low = y0;
    double high = y0;
    int k = first + 1;
#ifdef __SSE2__
    const __m128d stand = _mm_set1_pd(y0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    auto valid = [&](__m128d v) {
        if (!positiveOnly)
            return v;
        const __m128d ok = _mm_and_pd(_mm_cmpgt_pd(v, zero), _mm_cmple_pd(v, largest));
        return _mm_or_pd(_mm_and_pd(ok, v), _mm_andnot_pd(ok, stand));
    };
    __m128d mn0 = stand, mn1 = stand, mx0 = stand, mx1 = stand;
    for (; k + 4 <= end; k += 4) {
        const __m128d a = valid(_mm_loadu_pd(y + k));
        const __m128d b = valid(_mm_loadu_pd(y + k + 2));
        // (v, m): v where v < m (v > m), else m, also for a NaN v.
        mn0 = _mm_min_pd(a, mn0);
        mn1 = _mm_min_pd(b, mn1);
        mx0 = _mm_max_pd(a, mx0);
        mx1 = _mm_max_pd(b, mx1);
    }
    double lanes[8];
    _mm_storeu_pd(lanes, mn0);
    _mm_storeu_pd(lanes + 2, mn1);
    _mm_storeu_pd(lanes + 4, mx0);
    _mm_storeu_pd(lanes + 6, mx1);
    for (int j = 0; j < 4; ++j) {
        low = lanes[j] < low ? lanes[j] : low;
        high = lanes[4 + j] > high ? lanes[4 + j] : high;
    }
#endif
    for (; k < end; ++k) {
        const double v = !positiveOnly || (y[k] > 0 && std::isfinite(y[k])) ? y[k] : y0;
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    if (low < y0)
        *lo = firstEqual(y, first + 1, end, low);
    if (high > y0)
        *hi = firstEqual(y, first + 1, end, high);
}
} // namespace

void PixelColumns::extremes(const double *y, int first, int end, AnyValue, int *lo, int *hi)
{
    extremesOf<false>(y, first, end, lo, hi);
}

void PixelColumns::extremes(const double *y, int first, int end, PositiveFinite, int *lo, int *hi)
{
    extremesOf<true>(y, first, end, lo, hi);
}

} // namespace KvMeasStudio
