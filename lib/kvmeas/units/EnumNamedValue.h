/*
 * Interface pairing a code of type T with a name; deleting through it is disallowed.
 */
#ifndef KVMEAS_ENUMNAMEDVALUE_H
#define KVMEAS_ENUMNAMEDVALUE_H

#include <QString>

namespace KvMeas {

template <typename T>
class EnumNamedValue {
public:
    virtual T code() const = 0;
    virtual QString name() const = 0;

protected:
    ~EnumNamedValue() = default;
};

} // namespace KvMeas

#endif
