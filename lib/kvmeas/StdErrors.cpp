/*
 * Builds the library's own errors on demand. Each function returns a new Error with a fixed code,
 * a translated text and the library's error type, so callers can compare codes or show the text.
 */
#include "StdErrors.h"

namespace KvMeas {

Error StdErrors::SendBusy()
{
    // Returned by the frame sender when a non-empty block is taken over not at all, and by m730
    // sends that find earlier data still pending.
    return Error(-2, tr("Data sending in progress. No free space for new data"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::OutGenRunning()
{
    return Error(-7, tr("Output generation already running"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::OutSignalPointCount()
{
    return Error(-7, tr("Output signal requires too many points"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::InvalidConfigType()
{
    return Error(-8, tr("Invalid configuration type"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::UnsupOutSyncRamMode()
{
    return Error(-10, tr("Unsupported synchronous output generation mode"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::InvalidParameter()
{
    return Error(-3, tr("Invalid parameter"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::OutSignalInvalidParams()
{
    return Error(-20, tr("Output signal has invalid parameters: the frequency must be above 0 and every value finite"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::OutGenFreqInvalid()
{
    return Error(-21, tr("Invalid output generation frequency"), Error::ERRTYPE_KVMEAS);
}

Error StdErrors::OutOfMemory()
{
    return Error(-22, tr("Not enough memory for output data"), Error::ERRTYPE_KVMEAS);
}

} // namespace KvMeas
