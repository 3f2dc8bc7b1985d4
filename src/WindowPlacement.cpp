/*
 * Fits a stored window size and position into a screen's available geometry. An empty or invalid
 * size falls back to the default, and the primary screen serves when none lies at the stored
 * point.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

namespace KvMeasStudio {

QRect WindowPlacement::fit(const QVariant &storedSize, const QVariant &storedPos, const QRect &available)
{
    QSize size = storedSize.toSize();
    if (size.width() <= 0 || size.height() <= 0)
        size = defaultSize();
    if (available.isValid())
        size = size.boundedTo(available.size());

    QPoint pos = storedPos.toPoint();
    if (available.isValid()) {
        // With left 0, right 1919 and width 800, x is held to 0..1120.
        pos.setX(qBound(available.left(), pos.x(), available.right() - size.width() + 1));
        pos.setY(qBound(available.top(), pos.y(), available.bottom() - size.height() + 1));
    }
    return QRect(pos, size);
}

QRect WindowPlacement::onScreen(const QVariant &storedSize, const QVariant &storedPos)
{
    QScreen *screen = QGuiApplication::screenAt(storedPos.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return fit(storedSize, storedPos, screen ? screen->availableGeometry() : QRect());
}

} // namespace KvMeasStudio
