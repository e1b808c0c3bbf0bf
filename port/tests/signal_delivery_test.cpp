// Console interrupts as SIGINT: the library's console control handler, and
// delivery on the main thread while it is busy, with every register as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "consoletest.h"
#include "signalapi.h"

namespace {

// The busy main thread: ARM code that loads known values into R1 to R12 and
// LR, sets the N and V flags, and jumps through state->next until a handler
// points it at the exit. The loop itself changes no register and no flag;
// the exit stores every register, SP and the status register into the state.
struct BusyState {
    volatile uint32_t next;     // 0: the loop's target
    volatile uint32_t leave;    // 4: the exit
    uint32_t sp_before;         // 8
    uint32_t sp_after;          // 12
    uint32_t registers[14];     // 16: R0 to R12, LR after the loop
    uint32_t psr_after;         // 72
    volatile uint32_t entered;  // 76: non-zero once the values are loaded
};
static_assert(offsetof(BusyState, registers) == 16 && offsetof(BusyState, psr_after) == 72 &&
                  offsetof(BusyState, entered) == 76,
              "the ARM code below uses these offsets");

constexpr uint32_t kLoaded[14] = {0,          0x11111111, 0x22222222, 0x33333333, 0x44444444,
                                  0x55555555, 0x66666666, 0x77777777, 0x88888888, 0x99999999,
                                  0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xEEEEEEEE};
constexpr uint32_t kFlags = 0x90000000;  // N and V
constexpr uint32_t kFlagMask = 0xF8000000;

}  // namespace

extern "C" void busy_until_released(BusyState *state);

