// Threads of the layer: creation and end, suspension, register context.
#include <gtest/gtest.h>

#include <atomic>

#include "handles.h"
#include "lasterror.h"
#include "stdstreams.h"
#include "threadctl.h"

// Spins while R0 is 0 and returns R0: only a change of its registers lets it go.
extern "C" DWORD spin_while_r0_is_zero(DWORD start);
// R0 holds both the first argument and the result in the ARM calling convention. The loop reads
// the register alone and no memory, so a value put into R0 from outside ends it and is returned.
asm(R"(
    .text
    .arm
    .align 2
    .global spin_while_r0_is_zero
    .type spin_while_r0_is_zero, %function
spin_while_r0_is_zero:
1:  cmp r0, #0
    beq 1b
    bx lr
    .size spin_while_r0_is_zero, .-spin_while_r0_is_zero
)");

namespace {

std::atomic<bool> spinning{false};

// Reports that it runs, then spins; the value that ends the spin becomes the thread's exit code.
DWORD Spinner(LPVOID) {
    spinning = true;
    return spin_while_r0_is_zero(0);
}

DWORD Returns(LPVOID parameter) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

TEST(Threads, SuspendedThreadTakesBackTheRegistersItIsGiven) {
    spinning = false;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, Spinner, nullptr, 0, &id);
    ASSERT_NE(thread, nullptr);
    while (!spinning) Sleep(1);

    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    EXPECT_FALSE(GetThreadContext(thread, &context));  // it is running
    // Returns the count before the call: 0 here, then 1, which leaves two suspensions to undo.
    ASSERT_EQ(SuspendThread(thread), 0u);
    EXPECT_EQ(SuspendThread(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id))),
              1u);  // the id names it too
    ASSERT_TRUE(GetThreadContext(thread, &context));
    EXPECT_NE(context.Pc, 0u);
    EXPECT_NE(context.Sp, 0u);
    // The loop is assembled as ARM code, so the Thumb bit must be clear.
    EXPECT_EQ(context.Psr & PSR_THUMB_BIT, 0u);

    CONTEXT registers = {};
    // Limits the get and the set to the integer registers; program counter and stack pointer stay
    // as the thread has them.
    registers.ContextFlags = CONTEXT_INTEGER;
    ASSERT_TRUE(GetThreadContext(thread, &registers));
    registers.R0 = 42;
    ASSERT_TRUE(SetThreadContext(thread, &registers));
    // From 2 to 1: the thread has its new R0 but still stands. Only the next resume, from 1 to 0,
    // lets it run, and one more finds nothing to undo.
    EXPECT_EQ(ResumeThread(thread), 2u);
    DWORD exit_code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &exit_code));
    EXPECT_EQ(exit_code, STILL_ACTIVE);  // one suspension is left
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 0u);

    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &exit_code));
    // The 42 went from the context into R0, out of the loop and through Spinner's return.
    EXPECT_EQ(exit_code, 42u);
    EXPECT_EQ(SuspendThread(thread), SUSPEND_FAILED);  // it has ended
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_FALSE(CloseHandle(thread));
}

TEST(Threads, RefusedRequests) {
    // A thread cannot suspend itself here; the error differs from that of a handle that names no
    // thread.
    EXPECT_EQ(SuspendThread(GetCurrentThread()), SUSPEND_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SuspendThread(reinterpret_cast<HANDLE>(0x1234)), SUSPEND_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CreateThread(nullptr, 0, Returns, nullptr, 4, nullptr), nullptr);  // suspended start
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    // A thread identity is not a handle that CloseHandle takes away.
    EXPECT_FALSE(
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()))));
    EXPECT_EQ(GetThreadActiveProcess(GetCurrentThread()), GetCurrentProcess());
    {
        // The other process is in effect for the lifetime of this object; the end of the block
        // brings back the current one.
        wce::CallIntoOtherProcess in_driver;
        EXPECT_EQ(GetThreadActiveProcess(GetCurrentThread()), DRIVER_PROCESS_HANDLE);
    }
    EXPECT_EQ(GetThreadActiveProcess(GetCurrentThread()), GetCurrentProcess());
}

TEST(Threads, ExitCodesOfCreatedThreads) {
    // Takes away the exit codes of threads from earlier tests, so that the list at the end holds
    // just these two.
    wce::WaitForCreatedThreads();
    for (uintptr_t code : {7u, 9u}) {
        HANDLE thread =
            CreateThread(nullptr, 0, Returns, reinterpret_cast<LPVOID>(code), 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        // Closing the handle does not lose the exit code: it is still in the list below, in order
        // of creation.
        CloseHandle(thread);
    }
    EXPECT_EQ(wce::WaitForCreatedThreads(), (std::vector<DWORD>{7, 9}));
}

TEST(StandardStreams, DevicePathNeedsRoomForSixCharacters) {
    WCHAR path[6] = {};
    // Room on the way in, needed length on the way out: "CON1:" and its 0 make 6. The failed call
    // leaves 6 in it, which the second call then uses as its room.
    DWORD length = 5;
    EXPECT_FALSE(GetStdioPathW(1, path, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, 6u);
    ASSERT_TRUE(GetStdioPathW(1, path, &length));
    EXPECT_EQ(std::vector<WCHAR>(path, path + 6), (std::vector<WCHAR>{'C', 'O', 'N', '1', ':', 0}));
    EXPECT_FALSE(GetStdioPathW(3, path, &length));
    EXPECT_EQ(_getstdfilex(3), nullptr);
    EXPECT_EQ(_fileno(nullptr), INVALID_HANDLE_VALUE);
}

}  // namespace
