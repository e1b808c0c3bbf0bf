/*
 * Holds the one console state of the process and funnels each driver request through Control. The
 * state starts zeroed on first use, so handles are null and the handler chain is empty until
 * start-up fills them.
 */
#include "consolestate.h"

#include "coredll.h"

namespace port {

ConsoleState &Console() {
    static ConsoleState state = {};
    return state;
}

BOOL Control(HANDLE console, DWORD code, LPVOID input, DWORD input_size, LPVOID output,
             DWORD output_size, LPDWORD returned) {
    // The substitute word is shared, so its value means nothing afterwards.
    if (returned == nullptr) returned = &Console().ignored_size;
    return DeviceIoControl(console, code, input, input_size, output, output_size, returned,
                           nullptr);
}

void CloseKeepingLastError(HANDLE device) {
    DWORD error = GetLastError();
    CloseHandle(device);
    SetLastError(error);
}

WirePointer MappedForDriver(const void *pointer) {
    return AsGiven(MapPtrToProcess(const_cast<void *>(pointer), GetCurrentProcess()));
}

WirePointer AsGiven(const void *pointer) {
    return static_cast<WirePointer>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace port
