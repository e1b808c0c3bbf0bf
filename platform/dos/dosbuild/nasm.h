// Runs NASM on a translated text and returns the flat binary it makes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dosbuild {

enum class NasmResult {
    built,    // binary holds NASM's output
    refused,  // NASM ran and refused the text; messages holds what it wrote
    failed,   // NASM could not be run on it (no temporary folder, no program, ...);
              // messages says what failed, naming the file or program
};

// strict: NASM's warnings (a byte that overflows, ...) are errors.
NasmResult run_nasm(const std::string &text, bool strict, std::vector<uint8_t> &binary,
                    std::string &messages);

}  // namespace dosbuild
