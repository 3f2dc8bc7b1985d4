#ifndef KVMEAS_DEVINASYNCDIG_H
#define KVMEAS_DEVINASYNCDIG_H

#include "../../Error.h"

namespace KvMeas {

// Reads the digital inputs at once, outside any stream.
class DevInAsyncDig {
public:
    Error inAsyncDig(unsigned *val) { return protInAsyncDig(val); }

protected:
    ~DevInAsyncDig() = default;
    virtual Error protInAsyncDig(unsigned *val) = 0;
};

} // namespace KvMeas

#endif
