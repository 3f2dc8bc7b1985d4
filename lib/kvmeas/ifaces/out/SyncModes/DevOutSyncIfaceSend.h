#ifndef KVMEAS_DEVOUTSYNCIFACESEND_H
#define KVMEAS_DEVOUTSYNCIFACESEND_H

#include "../../../Error.h"

namespace KvMeas {

// Sending generated blocks to a device; a virtual base of the stream and
// cycle primitives so that a device implementing both has it once.
class DevOutSyncIfaceSend {
public:
    virtual ~DevOutSyncIfaceSend() = default;

    // Takes a whole block or nothing: SendBusy when the device has no room now.
    virtual Error privOutSyncSendData(const double *dac_data, unsigned dac_size, const unsigned *dig_data,
                                      unsigned dig_size, unsigned flags, unsigned tout) = 0;
    virtual Error privOutSyncFlushData(unsigned tout) = 0;
    virtual bool privOutSyncUnderflowOccured() = 0;
};

} // namespace KvMeas

#endif
