#ifndef KVMEAS_UNIT_H
#define KVMEAS_UNIT_H

#include "EnumNamedValue.h"

namespace KvMeas {

// A physical unit. Units are static objects, compared by pointer and never deleted.
class Unit : public EnumNamedValue<int> {
public:
    // A value in this unit times multipler() is the value in baseUnit().
    virtual double multipler() const = 0;
    virtual const Unit *baseUnit() const = 0;

protected:
    ~Unit() = default;
};

} // namespace KvMeas

#endif
