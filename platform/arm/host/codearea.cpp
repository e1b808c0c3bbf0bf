/*
 * Reserves executable memory in whole pages, either around a requested address or wherever the
 * system chooses. Both entry points round the size up, share one mapping helper that adds the
 * guard page, and fill in the area only on success.
 */
#include "codearea.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

uint32_t pagesize() { return static_cast<uint32_t>(sysconf(_SC_PAGESIZE)); }

uint32_t roundpage(uint64_t n) {
    uint64_t page = pagesize();
    return static_cast<uint32_t>((n + page - 1) / page * page);
}

// Maps `bytes` and a guard page after them at `start` (0: anywhere); the
// whole mapping must stay below the top of the 32-bit address space.
void *mapwithguard(uint32_t start, uint32_t bytes) {
    // Summed in 64 bits, since a 32-bit sum could wrap and pass the test.
    if (static_cast<uint64_t>(start) + bytes + pagesize() > 0xFFFFFFFFull) return nullptr;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (start ? MAP_FIXED_NOREPLACE : 0);
    void *p = mmap(reinterpret_cast<void *>(static_cast<uintptr_t>(start)), bytes + pagesize(),
                   PROT_READ | PROT_WRITE | PROT_EXEC, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (start && reinterpret_cast<uintptr_t>(p) != start) {  // taken as a hint: refuse
        munmap(p, bytes + pagesize());
        return nullptr;
    }
    mprotect(static_cast<char *>(p) + bytes, pagesize(), PROT_NONE);
    return p;
}

}  // namespace

bool mapat(uint32_t address, uint32_t size, codearea &area) {
    uint32_t start = address / pagesize() * pagesize();
    uint64_t wanted = static_cast<uint64_t>(address - start) + size;
    // Page zero is refused because a start of 0 tells mapwithguard to map anywhere.
    if (start == 0 || wanted > 0xFFFFFFFFull - start) return false;
    uint32_t bytes = roundpage(wanted ? wanted : 1);
    if (!mapwithguard(start, bytes)) return false;
    // With 4096-byte pages, address 0x10010 and size 0x20 map 0x10000 to 0x11000, giving a usable
    // size of 0xFF0.
    area = {address, start + bytes - address};
    return true;
}

bool mapanywhere(uint32_t size, codearea &area) {
    // Leaves one page for rounding up and one for the guard, so neither 32-bit sum wraps.
    if (size > 0xFFFFFFFFu - 2 * pagesize()) return false;
    uint32_t bytes = roundpage(size ? size : 1);
    void *p = mapwithguard(0, bytes);
    if (!p) return false;
    area = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)), bytes};
    return true;
}
