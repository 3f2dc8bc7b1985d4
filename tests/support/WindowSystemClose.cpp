/*
 * Sends a close request for a widget's top-level window through the window-system interface and
 * flushes it before returning.
 */
#include "WindowSystemClose.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace KvTest {

void windowSystemClose(QWidget *window)
{
    QWindow *handle = window ? window->window()->windowHandle() : nullptr;
    if (!handle)
        return;
    QWindowSystemInterface::handleCloseEvent(handle);
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace KvTest
