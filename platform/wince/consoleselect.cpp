#include "consoleselect.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "consoledriver.h"
#include "terminalconsole.h"
#include "termination.h"

namespace wce {

namespace {

std::atomic<bool> double_wanted{false};
TerminalConsole *terminal_console = nullptr;

void RestoreTerminal() { terminal_console->Restore(); }

DeviceDriver *ChooseDriver() {
    if (double_wanted || !isatty(STDOUT_FILENO)) return &ConsoleDriver();
    // Never destroyed: its thread reads keys until the process ends, and the
    // exit-time restore needs it.
    terminal_console = new TerminalConsole(STDIN_FILENO, STDOUT_FILENO);
    std::atexit(RestoreTerminal);
    SetImmediateExitRoutine(RestoreTerminal);
    return terminal_console;
}

}  // namespace

DeviceDriver &ActiveConsoleDriver() {
    static DeviceDriver *const driver = ChooseDriver();
    return *driver;
}

void UseConsoleDriverDouble() { double_wanted = true; }

}  // namespace wce
