#ifndef KVMEASSTUDIO_THREADSENDWAIT_H
#define KVMEASSTUDIO_THREADSENDWAIT_H

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;
class QEventLoop;
class QThread;
class QWidget;
class WaitDialog;

namespace KvMeasStudio {

// Waits for threads to end with the event loop running, so the window keeps
// painting while a thread sits in a module call. A wait that outlasts a short
// grace shows a wait box naming what is still waited for.
//
// The wait takes no user input but lets a window-system close through (a
// modal box would make Qt drop it). A modal box opened during the wait, such
// as an error box, takes the input as usual and is never covered by the wait
// box, which stays hidden while it is up.
class ThreadsEndWait : public QObject {
    Q_OBJECT
public:
    // `text` holds %1 for the names of the threads still running.
    ThreadsEndWait(QWidget *boxParent, const QString &text);
    ~ThreadsEndWait() override;

    // A thread counts as ended once its end notice has arrived (one that
    // has already ended, at once), so that what it posted before ending is
    // seen within the wait.
    void add(QThread *thread, const QString &name);

    // True once every thread has ended; false when the deadline came first.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Brings the deadline of a wait in progress forward (or sets it for the
    // next one).
    void limit(QDeadlineTimer deadline);

    // The box, while the wait has one (hidden behind another modal box).
    WaitDialog *box() const { return m_box; }
    // Names of the threads still running, comma-separated.
    QString pendingNames() const;

    // Time a wait may take before the box comes up, ms.
    static const int graceMs = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void check();
    void threadEnded();
    void graceOver();

private:
    struct Waited {
        QPointer<QThread> thread;
        QString name;
        bool ended;
    };
    bool allEnded() const;
    // A modal box that came up during the wait is the active one.
    bool modalOpenedMeanwhile() const;
    void updateBox();

    QWidget *m_boxParent;
    QString m_text;
    QList<Waited> m_threads;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    QEventLoop *m_loop = nullptr;
    // The modal box that was active when the wait began, if any.
    QPointer<QWidget> m_baseModal;
    bool m_graceOver = false;
    WaitDialog *m_box = nullptr;
    QString m_boxNames;
};

} // namespace KvMeasStudio

#endif
