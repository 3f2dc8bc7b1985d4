/*
 * Builds the shared success value: code 0, type ERRTYPE_KVMEAS and a translated "Ok" message.
 */
#include "Error.h"

#include <QCoreApplication>

namespace KvMeas {

Error Error::Success()
{
    return Error(0, QCoreApplication::translate("QObject", "Ok"), ERRTYPE_KVMEAS);
}

} // namespace KvMeas
