// Console exports that do not reach the driver.
#include "consoleapi.h"
#include "coredll.h"

namespace {

// Asks the C run-time stream each time instead of using the handles stored by __consoleinit, so
// GetStdHandle works before that start-up has run.
HANDLE StandardStreamHandle(int number) { return _fileno(_getstdfilex(number)); }

}  // namespace

extern "C" HANDLE GetStdHandle(DWORD which) {
    switch (which) {
        case STD_INPUT_HANDLE: return StandardStreamHandle(0);
        case STD_OUTPUT_HANDLE: return StandardStreamHandle(1);
        case STD_ERROR_HANDLE: return StandardStreamHandle(2);
        // An unknown selector leaves the last error untouched.
        default: return INVALID_HANDLE_VALUE;
    }
}

extern "C" BOOL SetStdHandle(DWORD, HANDLE) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

// The stream lookup is made for its effect alone; its handle is dropped and cannot change the
// result.
extern "C" BOOL AllocConsole(void) {
    (void)StandardStreamHandle(1);
    return TRUE;
}

extern "C" BOOL FreeConsole(void) { return TRUE; }

extern "C" BOOL SetConsoleCP(UINT) { return TRUE; }

extern "C" BOOL SetConsoleOutputCP(UINT) { return TRUE; }

extern "C" UINT GetConsoleCP(void) { return GetACP(); }

extern "C" UINT GetConsoleOutputCP(void) { return GetACP(); }

extern "C" void __consoleexit(void) {}
