// Short words as numbers: a word of up to seven bytes and its length packed
// into one integer, so that words are looked up and switched on by comparing
// integers instead of texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dosbuild {

constexpr size_t kLongestKeyedWord = 7;

namespace word_key_detail {

// The bytes of a word of one to seven bytes as one number, the first byte
// highest, below a free top byte: read with one copy instead of a step per
// byte, for the words read from a text.
inline uint64_t packed_bytes(const char *bytes, size_t size) {
    unsigned char first_high[8] = {};
    std::memcpy(first_high + 1, bytes, size);
    uint64_t packed = 0;
    std::memcpy(&packed, first_high, sizeof packed);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    packed = __builtin_bswap64(packed);
#endif
    return packed;
}

}  // namespace word_key_detail

// The word's key: its length in the top byte, its bytes below it. 0 for the
// empty word and for a longer one, which no key stands for.
constexpr uint64_t word_key(std::string_view word) {
    if (word.empty() || word.size() > kLongestKeyedWord) return 0;
    if (!__builtin_is_constant_evaluated())
        return static_cast<uint64_t>(word.size()) << 56 |
               word_key_detail::packed_bytes(word.data(), word.size());
    uint64_t key = word.size();
    for (char c : word) key = key << 8 | static_cast<unsigned char>(c);
    return key << 8 * (kLongestKeyedWord - word.size());
}

}  // namespace dosbuild
