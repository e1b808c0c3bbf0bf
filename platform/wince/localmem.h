// The platform's local memory allocation.
#pragma once
#include "win32types.h"

#define LMEM_FIXED    0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR          (LMEM_FIXED | LMEM_ZEROINIT)

typedef void *HLOCAL;

extern "C" {
// A fixed block of `bytes` (zeroed with LMEM_ZEROINIT), or null with
// ERROR_NOT_ENOUGH_MEMORY.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
// Null on success; the block itself when it cannot be released.
HLOCAL LocalFree(HLOCAL block);
}

namespace wce {
// Test control: the next `count` allocations fail.
void FailNextAllocations(unsigned count);
}  // namespace wce
