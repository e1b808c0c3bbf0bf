// Loading a library and finding its exports, as a program of the platform does.
// The library's exports serve only those who ask for them by name: they never
// take the place of the host's functions of the same names.
#pragma once
#include "win32types.h"

typedef void *HMODULE;
typedef void (*FARPROC)(void);

extern "C" {
// Null with ERROR_MOD_NOT_FOUND when the library cannot be loaded.
HMODULE LoadLibraryW(LPCWSTR path);
// Null with ERROR_PROC_NOT_FOUND when the library has no such export.
FARPROC GetProcAddressA(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
}

namespace wce {
// The layer's way to reach a library's export (a driver calling back into
// the port library): the program's own names first, then every library
// loaded with LoadLibraryW. Null when none has it.
FARPROC FindExport(const char *name);
}  // namespace wce
