// The last defence against the emulator library ending the process: should
// it still abort (SIGABRT, its translator's fatal errors) or crash (SIGSEGV,
// SIGBUS) on code that dosrun does not know to refuse, the output so far is
// flushed, one line names the place ("dosrun: the emulator failed (SIGSEGV)
// on the code at CS:IP") and dosrun ends with status 2 instead of a core
// dump. Builds with AddressSanitizer leave SIGSEGV and SIGBUS to it, which
// says more. For the dosrun program only: it ends the process.
#pragma once

#include "cpu.h"
#include "standard_console.h"

namespace dosrun {

// Installs the handlers; console is flushed before the line.
void guardEmulatorAborts(dos::StandardConsole &console);
// The processor whose code the emulator may be translating, or nullptr;
// fits program.h's CpuWatch.
void watchForAborts(const Cpu *cpu);

}  // namespace dosrun