asm(R"(
    .text
    .arm
    .align 2
    .global busy_until_released
    .type busy_until_released, %function
busy_until_released:
    push {r4-r11, lr}
    adr r1, 1f
    str r1, [r0, #0]
    adr r1, 2f
    str r1, [r0, #4]
    str sp, [r0, #8]
    ldr r1, =0x11111111
    ldr r2, =0x22222222
    ldr r3, =0x33333333
    ldr r4, =0x44444444
    ldr r5, =0x55555555
    ldr r6, =0x66666666
    ldr r7, =0x77777777
    ldr r8, =0x88888888
    ldr r9, =0x99999999
    ldr r10, =0xAAAAAAAA
    ldr r11, =0xBBBBBBBB
    ldr r12, =0xCCCCCCCC
    ldr lr, =0xEEEEEEEE
    msr cpsr_f, #0x90000000
    str r1, [r0, #76]
1:  ldr pc, [r0, #0]
2:  str r0, [r0, #16]
    str r1, [r0, #20]
    str r2, [r0, #24]
    str r3, [r0, #28]
    str r4, [r0, #32]
    str r5, [r0, #36]
    str r6, [r0, #40]
    str r7, [r0, #44]
    str r8, [r0, #48]
    str r9, [r0, #52]
    str r10, [r0, #56]
    str r11, [r0, #60]
    str r12, [r0, #64]
    str lr, [r0, #68]
    str sp, [r0, #12]
    mrs r1, cpsr
    str r1, [r0, #72]
    pop {r4-r11, pc}
    .ltorg
    .size busy_until_released, .-busy_until_released
)");

namespace {

crt::SignalFn PortSignal() { return wce::PortExport<crt::SignalFn>("signal"); }

decltype(&ConsoleControlHandlerThread) EventThread() {
    return PORT_EXPORT(ConsoleControlHandlerThread);
}

std::atomic<int> older_asked{0};

BOOL OlderHandler(DWORD) {
    older_asked.fetch_add(1);
    return TRUE;
}

// The chain of every test: the library's signal handler, then OlderHandler,
// then the default handler.
void PrepareChain() {
    static bool prepared = [] {
        consoletest::StartConsole();
        PORT_EXPORT(SetConsoleCtrlHandler)(OlderHandler, TRUE);
        PortSignal()(crt::kSigInt, crt::DefaultAction());  // installs the library's handler
        return true;
    }();
    (void)prepared;
}

class SignalDelivery : public testing::Test {
protected:
    void SetUp() override {
        PrepareChain();
        older_asked = 0;
    }
    void TearDown() override {
        PortSignal()(crt::kSigInt, crt::DefaultAction());
        PortSignal()(crt::kSigBreak, crt::DefaultAction());
    }
    // Sends the event and waits for its thread; the thread's exit codes.
    static std::vector<DWORD> Event(DWORD event) {
        EXPECT_EQ(EventThread()(event), TRUE);
        return wce::WaitForCreatedThreads();
    }
};

TEST_F(SignalDelivery, IgnoredInterruptIsHandledAndGoesNoFurther) {
    PortSignal()(crt::kSigInt, crt::Ignore());
    EXPECT_EQ(Event(CTRL_C_EVENT), std::vector<DWORD>{1});
    EXPECT_EQ(older_asked, 0);
    EXPECT_EQ(PortSignal()(crt::kSigInt, crt::DefaultAction()), crt::Ignore());  // ignore stays
}

TEST_F(SignalDelivery, DefaultActionPassesTheEventToOlderHandlers) {
    EXPECT_EQ(Event(CTRL_C_EVENT), std::vector<DWORD>{1});
    EXPECT_EQ(older_asked, 1);
}

void BreakHandler(int) { ADD_FAILURE() << "a console event reached the SIGBREAK handler"; }

TEST_F(SignalDelivery, BreakEventsCountAsInterrupts) {
    PortSignal()(crt::kSigBreak, BreakHandler);
    EXPECT_EQ(Event(CTRL_BREAK_EVENT), std::vector<DWORD>{1});
    EXPECT_EQ(older_asked, 1);  // the SIGINT slot holds the default action
}

// What the SIGINT handler saw.
struct Seen {
    std::atomic<int> signal{0};
    std::atomic<DWORD> thread{0};
    std::atomic<bool> slot_was_default{false};
};

BusyState busy;
Seen seen;

void ReleasingHandler(int signal) {
    seen.slot_was_default =
        PortSignal()(crt::kSigInt, crt::DefaultAction()) == crt::DefaultAction();
    seen.thread = GetCurrentThreadId();
    seen.signal = signal;
    busy.next = busy.leave;
}

TEST_F(SignalDelivery, InterruptRunsTheHandlerOnTheBusyMainThreadAndResumesItUnchanged) {
    ASSERT_EQ(PortSignal()(crt::kSigInt, ReleasingHandler), crt::DefaultAction());
    const DWORD main_thread = GetCurrentThreadId();
    std::vector<DWORD> exit_codes;
    bool released_by_guard = false;
    std::thread interrupter([&] {
        while (busy.entered == 0) Sleep(1);
        EventThread()(CTRL_C_EVENT);
        exit_codes = wce::WaitForCreatedThreads();
        // Guard against a hang: if the handler never runs, let the main thread go.
        for (int waited = 0; waited < 20000 && seen.signal == 0; ++waited) Sleep(1);
        if (seen.signal == 0) {
            released_by_guard = true;
            busy.next = busy.leave;
        }
    });
    busy_until_released(&busy);
    interrupter.join();

    ASSERT_FALSE(released_by_guard) << "the SIGINT handler never ran";
    EXPECT_EQ(exit_codes, std::vector<DWORD>{1});
    EXPECT_EQ(seen.signal, crt::kSigInt);
    EXPECT_EQ(seen.thread, main_thread);
    EXPECT_TRUE(seen.slot_was_default);
    EXPECT_EQ(busy.registers[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&busy)));
    for (int index = 1; index < 14; ++index) {
        SCOPED_TRACE(index == 13 ? "LR" : "R" + std::to_string(index));
        EXPECT_EQ(busy.registers[index], kLoaded[index]);
    }
    EXPECT_EQ(busy.sp_after, busy.sp_before);
    EXPECT_EQ(busy.psr_after & kFlagMask, kFlags);
    EXPECT_EQ(older_asked, 0);
}

std::atomic<DWORD> interrupted_thread{0};

void RecordingHandler(int) { interrupted_thread = GetCurrentThreadId(); }

// The main thread keeps taking the layer's handle-table lock: it must never be
// stopped while it holds it, or the delivering thread would wait for it forever.
TEST_F(SignalDelivery, InterruptReachesAMainThreadThatKeepsCallingTheLayer) {
    interrupted_thread = 0;
    PortSignal()(crt::kSigInt, RecordingHandler);
    std::atomic<bool> calling{false};
    std::vector<DWORD> exit_codes;
    std::thread interrupter([&] {
        while (!calling) Sleep(1);
        EventThread()(CTRL_C_EVENT);
        exit_codes = wce::WaitForCreatedThreads();
    });
    HANDLE no_object = reinterpret_cast<HANDLE>(0x10000 + 4 * 1000);
    for (long rounds = 0; interrupted_thread == 0 && rounds < 20000000; ++rounds) {
        CloseHandle(no_object);
        calling = true;
    }
    interrupter.join();
    EXPECT_EQ(exit_codes, std::vector<DWORD>{1});
    EXPECT_EQ(interrupted_thread, GetCurrentThreadId());
}

std::atomic<int> handler_calls{0};

void CountingHandler(int) { handler_calls.fetch_add(1); }

TEST_F(SignalDelivery, DeliveryGivesUpWhileTheMainThreadIsInsideTheDriver) {
    handler_calls = 0;
    PortSignal()(crt::kSigInt, CountingHandler);
    std::vector<DWORD> exit_codes;
    wce::ConsoleAnswer slow;
    slow.during = [&] {  // on the main thread, inside the driver's process
        EventThread()(CTRL_C_EVENT);
        exit_codes = wce::WaitForCreatedThreads();
    };
    consoletest::Driver().Reset();
    consoletest::Driver().Script(slow);
    DWORD mode = 0;
    EXPECT_TRUE(PORT_EXPORT(GetConsoleMode)(PORT_EXPORT(GetStdHandle)(STD_OUTPUT_HANDLE), &mode));
    EXPECT_EQ(exit_codes, std::vector<DWORD>{1});  // still reported handled
    EXPECT_EQ(handler_calls, 0);
    EXPECT_EQ(older_asked, 0);
    EXPECT_EQ(PortSignal()(crt::kSigInt, crt::DefaultAction()), CountingHandler);  // not used up
}

using SignalDeliveryDeathTest = SignalDelivery;

TEST_F(SignalDeliveryDeathTest, DefaultActionEndsTheProcessWithExitCodeZero) {
    EXPECT_EXIT(
        {
            PORT_EXPORT(SetConsoleCtrlHandler)(OlderHandler, FALSE);
            EventThread()(CTRL_C_EVENT);
            for (;;) Sleep(10);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
