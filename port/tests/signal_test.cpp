// signal, raise, abort and _XcptFilter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "consoletest.h"
#include "signalapi.h"

namespace {

using crt::SignalHandler;

// Checks how the library stores signal handlers, calls them from raise and abort, and maps
// exception codes to them in _XcptFilter. The functions are looked up once in the library and
// reached through Port; the test handlers append what they receive to deliveries, which the tests
// then compare. The handler slots belong to the whole process, so the Signals fixture clears
// deliveries before a test and puts the slots back to the default action after it. Cases that end
// the process run as death tests in a child process.
struct Exports {
    crt::SignalFn signal = wce::PortExport<crt::SignalFn>("signal");
    crt::RaiseFn raise = wce::PortExport<crt::RaiseFn>("raise");
    crt::AbortFn abort = wce::PortExport<crt::AbortFn>("abort");
    crt::XcptFilterFn filter = wce::PortExport<crt::XcptFilterFn>("_XcptFilter");
};

// The local static puts the lookups off until the first call and keeps their results for the rest
// of the program.
const Exports &Port() {
    static Exports exports;
    return exports;
}

// The library's error cell, when the library has one.
int *ErrorCell() {
    using ErrnoFn = int *(*)();
    // A null result means the library has no such export; callers then skip their checks of the
    // error value.
    FARPROC procedure = GetProcAddressA(wce::PortLibrary(), "_errno");
    return procedure != nullptr ? reinterpret_cast<ErrnoFn>(procedure)() : nullptr;
}

struct Delivery {
    int signal;
    int code;  // the floating-point code, for SIGFPE handlers
};

std::vector<Delivery> deliveries;

// The negative codes mark handlers that take only the signal number, and tell this one (-1) from
// OtherHandler (-2).
void Handler(int signal) { deliveries.push_back({signal, -1}); }
void OtherHandler(int signal) { deliveries.push_back({signal, -2}); }
void FloatHandler(int signal, int code) { deliveries.push_back({signal, code}); }

// signal takes one handler type for every number, so the two-argument handler must be cast. The
// step through void (*)(void) uses the generic function type that compilers accept without a
// mismatch warning.
SignalHandler AsHandler(void (*fpe)(int, int)) {
    return reinterpret_cast<SignalHandler>(reinterpret_cast<void (*)(void)>(fpe));
}

class Signals : public testing::Test {
protected:
    void SetUp() override {
        consoletest::StartConsole();
        deliveries.clear();
    }
    // Every test leaves the handlers at the default action.
    void TearDown() override {
        // A slot left set would break later tests, many of which expect their first signal call to
        // return the default action.
        for (int number : {crt::kSigInt, crt::kSigIll, crt::kSigFpe, crt::kSigSegv, crt::kSigTerm,
                           crt::kSigBreak, crt::kSigAbrt}) {
            Port().signal(number, crt::DefaultAction());
        }
    }
};

TEST_F(Signals, RefusedNumbersAndHandlerValues) {
    const struct {
        int number;
        uintptr_t handler;
    } cases[] = {{5, 2},
                 {0, 2},
                 {23, 2},
                 {-1, 2},
                 {crt::kSigInt, 3},
                 {crt::kSigInt, 4},
                 {crt::kSigFpe, 3},
                 {crt::kSigTerm, 4}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << row.number << ", handler " << row.handler);
        // Cleared before each row, so that a 22 (EINVAL) can only come from the call below and not
        // from an earlier row.
        if (int *cell = ErrorCell()) *cell = 0;
        EXPECT_EQ(Port().signal(row.number, crt::HandlerValue(row.handler)), crt::SignalError());
        if (int *cell = ErrorCell()) {
            EXPECT_EQ(*cell, 22);
        }
    }
    EXPECT_EQ(Port().signal(crt::kSigInt, crt::DefaultAction()),
              crt::DefaultAction());  // nothing was stored
    EXPECT_EQ(Port().raise(5), -1);
    EXPECT_EQ(Port().raise(6), -1);  // the host's SIGABRT number is not the platform's
}

// Each result proves what the call before it stored, and the last call leaves the slot at the
// default action for the next number.
TEST_F(Signals, SignalReturnsThePreviousHandlerOfEachSlot) {
    for (int number : {crt::kSigInt, crt::kSigBreak, crt::kSigAbrt, crt::kSigTerm, crt::kSigSegv}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Port().signal(number, Handler), crt::DefaultAction());
        EXPECT_EQ(Port().signal(number, crt::Ignore()), Handler);
        EXPECT_EQ(Port().signal(number, OtherHandler), crt::Ignore());
        EXPECT_EQ(Port().signal(number, crt::DefaultAction()), OtherHandler);
    }
}

