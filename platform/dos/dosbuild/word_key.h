// Short words as numbers: a word of up to seven bytes and its length packed
// into one integer, so that words are looked up and switched on by comparing
// integers instead of texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dosbuild {

constexpr size_t kLongestKeyedWord = 7;

// The word's key: its length in the top byte, its bytes below it. 0 for the
// empty word and for a longer one, which no key stands for.
constexpr uint64_t word_key(std::string_view word) {
    if (word.empty() || word.size() > kLongestKeyedWord) return 0;
    uint64_t key = word.size();
    for (char c : word) key = key << 8 | static_cast<unsigned char>(c);
    return key << 8 * (kLongestKeyedWord - word.size());
}

}  // namespace dosbuild
