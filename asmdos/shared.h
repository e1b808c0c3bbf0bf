// asmdos: memory at machine addresses and the scanning helpers that the
// encoder, the driver and the disassembler share.
#pragma once
#include <cstdint>
#include <cstring>

#include "asmdos.h"

namespace asmdos {

// The location counter is an int holding a 32-bit machine address.
inline uint32_t uadr(int a) { return static_cast<uint32_t>(a); }
inline int iadr(uint32_t a) { return static_cast<int>(a); }

inline unsigned char *bytesat(uint32_t a) {
    return reinterpret_cast<unsigned char *>(static_cast<uintptr_t>(a));
}

inline void storeword(uint32_t a, instr w) { std::memcpy(bytesat(a), &w, sizeof w); }

inline instr loadword(uint32_t a) {
    instr w;
    std::memcpy(&w, bytesat(a), sizeof w);
    return w;
}

inline uint32_t roundword(uint32_t n) { return (n + 3u) & ~3u; }

inline bool endofline(char c) { return c == '\0' || c == '\n' || c == '\r'; }
inline bool blank(char c) { return c == ' ' || c == '\t'; }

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
uint32_t stringbytes(int length);   // a string and its NUL, padded to words

// asmbl, storing nothing at or past `end`.
uint32_t assembleline(const char *line, uint32_t at, uint32_t end);

}  // namespace asmdos
