// Console exports for modes, cursor, window and screen buffers.
#include "consoleapi.h"
#include "consolestate.h"
#include "coredll.h"

using port::Control;

// The driver writes straight into the caller's word; nothing here sets it when the request fails.
extern "C" BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
    return Control(console, port::kGetMode, nullptr, 0, mode, sizeof(DWORD));
}

extern "C" BOOL SetConsoleMode(HANDLE console, DWORD mode) {
    // The address of a parameter is enough, because the request is made without an overlapped
    // record and the value is needed only until Control returns.
    return Control(console, port::kSetMode, &mode, sizeof mode, nullptr, 0);
}

extern "C" BOOL GetConsoleScreenBufferInfo(HANDLE console,
                                           CONSOLE_SCREEN_BUFFER_INFO *information) {
    return Control(console, port::kGetScreenBufferInfo, nullptr, 0, information,
                   sizeof *information);
}

extern "C" COORD GetLargestConsoleWindowSize(HANDLE console) {
    // Starts at zero because the request's result is not checked; a caller sees 0 by 0 if nothing
    // is written.
    COORD largest = {0, 0};
    Control(console, port::kGetLargestWindow, nullptr, 0, &largest, 0);
    return largest;
}

extern "C" BOOL GetConsoleCursorInfo(HANDLE console, CONSOLE_CURSOR_INFO *information) {
    return Control(console, port::kGetCursorInfo, nullptr, 0, information, sizeof *information);
}

extern "C" BOOL SetConsoleCursorInfo(HANDLE console, const CONSOLE_CURSOR_INFO *information) {
    // The cast drops const only to fit Control; the structure is passed as input.
    return Control(console, port::kSetCursorInfo, const_cast<CONSOLE_CURSOR_INFO *>(information),
                   sizeof *information, nullptr, 0);
}

extern "C" BOOL SetConsoleCursorPosition(HANDLE console, COORD position) {
    return Control(console, port::kSetCursorPosition, &position, sizeof position, nullptr, 0);
}

extern "C" BOOL SetConsoleActiveScreenBuffer(HANDLE console) {
    // The handle is used twice: as the target of the request and, cut to 32 bits, as its input
    // data. Handles are 32 bits wide on the platform, so no part is lost there.
    DWORD handle_value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(console));
    return Control(console, port::kSetActiveBuffer, &handle_value, sizeof handle_value, nullptr, 0);
}

extern "C" BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size) {
    return Control(console, port::kSetBufferSize, &size, sizeof size, nullptr, 0);
}

// The absolute-coordinates flag does not reach the driver.
extern "C" BOOL SetConsoleWindowInfo(HANDLE console, BOOL, const SMALL_RECT *window) {
    // The size comes from the type alone, so sizeof does not read through the pointer.
    return Control(console, port::kSetWindowInfo, const_cast<SMALL_RECT *>(window), sizeof *window,
                   nullptr, 0);
}

extern "C" BOOL SetConsoleTextAttribute(HANDLE console, WORD attribute) {
    // Two bytes are sent, the size of a WORD, where SetConsoleMode sends four.
    return Control(console, port::kSetTextAttribute, &attribute, sizeof attribute, nullptr, 0);
}

// The flags and screen-buffer data are not used. A handle whose request
// fails is closed before -1 is returned.
extern "C" HANDLE CreateConsoleScreenBuffer(DWORD access, DWORD share, LPVOID security, DWORD,
                                            LPVOID) {
    // CREATE_NEW sets this open apart from those that use the existing console. The name is the
    // one stored by __consoleinit and is empty before it has run.
    HANDLE buffer = CreateFileW(port::Console().device_name, access, share, security, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (buffer == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    DWORD handle_value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(buffer));
    // The open handle becomes a screen buffer only through this request, which carries the
    // handle's own value. On success ownership passes to the caller.
    if (Control(buffer, port::kNewScreenBuffer, &handle_value, sizeof handle_value, nullptr, 0))
        return buffer;
    // A plain CloseHandle could replace the error of the failed request, which the caller may want
    // to read.
    port::CloseKeepingLastError(buffer);
    return INVALID_HANDLE_VALUE;
}
