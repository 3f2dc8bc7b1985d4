#ifndef KVMEAS_DEVOUTASYNCDIG_H
#define KVMEAS_DEVOUTASYNCDIG_H

#include "../../Error.h"

namespace KvMeas {

// Writes the digital output lines at once. A set bit in mask leaves its line
// unchanged; the other lines take their level from val.
class DevOutAsyncDig {
public:
    virtual ~DevOutAsyncDig() = default;

    Error outAsyncDigAll(unsigned val, unsigned mask) { return protOutAsyncDig(val, mask); }

protected:
    virtual Error protOutAsyncDig(unsigned val, unsigned mask) = 0;
};

} // namespace KvMeas

#endif
