// Error codes and kinds the loader reports in its output lines.
#ifndef TARVO_ERRORS_H
#define TARVO_ERRORS_H

namespace tarvo {

enum ErrorCode {
    ErrInvalidOption = -1,
    ErrInsufficientArguments = -2,
    ErrInvalidInterface = -3,
    ErrFirmwareFileOpen = -4,
    ErrDeviceNotFound = -9,
    ErrInvalidDevice = -11,
    ErrInvalidSerial = -12,
    ErrInvalidDevmode = -13,
    ErrInvalidOutputFmt = -16,
    ErrTftpIpAddr = -205,
    ErrFirmwareForInvalidDevice = -1002,
    ErrFlashWrite = -1005,
    ErrInvalidApplSize = -1021
};

extern const char *const kErrTypeUtility;
extern const char *const kErrTypeDevice;
extern const char *const kErrTypeIface;

} // namespace tarvo

#endif
