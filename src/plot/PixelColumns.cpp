#include "PixelColumns.h"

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

} // namespace KvMeasStudio
