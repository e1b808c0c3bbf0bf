// Control events from a terminal: Ctrl-C typed on the layer's terminal
// console, and GenerateConsoleCtrlEvent sent to it, reach the port
// library's handler chain, which the driver finds in the library the
// program loaded.
#include <gtest/gtest.h>

#include <atomic>

#include "consoletest.h"
#include "pseudoterminal.h"

namespace {

constexpr DWORD kNoEvent = 0xFFFFFFFF;
std::atomic<DWORD> handled_event{kNoEvent};

BOOL Takes(DWORD event) {
    handled_event = event;
    return TRUE;
}

// The event the handler took; the handlers run on a thread of their own.
DWORD HandledEvent() {
    for (int tries = 0; tries < 5000 && handled_event == kNoEvent; ++tries) Sleep(1);
    wce::WaitForCreatedThreads();
    return handled_event.exchange(kNoEvent);
}

class TerminalEvents : public testing::Test {
protected:
    void SetUp() override {
        consoletest::StartConsole();
        ASSERT_TRUE(PORT_EXPORT(SetConsoleCtrlHandler)(Takes, TRUE));
    }
    void TearDown() override { PORT_EXPORT(SetConsoleCtrlHandler)(Takes, FALSE); }
    wce::PseudoTerminal terminal{20, 5};
};

TEST_F(TerminalEvents, CtrlCTypedIsTheCtrlCEvent) {
    terminal.WaitForEvents(0);  // the first input request: keys come as typed
    ASSERT_TRUE(terminal.Type("\x03"));
    EXPECT_EQ(DWORD(CTRL_C_EVENT), HandledEvent());
    EXPECT_EQ(0u, terminal.WaitForEvents(0));  // it is no key event
}

TEST_F(TerminalEvents, AGeneratedEventReachesTheHandlers) {
    const DWORD arguments[2] = {CTRL_BREAK_EVENT, 0};
    ASSERT_TRUE(terminal.Request(port::kGenerateCtrlEvent, arguments, 0));
    EXPECT_EQ(DWORD(CTRL_BREAK_EVENT), HandledEvent());
}

}  // namespace
