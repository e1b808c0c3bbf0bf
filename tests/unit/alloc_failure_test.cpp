// The embedding interface when memory runs out: qel_open gives NULL, leaves
// nothing allocated behind (the sanitizer build checks for leaks), and a
// call given that NULL comes back with a status instead of crashing. Own
// program: it replaces the large allocations of the whole process, those of
// new and new[] and the machine's zeroed block (which it takes from calloc).
#include <gtest/gtest.h>
#include <cstdlib>
#include <new>
#include "core/zeroed_pages.h"
#include "qelvm.h"

namespace {

// The large allocations (the machine object and its memories) counted from
// 0; the one numbered fail_at fails, as on a host out of memory. -1: none fails.
int fail_at = -1;
int large_seen = 0;
constexpr std::size_t large = 16 * 1024;

void *allocate(std::size_t n) {
    if (n >= large && large_seen++ == fail_at) throw std::bad_alloc();
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void *operator new(std::size_t n) { return allocate(n); }
void *operator new[](std::size_t n) { return allocate(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

// The parts one after the other in one calloc.
bool map_zeroed_parts(const size_t *sizes, void **parts, size_t count) {
    if (large_seen++ == fail_at) return false;
    size_t total = 0;
    for (size_t i = 0; i < count; i++) total += sizes[i];
    char *block = static_cast<char *>(std::calloc(total, 1));
    if (!block) return false;
    for (size_t i = 0; i < count; i++) {
        parts[i] = block;
        block += sizes[i];
    }
    return true;
}
void unmap_zeroed_parts(void *first, const size_t *, size_t) { std::free(first); }

// The machine stays open while the others fail: a machine closed before
// would leave its memory to the next one, which then makes none.
TEST(AllocationFailure, EveryMemoryOfAMachineThatFailsMakesQelOpenNull) {
    large_seen = 0;
    qel_machine *whole = qel_open();
    ASSERT_NE(whole, nullptr);
    const int memories = large_seen;
    ASSERT_GT(memories, 0);
    for (int k = 0; k < memories; k++) {
        large_seen = 0;
        fail_at = k;
        EXPECT_EQ(qel_open(), nullptr) << "memory " << k;
    }
    fail_at = -1;
    qel_close(whole);
}

TEST(AllocationFailure, CallsGivenNoMachineReturnAStatus) {
    qel_machine *none = nullptr;
    EXPECT_EQ(qel_assemble_text(none, "t", " ret\n"), QEL_STATUS_USAGE);
    EXPECT_EQ(qel_assemble_file(none, "t.qel", nullptr), QEL_STATUS_USAGE);
    EXPECT_EQ(qel_run(none), QEL_STATUS_USAGE);
    EXPECT_EQ(qel_run_mode(none, QEL_MODE_TRACE), QEL_STATUS_USAGE);
    EXPECT_EQ(qel_status(none), QEL_STATUS_USAGE);
    EXPECT_EQ(qel_errors(none), 0);
    EXPECT_EQ(qel_register(none, 0), 0u);
    const qel_io io = {};
    EXPECT_EQ(qel_set_io(none, &io), -1);
    EXPECT_EQ(qel_set_streams(none, stdin, stdout), -1);
    EXPECT_EQ(qel_set_messages(none, nullptr), -1);
    EXPECT_EQ(qel_set_step_limit(none, 1), -1);
    EXPECT_EQ(qel_set_output(none, QEL_OUTPUT_TASM, nullptr), -1);
    EXPECT_EQ(qel_set_translator(none, 1), -1);
    EXPECT_EQ(qel_confine_files(none, nullptr), -1);
    EXPECT_EQ(qel_set_diagnostics(none, nullptr), -1);
    qel_close(none);

    qel_machine *m = qel_open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(qel_set_io(m, nullptr), -1);  // no callbacks: refused, the streams kept
    qel_close(m);
}
