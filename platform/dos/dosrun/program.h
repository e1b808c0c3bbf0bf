// One run of a DOS executable: loaded after its PSP, run on the emulated
// processor with the DOS services until it ends, stops or reaches the step
// bound. Everything it uses lives in the call, so runs can follow each other
// in one process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console.h"
#include "cpu.h"

namespace dosrun {

constexpr int kStatusFailure = 2;    // not runnable, unsupported, or a fault
constexpr int kStatusStepLimit = 3;  // the step bound was reached

// Told of the processor once the program is loaded (and of nullptr when the
// run is over), for a guard that must name the place of a failure.
using CpuWatch = void (*)(const Cpu *cpu);

// file: the executable's bytes; name: how messages call it. max_steps 0
// means no bound. Messages go to the console's standard error as lines
// "dosrun: ..."; returns the exit status.
int runExecutable(const std::vector<uint8_t> &file, const std::string &name, uint64_t max_steps,
                  dos::Console &console, CpuWatch watch = nullptr);
// The same on a processor of the caller's (ready), reset first: a host that
// runs program after program makes the emulator once. folder: where the
// program's files are, empty for the current directory.
int runExecutable(Cpu &cpu, const std::vector<uint8_t> &file, const std::string &name,
                  uint64_t max_steps, dos::Console &console, CpuWatch watch = nullptr,
                  const std::string &folder = "");

// "dosrun: MESSAGE" and a line end, with the message's control characters
// written as \xNN.
std::string complaintLine(const std::string &message);

}  // namespace dosrun
