// The MZ header of a DOS executable for one tiny-model segment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dosbuild {

struct ExeLayout {
    std::vector<uint8_t> image;  // the segment's bytes from offset 0
    uint16_t entry = 0;          // IP; CS is 0, the image's start
    uint16_t stack_top = 0;      // SP; SS is 0 too
    uint32_t memory_end = 0;     // the segment's highest offset in use + 1
};

// A 512-byte header followed by the image: no relocations, entry 0000:entry,
// stack 0000:stack_top, and a memory request that covers memory_end.
std::vector<uint8_t> make_exe(const ExeLayout &layout);

}  // namespace dosbuild
