#ifndef KVMEASSTUDIO_WINDOWPLACEMENT_H
#define KVMEASSTUDIO_WINDOWPLACEMENT_H

#include <QRect>

class QVariant;

namespace KvMeasStudio {

// Where the main window goes at start-up from its stored size and position.
// The store may hold anything (a size of 40000 x 40000 made the process
// grow to gigabytes), so the window is kept within the available geometry of
// the screen it was on, or of the primary screen.
class WindowPlacement {
public:
    static QSize defaultSize() { return QSize(800, 600); }

    // The stored values fitted into the given available geometry: the size
    // (default 800 x 600) no larger than it, the position moved so that the
    // whole window lies inside it.
    static QRect fit(const QVariant &storedSize, const QVariant &storedPos, const QRect &available);

    // The same, within the available geometry of the screen at the stored
    // position, else of the primary screen.
    static QRect onScreen(const QVariant &storedSize, const QVariant &storedPos);
};

} // namespace KvMeasStudio

#endif