// raise leaves the handler in place: two raises give two deliveries, and signal still returns
// Handler afterwards. SIGFPE is left out because its handler also takes a code.
TEST_F(Signals, RaiseCallsTheHandlerAndKeepsIt) {
    for (int number : {crt::kSigInt, crt::kSigBreak, crt::kSigAbrt, crt::kSigTerm, crt::kSigIll,
                       crt::kSigSegv}) {
        SCOPED_TRACE(number);
        deliveries.clear();
        Port().signal(number, Handler);
        EXPECT_EQ(Port().raise(number), 0);
        EXPECT_EQ(Port().raise(number), 0);
        ASSERT_EQ(deliveries.size(), 2u);
        EXPECT_EQ(deliveries[1].signal, number);
        EXPECT_EQ(Port().signal(number, crt::Ignore()), Handler);
        EXPECT_EQ(Port().raise(number), 0);  // ignored
        EXPECT_EQ(deliveries.size(), 2u);
    }
}

// One signal call must set the entries of all seven exceptions, and one delivery must reset all
// seven. For example, kFloatDivideByZero calls the handler with 131, after which every row's
// exception gives kContinueSearch.
TEST_F(Signals, FloatingPointHandlerCoversAllSevenEntries) {
    const struct {
        DWORD exception;
        int code;
    } cases[] = {{crt::kFloatDenormalOperand, 130}, {crt::kFloatDivideByZero, 131},
                 {crt::kFloatInexactResult, 134},   {crt::kFloatInvalidOperation, 129},
                 {crt::kFloatOverflow, 132},        {crt::kFloatStackCheck, 138},
                 {crt::kFloatUnderflow, 133}};
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << row.exception);
        deliveries.clear();
        // From the second row on, the default action returned here also confirms that the delivery
        // of the previous row reset the slot.
        EXPECT_EQ(Port().signal(crt::kSigFpe, AsHandler(FloatHandler)), crt::DefaultAction());
        EXPECT_EQ(Port().filter(row.exception, nullptr), crt::kContinueExecution);
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].signal, crt::kSigFpe);
        EXPECT_EQ(deliveries[0].code, row.code);
        // Every floating-point entry is back at the default action.
        for (const auto &other : cases)
            EXPECT_EQ(Port().filter(other.exception, nullptr), crt::kContinueSearch);
    }
    EXPECT_EQ(Port().signal(crt::kSigFpe, AsHandler(FloatHandler)), crt::DefaultAction());
    EXPECT_EQ(Port().signal(crt::kSigFpe, crt::DefaultAction()), AsHandler(FloatHandler));
}

TEST_F(Signals, FloatingPointCodeIsRestoredAfterTheHandler) {
    // raise hands a SIGFPE handler the current code: 140 at start and after a filter call.
    Port().signal(crt::kSigFpe, AsHandler(FloatHandler));
    EXPECT_EQ(Port().raise(crt::kSigFpe), 0);
    EXPECT_EQ(Port().filter(crt::kFloatDivideByZero, nullptr), crt::kContinueExecution);
    // The filter call has put SIGFPE back to the default action; without a new handler the next
    // raise would end the process.
    Port().signal(crt::kSigFpe, AsHandler(FloatHandler));
    EXPECT_EQ(Port().raise(crt::kSigFpe), 0);
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[0].code, 140);
    EXPECT_EQ(deliveries[1].code, 131);
    EXPECT_EQ(deliveries[2].code, 140);
}

// Unlike the floating-point entries, these two are reset one at a time: after the illegal
// instruction is delivered, the privileged instruction still finds Handler.
TEST_F(Signals, IllegalInstructionHandlerCoversBothEntriesAndIsResetPerEntry) {
    EXPECT_EQ(Port().signal(crt::kSigIll, Handler), crt::DefaultAction());
    EXPECT_EQ(Port().filter(crt::kIllegalInstruction, nullptr), crt::kContinueExecution);
    EXPECT_EQ(Port().filter(crt::kIllegalInstruction, nullptr), crt::kContinueSearch);
    EXPECT_EQ(Port().filter(crt::kPrivilegedInstruction, nullptr), crt::kContinueExecution);
    EXPECT_EQ(Port().filter(crt::kPrivilegedInstruction, nullptr), crt::kContinueSearch);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].signal, crt::kSigIll);
    EXPECT_EQ(deliveries[1].signal, crt::kSigIll);
}

