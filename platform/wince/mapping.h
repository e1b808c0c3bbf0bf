// Pointer mapping for a process. The platform's driver runs in another
// process and reaches a caller's memory through pointers mapped for the
// caller's process. Here every process shares one address space, so a mapped
// pointer is the pointer itself; the layer logs each mapping so that tests can
// see which pointers a caller mapped.
#pragma once
#include <vector>

#include "win32types.h"

extern "C" {
// The pointer as the given process sees it; null with ERROR_INVALID_PARAMETER
// for a process other than the current one.
LPVOID MapPtrToProcess(LPVOID pointer, HANDLE process);
}

namespace wce {
// Pointers passed to MapPtrToProcess since the last ClearMappingLog (at most
// the latest 256).
std::vector<const void *> MappingLog();
void ClearMappingLog();
}  // namespace wce
