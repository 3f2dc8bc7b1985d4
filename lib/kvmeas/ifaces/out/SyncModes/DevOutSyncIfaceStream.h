/*
 * Device calls that stream generation relies on: init, start, stop with a timeout, and the number
 * of points to preload, on top of the shared sending calls.
 */
#ifndef KVMEAS_DEVOUTSYNCIFACESTREAM_H
#define KVMEAS_DEVOUTSYNCIFACESTREAM_H

#include "DevOutSyncIfaceSend.h"

namespace KvMeas {

// Device primitives of stream output.
class DevOutSyncIfaceStream : public virtual DevOutSyncIfaceSend {
public:
    virtual Error privOutStreamInit() = 0;
    virtual Error privOutStreamStart() = 0;
    virtual Error privOutStreamStop(unsigned tout) = 0;
    virtual unsigned privOutStreamPreloadPoints() = 0;
};

} // namespace KvMeas

#endif
