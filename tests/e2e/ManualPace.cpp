/*
 * Advances the modules' manual clock from a 10 ms GUI timer by the wall time elapsed since the
 * last tick, capped at maxStepMs per tick.
 */
#include "ManualPace.h"

#include "SimClock.h"
#include "m730sim.h"

namespace E2eRig {

namespace {
const int tickMs = 10;
} // namespace

ManualPace::ManualPace(const QStringList &serials, QObject *parent) : QObject(parent), m_serials(serials)
{
    m_ok = KvTest::useManualClock(serials);
    connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
    m_wall.start();
    m_timer.start(tickMs);
}

ManualPace::~ManualPace()
{
    for (const QString &serial : qAsConst(m_serials))
        m730sim_set_pacing(m730sim_module_find(qPrintable(serial)), M730SIM_PACING_REAL);
}

void ManualPace::tick()
{
    m_behindMs += double(m_wall.restart());
    const double step = qMin(m_behindMs, double(maxStepMs));
    // Time that feedClock refuses stays owed: after a 350 ms stall, the ticks feed 100, 100, 100
    // and 50 ms.
    if (step > 0 && KvTest::feedClock(m_serials, step / 1000.0))
        m_behindMs -= step;
}

} // namespace E2eRig
