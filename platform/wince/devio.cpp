/*
 * Opens devices by name and routes control calls to the driver behind them. CreateFileW picks the
 * first driver that serves the name, lets it accept or refuse the request, and only then takes a
 * slot in the handle table; DeviceIoControl finds the driver again through that handle. The
 * handle's object holds a plain pointer to its driver, so a driver must outlive its handles.
 */
#include "devio.h"

#include "consoleselect.h"
#include "handles.h"
#include "lasterror.h"
#include "threadctl.h"

namespace {

class DeviceHandle : public wce::KernelObject {
public:
    explicit DeviceHandle(wce::DeviceDriver *driver) : driver_(driver) {}
    wce::DeviceDriver *driver() const { return driver_; }
    // The slot is already empty when this runs, so the driver can use the value to find its own
    // records but not to look the object up.
    void HandleClosed(HANDLE handle) override { driver_->Closed(handle); }

private:
    wce::DeviceDriver *driver_;
};

wce::DeviceDriver *DriverFor(LPCWSTR name) {
    // The drivers of this layer.
    wce::DeviceDriver *const drivers[] = {&wce::ActiveConsoleDriver()};
    if (name == nullptr) return nullptr;
    for (wce::DeviceDriver *driver : drivers) {
        if (driver->Serves(name)) return driver;
    }
    return nullptr;
}

}  // namespace

namespace wce {

HANDLE OpenDeviceHandle(DeviceDriver *driver) {
    return InsertHandle(std::make_shared<DeviceHandle>(driver));
}

}  // namespace wce

extern "C" HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPVOID security,
                              DWORD disposition, DWORD flags, HANDLE template_file) {
    wce::DeviceDriver *driver = DriverFor(name);
    if (driver == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    wce::OpenRequest request{name, access, share, security, disposition, flags, template_file};
    if (!driver->Open(request)) return INVALID_HANDLE_VALUE;
    HANDLE handle = wce::OpenDeviceHandle(driver);
    // InsertHandle has set the last error; Opened is not called for this request.
    if (handle == nullptr) return INVALID_HANDLE_VALUE;
    driver->Opened(request, handle);
    return handle;
}

extern "C" BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD input_size,
                                LPVOID output, DWORD output_size, LPDWORD returned,
                                LPVOID overlapped) {
    // A handle of another kind, such as a thread's, fails the cast and is refused like an unknown
    // one. The shared pointer keeps the object alive if another thread closes the handle during
    // the call.
    std::shared_ptr<DeviceHandle> handle = wce::LookupHandleAs<DeviceHandle>(device);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    wce::CallIntoOtherProcess in_driver;
    return handle->driver()->IoControl(device, code, input, input_size, output, output_size,
                                       returned, overlapped);
}
