/*
 * Maps each M730_ERR_ code to a fixed English message for display, with one case per listed code
 * and a fallback for anything else. The returned pointers are string literals with static storage,
 * so callers may keep them for the life of the program but must not free or modify them.
 */
#include "m730api.h"

extern "C" const char *M730_GetErrorString(int err)
{
    switch (err) {
    case M730_ERR_OK: return "No error";
    case M730_ERR_INVALID_PARAMETER: return "Invalid parameter";
    case M730_ERR_INVALID_HANDLE: return "Invalid device handle";
    case M730_ERR_DEVICE_NOT_OPENED: return "Device is not opened";
    case M730_ERR_DEVICE_OPEN: return "Cannot open device";
    case M730_ERR_DEVICE_NOT_FOUND: return "Device not found";
    case M730_ERR_NULL_POINTER: return "Null pointer argument";
    case M730_ERR_TIMEOUT: return "Operation timed out";
    case M730_ERR_BUSY: return "Device is busy: data stream is running";
    case M730_ERR_IO: return "Data transfer error";
    case M730_ERR_ADC_OVERFLOW: return "ADC buffer overflow";
    case M730_ERR_DATA_ALIGN: return "ADC data misaligned";
    case M730_ERR_NO_STREAMS: return "No data stream enabled";
    case M730_ERR_STREAM_NOT_RUNNING: return "Data stream is not running";
    case M730_ERR_NOT_SUPPORTED: return "Not supported by this device";
    case M730_ERR_FIRMWARE_FILE: return "Cannot read firmware file";
    case M730_ERR_FIRMWARE: return "Invalid firmware";
    case M730_ERR_CYCLE_SIZE: return "Invalid cyclic buffer size";
    case M730_ERR_NOT_IMPLEMENTED: return "Function not implemented";
    case M730_ERR_CYCLE_NOT_LOADED: return "Cyclic buffer is not loaded";
    case M730_ERR_MEMORY: return "Memory allocation error";
    case M730_ERR_DEVICE_DISCONNECTED: return "Device disconnected";
    case M730_ERR_INVALID_CONFIG: return "Invalid device configuration";
    case M730_ERR_NETWORK: return "No response from device";
    case M730_ERR_WRONG_PASSWORD: return "Wrong password";
    case M730_ERR_BOOTLOADER: return "Device is in bootloader mode";
    case M730_ERR_ADDR_RESOLVE: return "Cannot resolve device address";
    case M730_ERR_BUFFER_TOO_SMALL: return "Buffer too small";
    case M730_ERR_INVALID_DEVICE: return "Invalid device";
    // Any other value, positive numbers included, gets this text rather than null, so the result
    // can be printed without a check.
    default: return "Unknown error";
    }
}
