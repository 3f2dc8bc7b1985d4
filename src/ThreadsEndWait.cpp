#include "ThreadsEndWait.h"

#include "WaitDialog.h"

#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>

namespace KvMeasStudio {

ThreadsEndWait::ThreadsEndWait(QWidget *boxParent, const QString &text) : m_boxParent(boxParent), m_text(text) {}

ThreadsEndWait::~ThreadsEndWait()
{
    delete m_box;
}

void ThreadsEndWait::add(QThread *thread, const QString &name)
{
    m_threads.append({thread, name});
    connect(thread, SIGNAL(finished()), this, SLOT(check()));
}

bool ThreadsEndWait::allEnded() const
{
    for (const Waited &w : m_threads) {
        if (w.thread && !w.thread->isFinished() && w.thread->isRunning())
            return false;
    }
    return true;
}

QString ThreadsEndWait::pendingNames() const
{
    QStringList names;
    for (const Waited &w : m_threads) {
        if (w.thread && w.thread->isRunning() && !names.contains(w.name))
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
    if (allEnded())
        return true;
    QEventLoop loop;
    m_loop = &loop;
    // Wakes the loop for the deadline; the threads' ends arrive as signals.
    QTimer tick;
    connect(&tick, SIGNAL(timeout()), this, SLOT(check()));
    tick.start(50);
    QTimer grace;
    grace.setSingleShot(true);
    connect(&grace, SIGNAL(timeout()), this, SLOT(showBox()));
    grace.start(graceMs);
    // Until the box is up nothing else may be started from the window.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (m_box && !allEnded() && !m_deadline.hasExpired())
        loop.exec();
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
        m_loop->quit();
        return;
    }
    if (m_box && m_boxNames != pendingNames()) {
        m_boxNames = pendingNames();
        m_box->setText(m_text.arg(m_boxNames));
        m_box->adjustSize();
    }
}

void ThreadsEndWait::showBox()
{
    if (!m_loop || m_box)
        return;
    // Modal: the window behind takes no input while the wait goes on.
    m_box = new WaitDialog(m_boxParent);
    m_box->setModal(true);
    m_boxNames = pendingNames();
    m_box->setText(m_text.arg(m_boxNames));
    m_box->adjustSize();
    m_box->show();
    // On to the wait that lets input through to the box.
    m_loop->quit();
}

} // namespace KvMeasStudio
