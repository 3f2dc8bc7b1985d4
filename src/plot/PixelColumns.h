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

private:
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
    double column = 0;
    int lo = -1;
    int hi = -1;
    int last = -1;
    auto flush = [&]() {
        if (lo < 0)
            return;
        const int a = qMin(lo, hi);
        const int b = qMax(lo, hi);
        if (kept.isEmpty() || kept.last() != a)
            kept.append(a);
        if (b != a)
            kept.append(b);
    };
    for (int i = 0; i < n; ++i) {
        const double v = y[i];
        if (!valid(v))
            continue;
        // floor() without the library call it costs on a baseline build.
        const double t = (x0 + i * dx - grid.lower) * perColumn;
        double c = double(qint64(t));
        if (c > t)
            c -= 1;
        if (last < 0) {
            kept.append(i);
        } else if (c != column) {
            flush();
            lo = hi = -1;
        }
        column = c;
        last = i;
        if (lo < 0 || v < y[lo])
            lo = i;
        if (hi < 0 || v > y[hi])
            hi = i;
    }
    flush();
    if (last >= 0 && kept.last() != last)
        kept.append(last);
    return kept;
}

} // namespace KvMeasStudio

#endif
