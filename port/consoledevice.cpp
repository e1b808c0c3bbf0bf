// Console exports that open the console device themselves, send one request
// on it and close it again.
#include "consoleapi.h"
#include "consolestate.h"
#include "coredll.h"

namespace {

// Opens the console device for writing; INVALID_HANDLE_VALUE when it cannot.
HANDLE OpenConsoleDevice() {
    return CreateFileW(port::Console().device_name, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The request's result, or `on_open_failure` when the device does not open.
BOOL OnDevice(DWORD code, LPVOID input, LPVOID output, DWORD output_size, LPDWORD returned,
              BOOL on_open_failure) {
    HANDLE device = OpenConsoleDevice();
    if (device == INVALID_HANDLE_VALUE) return on_open_failure;
    BOOL result = port::Control(device, code, input, 0, output, output_size, returned);
    port::CloseKeepingLastError(device);
    return result;
}

DWORD GetTitle(DWORD code, LPVOID title, DWORD size) {
    DWORD returned = 0;
    return OnDevice(code, nullptr, title, size, &returned, FALSE) ? returned : 0;
}

}  // namespace

extern "C" BOOL GetNumberOfConsoleMouseButtons(LPDWORD buttons) {
    return OnDevice(port::kGetMouseButtons, nullptr, buttons, sizeof(DWORD), nullptr, FALSE);
}

extern "C" BOOL GenerateConsoleCtrlEvent(DWORD event, DWORD process_group) {
    DWORD arguments[2] = {event, process_group};
    return OnDevice(port::kGenerateCtrlEvent, arguments, nullptr, 0, nullptr, FALSE);
}

extern "C" BOOL SetConsoleTitleW(LPCWSTR title) {
    return OnDevice(port::kSetTitleW, const_cast<WCHAR *>(title), nullptr, 0, nullptr, FALSE);
}

extern "C" BOOL SetConsoleTitleA(LPCSTR title) {
    return OnDevice(port::kSetTitleA, const_cast<CHAR *>(title), nullptr, 0, nullptr, FALSE);
}

extern "C" DWORD GetConsoleTitleW(LPWSTR title, DWORD size) {
    return GetTitle(port::kGetTitleW, title, size);
}

extern "C" DWORD GetConsoleTitleA(LPSTR title, DWORD size) {
    return GetTitle(port::kGetTitleA, title, size);
}
