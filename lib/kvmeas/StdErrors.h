#ifndef KVMEAS_STDERRORS_H
#define KVMEAS_STDERRORS_H

#include <QObject>
#include "Error.h"

namespace KvMeas {

// The library's own error catalogue; a class only for its translation context.
class StdErrors : public QObject {
    Q_OBJECT
public:
    static Error SendBusy();
    static Error OutGenRunning();
    static Error OutSignalPointCount();
    static Error InvalidConfigType();
    static Error UnsupOutSyncRamMode();
    // A request the callee cannot serve as given (e.g. smaller than one data frame).
    static Error InvalidParameter();
    static Error OutSignalInvalidParams();
    static Error OutGenFreqInvalid();
    static Error OutOfMemory();

private:
    StdErrors() = delete;
};

} // namespace KvMeas

#endif
