// The embedding interface when memory runs out: qel_open gives NULL, leaves
// nothing allocated behind (the sanitizer build checks for leaks), and a
// call given that NULL comes back with a status instead of crashing. Own
// program: it replaces the array allocation of the whole process.
#include <gtest/gtest.h>
#include <cstdlib>
#include <new>
#include "qelvm.h"

namespace {

// The large array allocations (the machine's memories) counted from 0; the
// one numbered fail_at throws, as a host out of memory does. -1: none fails.
int fail_at = -1;
int large_seen = 0;
constexpr std::size_t large = 64 * 1024;

}  // namespace

void *operator new[](std::size_t n) {
    if (n >= large && large_seen++ == fail_at) throw std::bad_alloc();
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

TEST(AllocationFailure, EveryMemoryOfAMachineThatFailsMakesQelOpenNull) {
    large_seen = 0;
    qel_machine *whole = qel_open();
    ASSERT_NE(whole, nullptr);
    const int memories = large_seen;
    qel_close(whole);
    ASSERT_GT(memories, 0);
    for (int k = 0; k < memories; k++) {
        large_seen = 0;
        fail_at = k;
        EXPECT_EQ(qel_open(), nullptr) << "memory " << k;
    }
    fail_at = -1;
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
