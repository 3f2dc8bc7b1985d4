/*
 * Wraps the m730sim C interface for the tests: resetting the bench, reading its call trace,
 * finding a module's device record and adding fault rules. The trace is one growing list indexed
 * from zero. A test notes traceCount() before an action and passes that index as `from` to trace()
 * or traceFuncs() to see only the calls the action made. findRecord goes through the module API's
 * own list functions, so the record it returns is one a device object can be built from.
 */
#include "SimBench.h"

#include <vector>

namespace M730DevTest {

bool resetBench(const char *ini)
{
    return m730sim_reset(ini) == 0;
}

int traceCount()
{
    return m730sim_trace_count();
}

QList<Call> trace(int from, const QStringList &funcs)
{
    QList<Call> out;
    const int n = m730sim_trace_count();
    // The count is taken once, on entry. A failed read ends the walk rather than skipping the
    // entry, so the result is always a leading run of the matching calls.
    for (int i = from; i < n; ++i) {
        m730sim_trace_entry e;
        if (m730sim_trace_get(static_cast<unsigned>(i), &e) != 0)
            break;
        const QString func = QString::fromLatin1(e.func);
        // An empty filter keeps every call; otherwise a name must match exactly.
        if (!funcs.isEmpty() && !funcs.contains(func))
            continue;
        out.append({func, QString::fromLatin1(e.args), e.result});
    }
    return out;
}

QStringList traceFuncs(int from, const QStringList &funcs)
{
    QStringList out;
    for (const Call &c : trace(from, funcs))
        out << c.func;
    return out;
}

int calls(const char *func)
{
    return m730sim_trace_calls(func);
}

bool findRecord(const char *listFunc, const QString &serial, t_m730_devrec *rec)
{
    typedef int (*ListFn)(t_m730_devrec *, unsigned, unsigned, unsigned *);
    const QString f = QString::fromLatin1(listFunc);
    // Any name other than the two compared, the N730 list or a misspelt one alike, selects
    // N730_UsbGetDevRecordsList.
    ListFn fn = f == QLatin1String("R36_UsbGetDevRecordsList") ? R36_UsbGetDevRecordsList
              : f == QLatin1String("P730_GetDevRecordsList")   ? P730_GetDevRecordsList
                                                                : N730_UsbGetDevRecordsList;
    unsigned cnt = 0;
    // The first call only counts records; a failure or an empty list means no record.
    if (fn(nullptr, 0, 0, &cnt) < 0 || cnt == 0)
        return false;
    std::vector<t_m730_devrec> recs(cnt);
    // The second call fills at most cnt records, and only the `got` it reports are walked.
    const int got = fn(recs.data(), cnt, 0, nullptr);
    bool found = false;
    for (int i = 0; i < got; ++i) {
        // Only the first record with the serial is copied out. Every other record, later
        // duplicates included, is freed here, so the caller owns just the one returned and must
        // free it.
        if (!found && QString::fromUtf8(recs[i].serial) == serial) {
            *rec = recs[i];
            found = true;
        } else {
            M730_FreeDevRecordList(&recs[i], 1);
        }
    }
    return found;
}

int addFault(const char *func, int code, unsigned after, unsigned count)
{
    m730sim_fault f;
    m730sim_fault_init(&f, func, code);
    f.after_calls = after;
    f.count = count;
    return m730sim_fault_add(&f);
}

int addPartialTransfer(const char *func, int maxWords, unsigned after, unsigned count)
{
    m730sim_fault f;
    // Code 0 with max_words set: the tests use such a rule to let a call succeed while moving at
    // most maxWords words.
    m730sim_fault_init(&f, func, 0);
    f.after_calls = after;
    f.count = count;
    f.max_words = maxWords;
    return m730sim_fault_add(&f);
}

} // namespace M730DevTest
