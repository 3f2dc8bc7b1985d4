#include "ThreadsEndWait.h"

#include "WaitDialog.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>

namespace KvMeasStudio {

namespace {
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}
} // namespace

ThreadsEndWait::ThreadsEndWait(QWidget *boxParent, const QString &text) : m_boxParent(boxParent), m_text(text) {}

ThreadsEndWait::~ThreadsEndWait()
{
    delete m_box;
}

void ThreadsEndWait::add(QThread *thread, const QString &name)
{
    m_threads.append({thread, name, false});
    connect(thread, SIGNAL(finished()), this, SLOT(threadEnded()));
    // One that no longer runs has posted its last reports already.
    if (!thread->isRunning())
        m_threads.last().ended = true;
}

void ThreadsEndWait::threadEnded()
{
    for (Waited &w : m_threads) {
        if (w.thread == sender())
            w.ended = true;
    }
    check();
}

bool ThreadsEndWait::allEnded() const
{
    for (const Waited &w : m_threads) {
        if (w.thread && !w.ended)
            return false;
    }
    return true;
}

QString ThreadsEndWait::pendingNames() const
{
    QStringList names;
    for (const Waited &w : m_threads) {
        if (w.thread && !w.ended && !names.contains(w.name))
            names.append(w.name);
    }
    return names.join(QStringLiteral(", "));
}

void ThreadsEndWait::limit(QDeadlineTimer deadline)
{
    if (deadline < m_deadline)
        m_deadline = deadline;
    if (m_loop)
        check();
}

bool ThreadsEndWait::wait(QDeadlineTimer deadline)
{
    limit(deadline);
    QEventLoop loop;
    m_loop = &loop;
    m_graceOver = false;
    m_baseModal = QApplication::activeModalWidget();
    qApp->installEventFilter(this);
    // Wakes the loop for the deadline and for boxes that come and go; the
    // threads' ends arrive as signals.
    QTimer tick;
    connect(&tick, SIGNAL(timeout()), this, SLOT(check()));
    tick.start(50);
    QTimer grace;
    grace.setSingleShot(true);
    connect(&grace, SIGNAL(timeout()), this, SLOT(graceOver()));
    grace.start(graceMs);
    // Threads that ended before the wait end it once what they posted
    // before ending has been seen.
    check();
    loop.exec();
    qApp->removeEventFilter(this);
    m_loop = nullptr;
    delete m_box;
    m_box = nullptr;
    return allEnded();
}

void ThreadsEndWait::check()
{
    if (!m_loop)
        return;
    if (allEnded() || m_deadline.hasExpired()) {
        // An error box raised meanwhile may still hold the loop: nothing is
        // left to name.
        if (m_box)
            m_box->hide();
        // A thread counts as ended when its end notice arrives, after what
        // it posted before (an error report among it): queued, the quit
        // comes after that too, and it also reaches a loop not yet running.
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        return;
    }
    updateBox();
}

void ThreadsEndWait::graceOver()
{
    m_graceOver = true;
    check();
}

bool ThreadsEndWait::modalOpenedMeanwhile() const
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != m_baseModal;
}

void ThreadsEndWait::updateBox()
{
    if (!m_graceOver)
        return;
    if (modalOpenedMeanwhile()) {
        if (m_box)
            m_box->hide();
        return;
    }
    const QString names = pendingNames();
    if (!m_box) {
        m_box = new WaitDialog(m_boxParent);
        m_box->setWindowModality(Qt::NonModal);
    }
    if (m_boxNames != names || m_box->isHidden()) {
        m_boxNames = names;
        m_box->setText(m_text.arg(names));
        m_box->adjustSize();
    }
    if (m_box->isHidden())
        m_box->show();
}

bool ThreadsEndWait::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_loop)
        return false;
    const QEvent::Type type = event->type();
    if (isUserInput(type)) {
        // A box opened meanwhile is modal: Qt keeps the input to it.
        return !modalOpenedMeanwhile();
    }
    if (type == QEvent::Show && m_box && watched != m_box && watched->isWidgetType()) {
        const QWidget *shown = static_cast<QWidget *>(watched);
        if (shown->isWindow() && shown->isModal())
            m_box->hide();
    } else if (type == QEvent::Close && watched == m_box && event->spontaneous()) {
        // The box goes when the wait ends, not before.
        event->ignore();
        return true;
    }
    return false;
}

} // namespace KvMeasStudio
