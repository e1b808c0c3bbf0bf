// The console module state of the port library (one per process) and the
// request helpers that every console export uses.
#pragma once
#include "consolewire.h"

namespace port {

struct HandlerNode {
    HandlerNode *next;
    PHANDLER_ROUTINE handler;
};

struct ConsoleState {
    HANDLE standard[3];     // standard input, output and error
    WCHAR device_name[6];   // device path of the standard output stream
    DWORD main_thread;      // the thread that ran __consoleinit
    HandlerNode *handlers;  // newest first
    DWORD ignored_size;     // returned size of the calls that do not read it
    bool default_installed;
};

ConsoleState &Console();

// One control request with no overlapped record; `returned` null means the
// shared returned-size word.
BOOL Control(HANDLE console, DWORD code, LPVOID input, DWORD input_size, LPVOID output,
             DWORD output_size, LPDWORD returned = nullptr);

// Closes a handle of the console device; the last error stays that of the
// request made on it.
void CloseKeepingLastError(HANDLE device);

// A pointer mapped for the current process, as a wire value.
WirePointer MappedForDriver(const void *pointer);
// A pointer passed as the caller gave it.
WirePointer AsGiven(const void *pointer);

}  // namespace port
