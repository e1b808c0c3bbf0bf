#include "vmspace.h"
#include <sys/mman.h>

const char *const fault_kinds[3] = {"read", "write", "execute"};

namespace {

constexpr size_t page = 4096;
constexpr size_t round_page(size_t n) { return (n + page - 1) & ~(page - 1); }

constexpr size_t code_bytes = 32u << 20;
constexpr size_t shared_bytes = round_page(sizeof(jit_shared));
constexpr size_t slots_bytes = round_page(arena_size * sizeof(void *));
constexpr size_t watch_bytes = round_page(arena_size + 4);
constexpr size_t guard_bytes = 64u << 10;
constexpr size_t vm_bytes = size_t(1) << 32;

static_assert(arena_base % page == 0 && arena_size % page == 0,
              "the arena is whole pages, so that a byte past it faults");

}  // namespace

vm_space::~vm_space() {
    if (region_) munmap(region_, region_size_);
}

bool vm_space::open() {
    const size_t tables = shared_bytes + slots_bytes + watch_bytes;
    region_size_ = code_bytes + tables + guard_bytes + vm_bytes + guard_bytes;
    void *r =
        mmap(nullptr, region_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (r == MAP_FAILED) {
        region_ = nullptr;
        return false;
    }
    region_ = static_cast<unsigned char *>(r);
    code = region_;
    code_size = code_bytes;
    unsigned char *t = region_ + code_bytes;
    shared = reinterpret_cast<jit_shared *>(t);
    slots = reinterpret_cast<const void **>(t + shared_bytes);
    watch = t + shared_bytes + slots_bytes;
    base = t + tables + guard_bytes;
    arena = base + arena_base;
    return mprotect(code, code_bytes, PROT_READ | PROT_WRITE | PROT_EXEC) == 0 &&
           mprotect(t, tables, PROT_READ | PROT_WRITE) == 0 &&
           mprotect(arena, round_page(arena_size), PROT_READ | PROT_WRITE) == 0;
}
