// Zeroed blocks from the system's anonymous mappings, which give pages only
// when they are first touched. Elsewhere (WebAssembly) calloc.
#include "core/zeroed_pages.h"
#include <cstdlib>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t page_size() {
    static const size_t size = (size_t)sysconf(_SC_PAGESIZE);
    return size;
}

size_t whole_pages(size_t bytes) { return (bytes + page_size() - 1) / page_size() * page_size(); }

// The block: a guard page, then each part in whole pages followed by a guard page.
size_t block_bytes(const size_t *sizes, size_t count) {
    size_t total = page_size();
    for (size_t i = 0; i < count; i++) total += whole_pages(sizes[i]) + page_size();
    return total;
}

}  // namespace

bool map_zeroed_parts(const size_t *sizes, void **parts, size_t count) {
    const size_t total = block_bytes(sizes, count);
    void *block = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    char *at = static_cast<char *>(block) + page_size();
    for (size_t i = 0; i < count; i++) {
        if (sizes[i] && mprotect(at, whole_pages(sizes[i]), PROT_READ | PROT_WRITE) != 0) {
            munmap(block, total);
            return false;
        }
        parts[i] = at;
        at += whole_pages(sizes[i]) + page_size();
    }
    return true;
}

void unmap_zeroed_parts(void *first, const size_t *sizes, size_t count) {
    if (first) munmap(static_cast<char *>(first) - page_size(), block_bytes(sizes, count));
}

#else

// One calloc for all the parts, which lie one after the other in it.
bool map_zeroed_parts(const size_t *sizes, void **parts, size_t count) {
    size_t total = 0;
    for (size_t i = 0; i < count; i++) total += (sizes[i] + 15) / 16 * 16;
    char *block = static_cast<char *>(std::calloc(total ? total : 1, 1));
    if (!block) return false;
    for (size_t i = 0; i < count; i++) {
        parts[i] = block;
        block += (sizes[i] + 15) / 16 * 16;
    }
    return true;
}

void unmap_zeroed_parts(void *first, const size_t *, size_t) { std::free(first); }

#endif
