#ifndef KVMEASSTUDIO_DRAWTURNS_H
#define KVMEASSTUDIO_DRAWTURNS_H

#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace KvMeasStudio {

// Long drawings of several widgets, cut into steps, take turns in the GUI
// thread: one step per pass of the event loop, whoever asked first going
// first, so that steps of two plots (and the painting that ends each of
// their drawings) never pile up into one long stand-still of the window.
class DrawTurns : public QObject {
    Q_OBJECT
public:
    // The step returns whether the owner has more to do: it then queues
    // again behind the others. An owner is queued once however often it
    // asks; a deleted owner's turn is skipped.
    static void request(QObject *owner, std::function<bool()> step);
    // Drops the owner's queued turn, if any.
    static void cancel(QObject *owner);
    static bool queued(const QObject *owner);

private:
    explicit DrawTurns(QObject *parent);
    static DrawTurns *instance();
    void runNext();

    struct Turn {
        QPointer<QObject> owner;
        std::function<bool()> step;
    };
    QList<Turn> m_turns;
    QTimer m_timer;
};

} // namespace KvMeasStudio

#endif
