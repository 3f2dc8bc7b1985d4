#include "ManualPace.h"

#include "m730sim.h"

namespace E2eRig {

namespace {
const int tickMs = 10;
} // namespace

ManualPace::ManualPace(const QStringList &serials, QObject *parent) : QObject(parent)
{
    for (const QString &serial : serials) {
        const int id = m730sim_module_find(serial.toLatin1().constData());
        m_ok = m_ok && id > 0 && m730sim_set_pacing(id, M730SIM_PACING_MANUAL) == 0;
        m_ids.append(id);
    }
    connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
    m_wall.start();
    m_timer.start(tickMs);
}

ManualPace::~ManualPace()
{
    for (int id : qAsConst(m_ids))
        m730sim_set_pacing(id, M730SIM_PACING_REAL);
}

void ManualPace::tick()
{
    m_behindMs += double(m_wall.restart());
    for (int id : qAsConst(m_ids)) {
        m730sim_state st;
        if (m730sim_get_state(id, &st) != 0)
            continue;
        if (st.running && st.adc_fifo_words >= st.adc_fifo_capacity / 4)
            return;
    }
    const double step = qMin(m_behindMs, double(maxStepMs));
    if (step <= 0)
        return;
    m730sim_clock_advance(step / 1000.0);
    m_behindMs -= step;
}

} // namespace E2eRig
