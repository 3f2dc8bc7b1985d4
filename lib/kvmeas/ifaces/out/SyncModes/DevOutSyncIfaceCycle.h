#ifndef KVMEAS_DEVOUTSYNCIFACECYCLE_H
#define KVMEAS_DEVOUTSYNCIFACECYCLE_H

#include <cstddef>
#include "DevOutSyncIfaceSend.h"

namespace KvMeas {

class OutRamSignalGenerator;

// Device primitives of cycle output.
class DevOutSyncIfaceCycle : public virtual DevOutSyncIfaceSend {
public:
    // Largest cycle in points per channel for these signals; 0 = no limit.
    virtual size_t outCycleGenMaxSize(const OutRamSignalGenerator *generator) const
    {
        (void)generator;
        return 0;
    }
    virtual Error privOutCycleLoadStart(const OutRamSignalGenerator *generator, size_t size) = 0;
    virtual Error privOutCycleLoadFinish() = 0;
    virtual Error privOutCycleGenStart() = 0;
    virtual Error privOutCycleGenStopRequest(unsigned tout) = 0;
    virtual Error privOutCycleGenStop() = 0;
};

} // namespace KvMeas

#endif
