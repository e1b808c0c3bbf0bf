// The console control-handler chain and the console start-up.
#include "consoleapi.h"
#include "consolestate.h"
#include "coredll.h"

namespace {

// Installed first by __consoleinit, so it stays at the tail of the chain.
BOOL DefaultControlHandler(DWORD) {
    TerminateProcess(GetCurrentProcess(), 0);
    return TRUE;
}

BOOL AddHandler(PHANDLER_ROUTINE handler) {
    auto *node =
        static_cast<port::HandlerNode *>(LocalAlloc(LMEM_FIXED, sizeof(port::HandlerNode)));
    if (node == nullptr) return FALSE;
    node->handler = handler;
    node->next = port::Console().handlers;
    port::Console().handlers = node;
    return TRUE;
}

BOOL RemoveHandler(PHANDLER_ROUTINE handler) {
    for (port::HandlerNode **link = &port::Console().handlers; *link != nullptr;
         link = &(*link)->next) {
        port::HandlerNode *node = *link;
        if (node->handler != handler) continue;
        *link = node->next;
        LocalFree(node);
        return TRUE;
    }
    return FALSE;
}

// The event thread: asks each handler, newest first, until one handles the event.
// The next node is taken before the handler runs, so that a handler may remove
// itself (its node is released) and still pass the event on.
DWORD RunControlHandlers(LPVOID parameter) {
    DWORD event = static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
    for (port::HandlerNode *node = port::Console().handlers; node != nullptr;) {
        port::HandlerNode *older = node->next;
        if (node->handler(event)) return 1;
        node = older;
    }
    return 0;
}

}  // namespace

// A null handler is refused: the event thread would call it.
extern "C" BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (add && handler == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return add ? AddHandler(handler) : RemoveHandler(handler);
}

// The thread's handle is closed at once; a thread that cannot start is reported.
extern "C" BOOL ConsoleControlHandlerThread(DWORD event) {
    HANDLE thread = CreateThread(nullptr, 0, RunControlHandlers,
                                 reinterpret_cast<LPVOID>(uintptr_t{event}), 0, nullptr);
    if (thread == nullptr) return FALSE;
    CloseHandle(thread);
    return TRUE;
}

extern "C" void __consoleinit(void) {
    port::ConsoleState &console = port::Console();
    for (int number = 0; number < 3; ++number)
        console.standard[number] = _fileno(_getstdfilex(number));
    DWORD length = sizeof console.device_name / sizeof console.device_name[0];
    if (!GetStdioPathW(1, console.device_name, &length)) console.device_name[0] = 0;
    console.device_name[5] = 0;  // the name stays terminated whatever the platform wrote
    console.main_thread = GetCurrentThreadId();
    // A second start-up keeps the one default handler at the tail.
    if (!console.default_installed) {
        console.default_installed = SetConsoleCtrlHandler(DefaultControlHandler, TRUE) != FALSE;
    }
}
