// Devices: opening a device by name (CreateFileW) and its I/O-control call.
#pragma once
#include "files_api.h"  // FILE_ATTRIBUTE_NORMAL
#include "win32types.h"

#define GENERIC_READ     0x80000000u
#define GENERIC_WRITE    0x40000000u
#define FILE_SHARE_READ  0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW       1u
#define CREATE_ALWAYS    2u
#define OPEN_EXISTING    3u

namespace wce {

struct OpenRequest {
    LPCWSTR name;
    DWORD access;
    DWORD share;
    LPVOID security;
    DWORD disposition;
    DWORD flags;
    HANDLE template_file;
};

// A driver behind one or more device names. The layer calls it on the
// caller's thread, which meanwhile counts as running in the driver's process.
class DeviceDriver {
public:
    virtual ~DeviceDriver() = default;
    virtual bool Serves(LPCWSTR name) const = 0;
    // FALSE, with the last error set, refuses the open.
    virtual BOOL Open(const OpenRequest &request) = 0;
    virtual void Opened(const OpenRequest &, HANDLE) {}
    virtual BOOL IoControl(HANDLE handle, DWORD code, LPVOID input, DWORD input_size, LPVOID output,
                           DWORD output_size, LPDWORD returned, LPVOID overlapped) = 0;
    virtual void Closed(HANDLE) {}
};

// A handle on the driver's device that no open request made (the standard streams).
HANDLE OpenDeviceHandle(DeviceDriver *driver);

}  // namespace wce

extern "C" {
// Opens a device by name; INVALID_HANDLE_VALUE with the last error set on failure
// (ERROR_FILE_NOT_FOUND for a name no driver serves).
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPVOID security, DWORD disposition,
                   DWORD flags, HANDLE template_file);
BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD input_size, LPVOID output,
                     DWORD output_size, LPDWORD returned, LPVOID overlapped);
}
