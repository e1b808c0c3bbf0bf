// The console control-handler chain: adding and removing handlers, the event
// thread that walks the chain, and the default handler at its tail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "consoletest.h"

namespace {

// Registers small handlers, raises events through ConsoleControlHandlerThread and compares the
// handlers' records with the expected order of the chain. The handlers run on threads of their
// own, so their records are kept under a lock and a test waits for those threads before it reads
// them. The chain belongs to the process and outlasts a test, so each test removes what it added.
// Tests in which an event reaches the default handler run in a child process, because that handler
// ends the process.
struct Call {
    std::string handler;
    DWORD event;
    DWORD thread;
};

// Guards calls, which event threads append to and the test thread reads and clears.
std::mutex calls_lock;
std::vector<Call> calls;

void Record(const char *handler, DWORD event) {
    std::lock_guard<std::mutex> guard(calls_lock);
    calls.push_back({handler, event, GetCurrentThreadId()});
}

// Hands out the names and empties the list under one lock, so the next call shows just the events
// raised since. The event and thread of each call are lost here; a test that needs them has to
// read calls itself.
std::vector<std::string> CalledHandlers() {
    std::lock_guard<std::mutex> guard(calls_lock);
    std::vector<std::string> names;
    for (const Call &call : calls) names.push_back(call.handler);
    calls.clear();
    return names;
}

BOOL Passes(DWORD event) {
    Record("passes", event);
    return FALSE;
}

BOOL AlsoPasses(DWORD event) {
    Record("also passes", event);
    return FALSE;
}

// Ends the walk. Tests that raise events in the test process add such a handler first, which makes
// it the last one asked and keeps the event from the default handler.
BOOL Takes(DWORD event) {
    Record("takes", event);
    return TRUE;
}

// Removes its own node while the event thread stands on it, then passes the event on.
BOOL RemovesItselfAndPasses(DWORD event) {
    Record("removes itself", event);
    // Runs on the event thread in the middle of the walk, so the walk has to reach the next
    // handler although the current node is already out of the chain.
    PORT_EXPORT(SetConsoleCtrlHandler)(RemovesItselfAndPasses, FALSE);
    return FALSE;
}

std::atomic<bool> release_blocker{false};

BOOL Blocks(DWORD event) {
    while (!release_blocker.load()) Sleep(1);
    // Recorded after the release, so an empty list proves that the handler has not yet got past
    // the wait.
    Record("blocks", event);
    return TRUE;
}

class ConsoleHandlers : public testing::Test {
protected:
    void SetUp() override {
        consoletest::StartConsole();
        // Throws away records an earlier test may have left.
        CalledHandlers();
    }
    // Sends the event and waits for its thread; the thread's exit codes.
    std::vector<DWORD> Event(DWORD event) {
        EXPECT_EQ(event_thread(event), TRUE);
        // The wait makes the handlers' records complete before the caller looks at them. An exit
        // code of 1 means that a handler took the event.
        return wce::WaitForCreatedThreads();
    }
    // Looked up when the fixture is constructed, which is before SetUp starts the console.
    decltype(&SetConsoleCtrlHandler) set_handler = PORT_EXPORT(SetConsoleCtrlHandler);
    decltype(&ConsoleControlHandlerThread) event_thread = PORT_EXPORT(ConsoleControlHandlerThread);
};

TEST_F(ConsoleHandlers, NewestHandlerIsAskedFirstUntilOneHandlesTheEvent) {
    ASSERT_EQ(set_handler(Takes, TRUE), TRUE);
    ASSERT_EQ(set_handler(Passes, TRUE), TRUE);
    EXPECT_EQ(Event(CTRL_BREAK_EVENT), std::vector<DWORD>{1});
    // Locked by hand because the event and thread are needed too. The lock is not recursive, so
    // CalledHandlers must not be called while this guard lives.
    std::lock_guard<std::mutex> guard(calls_lock);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].handler, "passes");
    EXPECT_EQ(calls[1].handler, "takes");
    for (const Call &call : calls) {
        EXPECT_EQ(call.event, static_cast<DWORD>(CTRL_BREAK_EVENT));
        EXPECT_NE(call.thread, GetCurrentThreadId());  // on a thread of its own
    }
    calls.clear();
    EXPECT_EQ(set_handler(Passes, FALSE), TRUE);
    EXPECT_EQ(set_handler(Takes, FALSE), TRUE);
}

