// asmdos: words in memory and the scanning helpers that the encoder, the
// driver and the disassembler share.
#pragma once
#include <cstdint>
#include <cstring>

#include "asmdos.h"

namespace asmdos {

// The location counter is an int holding a 32-bit machine address.
inline uint32_t uadr(int a) { return static_cast<uint32_t>(a); }
inline int iadr(uint32_t a) { return static_cast<int>(a); }

inline void storeword(unsigned char *p, instr w) { std::memcpy(p, &w, sizeof w); }

inline instr loadword(const unsigned char *p) {
    instr w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline uint32_t roundword(uint32_t n) { return (n + 3u) & ~3u; }
inline uint64_t roundword64(uint64_t n) { return (n + 3u) & ~uint64_t{3}; }

inline bool endofline(char c) { return c == '\0' || c == '\n' || c == '\r'; }
inline bool blank(char c) { return c == ' ' || c == '\t'; }

// What a character is to the scan of a statement, and the value of a digit:
// one look-up per character instead of a comparison per kind.
enum class charkind : uint8_t { other, lineend, comment, blank, digit };

struct chartable {
    charkind kind[256] = {};
    uint8_t value[256] = {};  // of the digits 0-9 and A-F
    constexpr chartable() {
        kind[0] = kind[int{'\n'}] = kind[int{'\r'}] = charkind::lineend;
        kind[int{'%'}] = charkind::comment;
        kind[int{' '}] = kind[int{'\t'}] = charkind::blank;
        for (int c = '0'; c <= '9'; ++c) {
            kind[c] = charkind::digit;
            value[c] = static_cast<uint8_t>(c - '0');
        }
        for (int c = 'A'; c <= 'F'; ++c) {
            kind[c] = charkind::digit;
            value[c] = static_cast<uint8_t>(c - 'A' + 10);
        }
    }
};

inline constexpr chartable characters{};

inline charkind kindof(char c) { return characters.kind[static_cast<unsigned char>(c)]; }
inline uint8_t digitof(char c) { return characters.value[static_cast<unsigned char>(c)]; }

// Empty lines and comment lines take no space and are skipped by both passes.
inline bool skippedline(const char *line) { return endofline(line[0]) || line[0] == '%'; }

// The text of a string line: from the first double quote after the statement
// start to the next double quote or the end of the line.
struct stringtext {
    const char *text;
    int length;
};

const char *statementstart(const char *line);
bool isstringline(const char *line);
stringtext findstring(const char *line);
uint32_t stringbytes(int length);  // a string and its NUL, padded to words

// One line assembled at `at` into the assembler's memory.
struct lineresult {
    uint32_t next;   // the location after the line
    uint64_t bytes;  // what the line takes
    bool fits;       // false: the line would leave the memory and nothing was stored
    bool marked;     // the line fits no form and has no "%" word: the marker was stored
};
lineresult assembleline(assembler &a, const char *line, uint32_t at);

// The bytes a line takes when it is assembled at `at`; a reservation may
// exceed 32 bits.
uint64_t lineextent(const char *line, uint32_t at);
// The same for a line that is no string line: a reservation's bytes, else
// one word.
uint64_t wordlineextent(const char *line);

// The word that a line without its "%" word assembles to by its own pattern
// or as a data word; false when it has no form (it would take the marker) or
// stores no single word (a string, a reservation).
bool formword(const char *line, uint32_t at, instr &word);

}  // namespace asmdos
