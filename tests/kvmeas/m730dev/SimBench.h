#ifndef M730DEVTEST_SIMBENCH_H
#define M730DEVTEST_SIMBENCH_H

#include <QList>
#include <QString>
#include <QStringList>
#include "m730sim.h"

namespace M730DevTest {

// One module API call as the stand-in traced it.
struct Call {
    QString func;
    QString args;
    int result;
};

// Loads a bench (INI text; null: the built-in one), dropping every handle,
// fault rule and trace entry. False when the text is rejected.
bool resetBench(const char *ini = nullptr);
// Traced calls from index `from` on, optionally only those whose name is in `funcs`.
QList<Call> trace(int from = 0, const QStringList &funcs = QStringList());
QStringList traceFuncs(int from = 0, const QStringList &funcs = QStringList());
int traceCount();
// How often the function was called since the last reset.
int calls(const char *func);
// The first listed record of a module with this serial, taken from the USB
// or PCI list function named.
bool findRecord(const char *listFunc, const QString &serial, t_m730_devrec *rec);
// Adds a fault rule for func: `code` returned `count` times after `after` calls.
int addFault(const char *func, int code, unsigned after = 0, unsigned count = 1);
int addPartialTransfer(const char *func, int maxWords, unsigned after = 0, unsigned count = 1);

} // namespace M730DevTest

#endif
