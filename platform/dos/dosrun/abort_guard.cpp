/*
 * Turns a fatal signal into one line on standard error and an exit with status 2. The handler is
 * passed only the signal number, so the console and the processor reach it through two pointers
 * that the public functions set. Both objects must stay alive while a signal may still arrive;
 * passing nullptr ends the watch on a processor.
 */
#include "abort_guard.h"

#include <csignal>
#include <unistd.h>

namespace dosrun {
namespace {

dos::StandardConsole *guarded_console = nullptr;
const Cpu *watched_cpu = nullptr;
constexpr int kStatusFailure = 2;

// Formats without the C library, which is not safe in a signal handler.
char *putHex4(char *at, unsigned value) {
    const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) *at++ = digits[(value >> shift) & 0xF];
    return at;
}

// Returns the new end and writes no terminating zero, so that calls chain and the length is end -
// line.
char *putText(char *at, const char *text) {
    while (*text) *at++ = *text++;
    return at;
}

#if defined(__SANITIZE_ADDRESS__)
#define DOSRUN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOSRUN_ASAN 1
#endif
#endif

struct Guarded {
    int number;
    const char *name;
};
const Guarded kGuarded[] = {
    {SIGABRT, "SIGABRT"},
#ifndef DOSRUN_ASAN
    {SIGSEGV, "SIGSEGV"},
    {SIGBUS, "SIGBUS"},
#endif
};

extern "C" void reportAbort(int signal_number) {
    if (guarded_console) guarded_console->flush();
    // The longest report takes 63 bytes: 27 for the opening, 10 for the signal, 25 for the place
    // and the line end.
    char line[128];
    char *end = putText(line, "dosrun: the emulator failed");
    for (const Guarded &guarded : kGuarded)
        if (guarded.number == signal_number) {
            end = putText(end, " (");
            end = putText(end, guarded.name);
            *end++ = ')';
        }
    if (watched_cpu) {
        // The translator was reading the code at the last address it read.
        unsigned cs = watched_cpu->get(Reg::cs);
        // Takes the segment's base off the linear address: with CS 1234h, a last read at 12350h
        // gives 0010h.
        unsigned ip = static_cast<unsigned>(watched_cpu->lastCodeRead() - (cs << 4)) & 0xFFFF;
        end = putText(end, " on the code at ");
        end = putHex4(end, cs);
        *end++ = ':';
        end = putHex4(end, ip);
    }
    *end++ = '\n';
    ssize_t ignored = write(STDERR_FILENO, line, static_cast<size_t>(end - line));
    (void)ignored;
    _exit(kStatusFailure);
}

}  // namespace

void guardEmulatorAborts(dos::StandardConsole &console) {
    guarded_console = &console;
    struct sigaction action {};
    action.sa_handler = reportAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;  // a fault in the report itself ends dosrun
    for (const Guarded &guarded : kGuarded) sigaction(guarded.number, &action, nullptr);
}

void watchForAborts(const Cpu *cpu) { watched_cpu = cpu; }

}  // namespace dosrun
