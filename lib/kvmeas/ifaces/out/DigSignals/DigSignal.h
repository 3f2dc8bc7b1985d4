#ifndef KVMEAS_DIGSIGNAL_H
#define KVMEAS_DIGSIGNAL_H

#include "../OutSignal.h"

namespace KvMeas {

// A signal of one digital output line; its points are levels, 0 or 1.
class DigSignal : public OutSignal {
public:
    DigSignal(const QString &typeName, unsigned min_points, double freq)
        : OutSignal(typeName, min_points, freq, true)
    {
    }

    virtual quint32 signalGenNextPoint() = 0;
};

} // namespace KvMeas

#endif