TEST_F(Signals, FilterForAccessViolations) {
    EXPECT_EQ(Port().filter(crt::kAccessViolation, nullptr), crt::kContinueSearch);  // no handler
    Port().signal(crt::kSigSegv, crt::Ignore());
    EXPECT_EQ(Port().filter(crt::kAccessViolation, nullptr), crt::kContinueExecution);
    EXPECT_EQ(Port().filter(crt::kAccessViolation, nullptr),
              crt::kContinueExecution);  // ignore stays
    // A real handler is used up by one delivery, unlike the ignore setting above: the second
    // filter call finds the default action, and so does the final signal call.
    Port().signal(crt::kSigSegv, Handler);
    EXPECT_EQ(Port().filter(crt::kAccessViolation, nullptr), crt::kContinueExecution);
    EXPECT_EQ(Port().filter(crt::kAccessViolation, nullptr), crt::kContinueSearch);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].signal, crt::kSigSegv);
    EXPECT_EQ(Port().signal(crt::kSigSegv, crt::DefaultAction()), crt::DefaultAction());
}

TEST_F(Signals, FilterLeavesUnknownExceptionsToTheNextHandler) {
    // Installed so that a code wrongly matched to SIGSEGV would show up in deliveries.
    Port().signal(crt::kSigSegv, Handler);
    for (DWORD code : {0u, 0xC0000006u, 0x80000003u, 0xC0000094u}) {
        EXPECT_EQ(Port().filter(code, nullptr), crt::kContinueSearch);
    }
    EXPECT_TRUE(deliveries.empty());
}

// Runs before any other test of this program has installed the library's
// console handler (death-test suites run first, in the order written).
TEST(SignalInstallDeathTest, InterruptHandlerIsRefusedWhenTheConsoleHandlerCannotBeInstalled) {
    // The block runs in a child process, and its exit codes 1 to 3 tell which step failed. Only
    // one allocation is made to fail, so the first signal call is refused while the next one
    // succeeds and must still find the default action. SIGBREAK is expected to accept a handler as
    // well.
    EXPECT_EXIT(
        {
            consoletest::StartConsole();
            wce::FailNextAllocations(1);
            if (Port().signal(crt::kSigInt, Handler) != crt::SignalError()) _exit(1);
            if (Port().signal(crt::kSigInt, crt::Ignore()) != crt::DefaultAction())
                _exit(2);  // nothing stored
            if (Port().signal(crt::kSigBreak, Handler) != crt::DefaultAction()) _exit(3);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

void AbortHandlerThatReturns(int) {
    // write puts the text straight on descriptor 2 with no buffer that an abrupt end could lose;
    // the length leaves out the closing 0.
    const char text[] = "abort handler ran\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
}

using SignalsDeathTest = Signals;

TEST_F(SignalsDeathTest, DefaultActionOfRaiseEndsWithExitCodeThree) {
    for (int number : {crt::kSigTerm, crt::kSigAbrt, crt::kSigInt, crt::kSigFpe, crt::kSigSegv}) {
        SCOPED_TRACE(number);
        // raise doesn't return here, so each number gets a child process of its own and the loop
        // goes on in the parent.
        EXPECT_EXIT(Port().raise(number), testing::ExitedWithCode(3), "");
    }
}

TEST_F(SignalsDeathTest, AbortWritesItsMessageAndEndsWithExitCodeThree) {
    EXPECT_EXIT(Port().abort(), testing::ExitedWithCode(3), "\nabnormal program termination\n");
    // The pattern fixes the order: the message comes first, then the handler runs. A handler that
    // returns doesn't stop the process from ending with code 3.
    EXPECT_EXIT(
        {
            Port().signal(crt::kSigAbrt, AbortHandlerThatReturns);
            Port().abort();
        },
        testing::ExitedWithCode(3), "abnormal program termination\nabort handler ran");
    // Ignoring SIGABRT silences neither the message nor the exit.
    EXPECT_EXIT(
        {
            Port().signal(crt::kSigAbrt, crt::Ignore());
            Port().abort();
        },
        testing::ExitedWithCode(3), "abnormal program termination");
}

}  // namespace
