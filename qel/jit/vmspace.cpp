#include "vmspace.h"
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

const char *const fault_kinds[3] = {"read", "write", "execute"};

namespace {

constexpr size_t page = 4096;
constexpr size_t round_page(size_t n) { return (n + page - 1) & ~(page - 1); }

constexpr size_t code_bytes = 32u << 20;
constexpr size_t shared_bytes = round_page(sizeof(jit_shared));
constexpr size_t slots_bytes = round_page(arena_size * sizeof(void *));
// The flag of VM byte X lies at watch + X - arena_base, and X itself at base
// + X: were the flags page aligned, the two would lie a whole number of pages
// apart, and every store would be followed by the load of its own flag at
// the same offset within a page. The processor then takes the load for one
// that may depend on the store (it compares the low 12 bits of addresses
// first) and both fall into the same set of the first-level cache; store
// after check in a tight loop ran several times slower. The flags therefore
// start watch_shift bytes into their first page: a flag then lies about
// half a page (31 cache lines) from the offset of its byte within a page.
constexpr size_t watch_shift = 0x840;
constexpr size_t watch_bytes = round_page(watch_shift + arena_size + 4);
constexpr size_t guard_bytes = 64u << 10;
constexpr size_t vm_bytes = size_t(1) << 32;

static_assert(arena_base % page == 0 && arena_size % page == 0,
              "the arena is whole pages, so that a byte past it faults");
static_assert(watch_shift % 64 == 0 && watch_shift % page >= 256 &&
                  page - watch_shift % page >= 256,
              "a flag and its byte lie in cache lines apart, far from a page's multiple");

// Maps length bytes of the object fd from offset at the fixed address at.
bool map_view(void *at, size_t length, int prot, int fd, off_t offset) {
    return mmap(at, length, prot, MAP_SHARED | MAP_FIXED, fd, offset) != MAP_FAILED;
}

}  // namespace

vm_space::~vm_space() {
    if (region_) munmap(region_, region_size_);
    if (writable_) munmap(writable_, writable_size_);
}

bool vm_space::open() {
    const size_t tables = shared_bytes + slots_bytes + watch_bytes;
    region_size_ = code_bytes + tables + guard_bytes + vm_bytes + guard_bytes;
    void *r =
        mmap(nullptr, region_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (r == MAP_FAILED) return false;
    region_ = static_cast<unsigned char *>(r);
    unsigned char *t = region_ + code_bytes;
    shared = reinterpret_cast<jit_shared *>(t);
    base = t + tables + guard_bytes;
    arena = base + arena_base;
    unsigned char *watch_pages = t + shared_bytes + slots_bytes;
    watch = watch_pages + watch_shift;
    if (mprotect(t, shared_bytes, PROT_READ | PROT_WRITE) != 0 ||
        mprotect(watch_pages, watch_bytes, PROT_READ | PROT_WRITE) != 0 ||
        mprotect(arena, round_page(arena_size), PROT_READ | PROT_WRITE) != 0)
        return false;

    // The code and the slots: one object, its pages only made when written.
    const int fd = memfd_create("qel-translated-code", MFD_CLOEXEC);
    if (fd < 0) return false;
    writable_size_ = code_bytes + slots_bytes;
    bool mapped = ftruncate(fd, (off_t)writable_size_) == 0;
    void *w = mapped ? mmap(nullptr, writable_size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
    mapped = w != MAP_FAILED;
    if (mapped) writable_ = static_cast<unsigned char *>(w);
    mapped = mapped && map_view(region_, code_bytes, PROT_READ | PROT_EXEC, fd, 0) &&
             map_view(t + shared_bytes, slots_bytes, PROT_READ, fd, (off_t)code_bytes);
    close(fd);  // the mappings keep the object
    if (!mapped) return false;
    code = region_;
    code_writable = writable_;
    code_size = code_bytes;
    slots = reinterpret_cast<const void *const *>(t + shared_bytes);
    slots_writable = reinterpret_cast<const void **>(writable_ + code_bytes);
    return true;
}
