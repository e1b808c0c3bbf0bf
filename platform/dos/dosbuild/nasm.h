// Runs NASM on a translated text and returns the flat binary it makes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dosbuild {

// strict: NASM's warnings (a byte that overflows, ...) are errors.
// On failure, messages holds what NASM wrote.
bool run_nasm(const std::string& text, bool strict, std::vector<uint8_t>& binary,
              std::string& messages);

}  // namespace dosbuild
