// Loads a DOS MZ executable into memory as DOS does: a program segment
// prefix (PSP) first, the load module in the paragraphs after it, segment
// relocations applied, registers as DOS hands them to the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dosrun {

// Where the program starts: DS and ES hold the PSP segment.
struct ProgramStart {
    uint16_t psp;
    uint16_t cs;
    uint16_t ip;
    uint16_t ss;
    uint16_t sp;
};

// The segment of the PSP, and the end of conventional memory (640 KiB).
constexpr uint16_t kPspSegment = 0x0100;
constexpr uint16_t kMemoryEndSegment = 0xA000;

// memory: the whole 1 MiB address space. Returns an empty string when the
// program is loaded, else what is wrong with the file.
std::string loadExecutable(const std::vector<uint8_t> &file, uint8_t *memory, ProgramStart &start);

}  // namespace dosrun