TEST_F(ConsoleHandlers, RemovingAHandlerAddedTwiceRemovesTheNewerNode) {
    ASSERT_EQ(set_handler(Takes, TRUE), TRUE);
    ASSERT_EQ(set_handler(Passes, TRUE), TRUE);
    ASSERT_EQ(set_handler(AlsoPasses, TRUE), TRUE);
    // The chain is now Passes, AlsoPasses, Passes, Takes, newest first. Losing the older Passes
    // would leave "passes" in front; the expected order starts with "also passes".
    ASSERT_EQ(set_handler(Passes, TRUE), TRUE);
    EXPECT_EQ(set_handler(Passes, FALSE), TRUE);
    Event(CTRL_C_EVENT);
    EXPECT_EQ(CalledHandlers(), (std::vector<std::string>{"also passes", "passes", "takes"}));
    EXPECT_EQ(set_handler(Passes, FALSE), TRUE);
    // Both nodes are gone by now, so a third removal finds nothing.
    EXPECT_EQ(set_handler(Passes, FALSE), FALSE);
    Event(CTRL_C_EVENT);
    EXPECT_EQ(CalledHandlers(), (std::vector<std::string>{"also passes", "takes"}));
    EXPECT_EQ(set_handler(AlsoPasses, FALSE), TRUE);
    EXPECT_EQ(set_handler(Takes, FALSE), TRUE);
}

TEST_F(ConsoleHandlers, RemovingAHandlerThatIsNotThereChangesNothing) {
    ASSERT_EQ(set_handler(Takes, TRUE), TRUE);
    EXPECT_EQ(set_handler(Passes, FALSE), FALSE);
    Event(CTRL_C_EVENT);
    EXPECT_EQ(CalledHandlers(), std::vector<std::string>{"takes"});
    EXPECT_EQ(set_handler(Takes, FALSE), TRUE);
}

TEST_F(ConsoleHandlers, HandlerThatRemovesItselfStillPassesTheEventOn) {
    ASSERT_EQ(set_handler(Takes, TRUE), TRUE);
    ASSERT_EQ(set_handler(AlsoPasses, TRUE), TRUE);
    ASSERT_EQ(set_handler(RemovesItselfAndPasses, TRUE), TRUE);
    EXPECT_EQ(Event(CTRL_C_EVENT), std::vector<DWORD>{1});
    EXPECT_EQ(CalledHandlers(),
              (std::vector<std::string>{"removes itself", "also passes", "takes"}));
    // A second event proves that the node is really gone and the rest of the chain is still
    // linked.
    Event(CTRL_C_EVENT);
    EXPECT_EQ(CalledHandlers(), (std::vector<std::string>{"also passes", "takes"}));
    EXPECT_EQ(set_handler(AlsoPasses, FALSE), TRUE);
    EXPECT_EQ(set_handler(Takes, FALSE), TRUE);
}

TEST_F(ConsoleHandlers, AddingFailsWhenNoNodeCanBeAllocated) {
    wce::FailNextAllocations(1);
    EXPECT_EQ(set_handler(Takes, TRUE), FALSE);
    EXPECT_EQ(set_handler(Takes, FALSE), FALSE);  // nothing was added
}

TEST_F(ConsoleHandlers, NullHandlerIsRefused) {
    EXPECT_EQ(set_handler(nullptr, TRUE), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ConsoleHandlers, EventThreadReturnsAtOnce) {
    // The flag stays true after a run, so it is set back in case the test is repeated in the same
    // process.
    release_blocker = false;
    ASSERT_EQ(set_handler(Blocks, TRUE), TRUE);
    // If the export waited for its handler, this call would hang, since the release comes two
    // steps later.
    EXPECT_EQ(event_thread(CTRL_C_EVENT), TRUE);  // the handler is still blocked here
    EXPECT_TRUE(CalledHandlers().empty());
    release_blocker = true;
    EXPECT_EQ(wce::WaitForCreatedThreads(), std::vector<DWORD>{1});
    EXPECT_EQ(CalledHandlers(), std::vector<std::string>{"blocks"});
    EXPECT_EQ(set_handler(Blocks, FALSE), TRUE);
}

BOOL PassesLoudly(DWORD) {
    const char text[] = "older handler asked\n";
    // Written straight to the descriptor, so the text is out before the default handler ends the
    // process and no stream buffer has to be flushed.
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    return FALSE;
}

using ConsoleHandlersDeathTest = ConsoleHandlers;

TEST_F(ConsoleHandlersDeathTest, DefaultHandlerEndsTheProcessWithExitCodeZero) {
    auto event_thread = this->event_thread;
    // The child's main thread sleeps in an endless loop, so exit code 0 can only come from the
    // event thread.
    EXPECT_EXIT(
        {
            event_thread(CTRL_C_EVENT);
            for (;;) Sleep(10);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleHandlersDeathTest, EventPassedOnByEveryHandlerReachesTheDefault) {
    auto event_thread = this->event_thread;
    auto set_handler = this->set_handler;
    // The text shows that the added handler was asked and the exit code that the default came
    // after it. The handler is added in the child, so the parent's chain stays as it was.
    EXPECT_EXIT(
        {
            set_handler(PassesLoudly, TRUE);
            event_thread(CTRL_C_EVENT);
            for (;;) Sleep(10);
        },
        testing::ExitedWithCode(0), "older handler asked");
}

}  // namespace
