#ifndef KVMEASSTUDIO_PIXELCOLUMNS_H
#define KVMEASSTUDIO_PIXELCOLUMNS_H

#include <QMutex>
#include <QVector>
#include <cmath>

namespace KvMeasStudio {

// The pixel columns of a plot's x axis as the GUI thread last drew them,
// readable from the block-processing thread, and the reduction of a graph's
// points to what those columns can show.
class PixelColumns {
public:
    struct Grid {
        double lower = 0;       // x of the left edge of column 0
        double width = 0;       // x units per column
        int count = 0;          // columns across the axis
        bool followsData = false; // the axis is scaled to the graphs' data

        bool valid() const { return count > 0 && width > 0 && std::isfinite(width) && std::isfinite(lower); }
        bool operator==(const Grid &o) const
        {
            return lower == o.lower && width == o.width && count == o.count && followsData == o.followsData;
        }
        bool operator!=(const Grid &o) const { return !(*this == o); }
    };

    // The grid of an axis from lower to upper drawn over pixels columns;
    // invalid for an empty or reversed range.
    static Grid gridOf(double lower, double upper, int pixels, bool followsData);

    void set(const Grid &grid);
    Grid get() const;

    // Indexes of the points to draw of n points at x0 + i * dx (dx > 0)
    // with the values y[i]; a point whose value is not valid (for which
    // valid(y[i]) is false) is left out. On a valid grid each column keeps
    // only its lowest and its highest point, in order, besides the first and
    // the last point: a line through them covers the pixels that a line
    // through all points covers. Without a grid every valid point is kept.
    // An axis that follows the data will span at least these points, so
    // its columns are taken no wider than the points' span over the axis's
    // pixels, whatever range it showed last.
    template <typename Valid>
    static QVector<int> keep(const double *y, int n, double x0, double dx, const Grid &grid, Valid valid);
    // The same with every point valid (NaNs are passed over in a column as
    // by any predicate), and with the positive finite points valid, as on a
    // logarithmic scale: both reduced several values at a time.
    static QVector<int> keep(const double *y, int n, double x0, double dx, const Grid &grid)
    {
        return keep(y, n, x0, dx, grid, AnyValue());
    }
    static QVector<int> keepPositive(const double *y, int n, double x0, double dx, const Grid &grid)
    {
        return keep(y, n, x0, dx, grid, PositiveFinite());
    }

private:
    struct AnyValue {
        bool operator()(double) const { return true; }
    };
    struct PositiveFinite {
        bool operator()(double v) const { return v > 0 && std::isfinite(v); }
    };
    // The first index of the lowest and of the highest valid value of
    // y[first..end), y[first] valid: those a scan keeping the first
    // strictly lower and higher value finds (a NaN never counts as either;
    // a NaN at first is both).
    template <typename Valid>
    static void extremes(const double *y, int first, int end, Valid valid, int *lo, int *hi)
    {
        int a = first;
        int b = first;
        double loVal = y[first];
        double hiVal = loVal;
        for (int k = first + 1; k < end; ++k) {
            const double v = y[k];
            if (!valid(v))
                continue;
            if (v < loVal) {
                loVal = v;
                a = k;
            }
            if (v > hiVal) {
                hiVal = v;
                b = k;
            }
        }
        *lo = a;
        *hi = b;
    }
    static void extremes(const double *y, int first, int end, AnyValue, int *lo, int *hi);
    static void extremes(const double *y, int first, int end, PositiveFinite, int *lo, int *hi);

    mutable QMutex m_lock;
    Grid m_grid;
};

template <typename Valid>
QVector<int> PixelColumns::keep(const double *y, int n, double x0, double dx, const Grid &grid, Valid valid)
{
    QVector<int> kept;
    double width = grid.width;
    if (grid.followsData && n > 1 && dx > 0)
        width = qMin(width, (n - 1) * dx / grid.count);
    const double spanned = grid.valid() && width > 0 && dx > 0 ? (n - 1) * dx / width + 2 : 0;
    if (!(spanned > 0) || n <= 2 * spanned + 2) {
        kept.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (valid(y[i]))
                kept.append(i);
        }
        return kept;
    }
    kept.reserve(int(2 * spanned) + 4);
    const double perColumn = 1.0 / width;
    // floor() without the library call it costs on a baseline build; far
    // columns are clamped, which keeps them apart from the near ones.
    auto columnOf = [&](int i) {
        const double t = qBound(-4.0e18, (x0 + i * dx - grid.lower) * perColumn, 4.0e18);
        double c = double(qint64(t));
        if (c > t)
            c -= 1;
        return c;
    };
    // The columns grow with the index, so each is a run of indexes; its end
    // is found from the grid and then checked against columnOf itself.
    auto endOfColumn = [&](int i, double column) {
        const double guess = std::ceil(((column + 1) * width + grid.lower - x0) / dx);
        int e = guess > double(n) ? n : (guess < double(i + 1) ? i + 1 : int(guess));
        while (e > i + 1 && columnOf(e - 1) != column)
            --e;
        while (e < n && columnOf(e) == column)
            ++e;
        return e;
    };

    int i = 0;
    while (i < n && !valid(y[i]))
        ++i;
    if (i == n)
        return kept;
    kept.append(i);
    int last = i;
    while (i < n) {
        const int end = endOfColumn(i, columnOf(i));
        int first = i;
        while (first < end && !valid(y[first]))
            ++first;
        int lo = first < end ? first : -1;
        int hi = lo;
        if (lo >= 0) {
            extremes(y, first, end, valid, &lo, &hi);
            last = end - 1;
            while (!valid(y[last]))
                --last;
            const int a = qMin(lo, hi);
            const int b = qMax(lo, hi);
            if (kept.last() != a)
                kept.append(a);
            if (b != a)
                kept.append(b);
        }
        i = end;
    }
    if (kept.last() != last)
        kept.append(last);
    return kept;
}

} // namespace KvMeasStudio

#endif
