// The last defence against the emulator library ending the process: should
// its translator still abort (SIGABRT) on code that dosrun does not know to
// refuse, the output so far is flushed, one line names the place ("dosrun:
// the emulator failed on the code at CS:IP") and dosrun ends with status 2
// instead of a core dump. For the dosrun program only: it ends the process.
#pragma once

#include "cpu.h"
#include "standard_console.h"

namespace dosrun {

// Installs the SIGABRT handler; console is flushed before the line.
void guardEmulatorAborts(dos::StandardConsole& console);
// The processor whose code the emulator may be translating, or nullptr;
// fits program.h's CpuWatch.
void watchForAborts(const Cpu* cpu);

}  // namespace dosrun
