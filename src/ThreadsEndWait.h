#ifndef KVMEASSTUDIO_THREADSENDWAIT_H
#define KVMEASSTUDIO_THREADSENDWAIT_H

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QEventLoop;
class QThread;
class QWidget;
class WaitDialog;

namespace KvMeasStudio {

// Waits for threads to end with the event loop running, so the window keeps
// painting while a thread sits in a module call. A wait that outlasts a short
// grace shows a modal wait box naming what is still waited for.
class ThreadsEndWait : public QObject {
    Q_OBJECT
public:
    // `text` holds %1 for the names of the threads still running.
    ThreadsEndWait(QWidget *boxParent, const QString &text);
    ~ThreadsEndWait() override;

    void add(QThread *thread, const QString &name);

    // True once every thread has ended; false when the deadline came first.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Brings the deadline of a wait in progress forward (or sets it for the
    // next one).
    void limit(QDeadlineTimer deadline);

    // The box, while it is shown.
    WaitDialog *box() const { return m_box; }
    // Names of the threads still running, comma-separated.
    QString pendingNames() const;

    // Time a wait may take before the box comes up, ms.
    static const int graceMs = 300;

private slots:
    void check();
    void showBox();

private:
    struct Waited {
        QPointer<QThread> thread;
        QString name;
    };
    bool allEnded() const;

    QWidget *m_boxParent;
    QString m_text;
    QList<Waited> m_threads;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    QEventLoop *m_loop = nullptr;
    WaitDialog *m_box = nullptr;
    QString m_boxNames;
};

} // namespace KvMeasStudio

#endif
