#ifndef KVTEST_WINDOWSYSTEMCLOSE_H
#define KVTEST_WINDOWSYSTEMCLOSE_H

class QWidget;

namespace KvTest {

// Asks to close the widget's window the way its title bar's close button or
// the window manager does, and processes the request before returning. Qt
// drops such a request for a window that a modal box blocks; QWidget::close()
// and a QCloseEvent sent to the widget skip that check.
void windowSystemClose(QWidget *window);

} // namespace KvTest

#endif
