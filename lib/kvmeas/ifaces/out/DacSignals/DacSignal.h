#ifndef KVMEAS_DACSIGNAL_H
#define KVMEAS_DACSIGNAL_H

#include "../OutSignal.h"

namespace KvMeas {

// A signal of a DAC channel; its points are values in the DAC's unit.
class DacSignal : public OutSignal {
public:
    DacSignal(const QString &typeName, unsigned min_points, double freq, bool periodStrictPoints)
        : OutSignal(typeName, min_points, freq, periodStrictPoints)
    {
    }

    virtual double signalGenNextPoint() = 0;
};

} // namespace KvMeas

#endif
