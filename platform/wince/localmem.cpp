/*
 * Serves fixed-block allocations from the host heap, with a process-wide counter that can force
 * failures.
 */
#include "localmem.h"

#include <atomic>
#include <cstdlib>

#include "lasterror.h"

namespace {
std::atomic<unsigned> failures_left{0};

bool ConsumeFailure() {
    unsigned left = failures_left.load();
    while (left > 0) {
        // A failed exchange reloads left, so threads racing for the last forced failure use it
        // once and the counter never wraps below 0.
        if (failures_left.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}
}  // namespace

namespace wce {
void FailNextAllocations(unsigned count) { failures_left.store(count); }
}  // namespace wce

extern "C" HLOCAL LocalAlloc(UINT flags, UINT bytes) {
    if ((flags & ~LMEM_ZEROINIT) != LMEM_FIXED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void *block = nullptr;
    if (!ConsumeFailure()) {
        // malloc may return null for 0 bytes, which would be reported as lack of memory.
        size_t size = bytes == 0 ? 1 : bytes;
        block = (flags & LMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
    }
    if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

extern "C" HLOCAL LocalFree(HLOCAL block) {
    std::free(block);
    return nullptr;
}
