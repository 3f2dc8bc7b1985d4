#ifndef KVMEAS_DEVOUTASYNCDAC_H
#define KVMEAS_DEVOUTASYNCDAC_H

#include "../../Error.h"

namespace KvMeas {

// Writes single DAC values at once; values in the channel's unit.
class DevOutAsyncDac {
public:
    virtual ~DevOutAsyncDac() = default;

    Error outAsyncDac(int ch, double val) { return protOutAsyncDac(ch, val); }

protected:
    virtual Error protOutAsyncDac(int ch, double val) = 0;
};

} // namespace KvMeas

#endif
