#ifndef KVTEST_SIMCLOCK_H
#define KVTEST_SIMCLOCK_H

#include <QStringList>

#include "m730sim.h"

// For tests that link the stand-in's control library (m730sim).

namespace KvTest {

// Puts the simulated modules with these serial numbers on the stand-in's
// manual clock (call it while they do not run): time passes on them only
// when the test feeds the clock, so however long a busy machine starves
// the test, no module overflows or stops on its own.
inline bool useManualClock(const QStringList &serials)
{
    for (const QString &serial : serials) {
        if (m730sim_set_pacing(m730sim_module_find(qPrintable(serial)), M730SIM_PACING_MANUAL) != 0)
            return false;
    }
    return true;
}

// Moves the manual clock on by `step` seconds while the ADC buffer of every
// module named holds less than a quarter of what it can: data flow as they
// are read, and never more than a buffer takes (a module unplugged meanwhile
// holds nothing back). False when it stood.
inline bool feedClock(const QStringList &serials, double step = 0.05)
{
    for (const QString &serial : serials) {
        m730sim_state st;
        if (m730sim_get_state(m730sim_module_find(qPrintable(serial)), &st) != 0)
            continue;
        if (st.running && st.adc_fifo_words >= st.adc_fifo_capacity / 4)
            return false;
    }
    return m730sim_clock_advance(step) == 0;
}

} // namespace KvTest

#endif
