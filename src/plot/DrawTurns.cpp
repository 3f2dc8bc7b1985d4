#include "DrawTurns.h"

#include <QCoreApplication>

namespace KvMeasStudio {

DrawTurns::DrawTurns(QObject *parent) : QObject(parent)
{
    // A zero timer fires once per pass of the event loop, after the events
    // posted before it: painting and the blocks to show come in between.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &DrawTurns::runNext);
}

DrawTurns *DrawTurns::instance()
{
    // Lives as long as the application object, in its thread.
    static QPointer<DrawTurns> turns;
    if (!turns)
        turns = new DrawTurns(QCoreApplication::instance());
    return turns;
}

void DrawTurns::request(QObject *owner, std::function<bool()> step)
{
    DrawTurns *t = instance();
    if (!owner || queued(owner))
        return;
    t->m_turns.append(Turn{owner, std::move(step)});
    if (!t->m_timer.isActive())
        t->m_timer.start();
}

void DrawTurns::cancel(QObject *owner)
{
    DrawTurns *t = instance();
    for (int i = 0; i < t->m_turns.size(); ++i) {
        if (t->m_turns.at(i).owner == owner) {
            t->m_turns.removeAt(i);
            return;
        }
    }
}

bool DrawTurns::queued(const QObject *owner)
{
    for (const Turn &turn : qAsConst(instance()->m_turns)) {
        if (turn.owner == owner)
            return true;
    }
    return false;
}

void DrawTurns::runNext()
{
    while (!m_turns.isEmpty()) {
        Turn turn = m_turns.takeFirst();
        if (!turn.owner)
            continue;
        if (turn.step() && turn.owner && !queued(turn.owner))
            m_turns.append(turn);
        break;
    }
    if (!m_turns.isEmpty())
        m_timer.start();
}

} // namespace KvMeasStudio
