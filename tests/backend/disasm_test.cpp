// instr_name: the name of every listed code word, every register move, and
// "" for every other word.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "core/qel.h"

namespace {

struct named_word {
    uint32_t word;
    const char *name;
};

// Words are matched whole. 0x0001010F also has the shape of a register move, r1=rF, yet must give
// "r1=", so the immediate load takes precedence over the pattern.
const named_word name_table[] = {
    {0x0021000F, "r0="},          {0x0101000F, "code r0={r0}"}, {0x0001010F, "r1="},
    {0x0101010F, "code r1={r0}"}, {0x00210A0F, "rA="},          {0x00310A0F, "rA=sva"},
    {0x01010A0F, "code rA={r0}"}, {0x01010100, "code r1=r0"},   {0x0001001A, "r0=[rA]"},
    {0x0001002A, "r0=byte[rA]"},  {0x00010A1A, "rA=[rA]"},      {0x00011A00, "[rA]=r0"},
    {0x00012A00, "byte[rA]=r0"},  {0x0001009A, "r0=[rA+]"},     {0x00019A00, "[rA+]=r0"},
    {0x0001005B, "r0=[rB++]"},    {0x00013B00, "[--rB]=r0"},    {0x0001015B, "r1=[rB++]"},
    {0x00010A5B, "rA=[rB++]"},    {0x00013B01, "[--rB]=r1"},    {0x00015C00, "[rC++]=r0"},
    {0x00020001, "r0=r0+r1"},     {0x00030001, "r0=r0-r1"},     {0x00180001, "getprocadr"},
    {0x00140000, "setbradr"},     {0x000C2FFF, "bp"},           {0x000C3FFF, "bz"},
    {0x000C0AFF, "bp rA"},        {0x000D2FFF, "call"},         {0x000D0AFF, "call rA"},
    {0x000E0001, "beginf"},       {0x000E0002, "endf"},         {0x000EFFFF, "ret"},
    {0x000600FF, "ror r0"},       {0x000700FF, "asr r0"},       {0x00080001, "r0=r0&r1"},
    {0x00090001, "r0=r0^r1"},     {0x000E0000, "fillmem"},      {0x000FFF0F, "callext"},
    {0x000FFF0A, "callext rA"},   {0x0017FF0F, "intbios"},      {0x001000FF, "getchar"},
    {0x0011FF00, "putchar"},      {0x001200FF, "scanhex"},      {0x001300FF, "getword"},
    {0x00310001, "fopen"},        {0x00320000, "fclose"},       {0x00330000, "fgetc"},
    {0x00340001, "fputc"},        {0x00FFFFFF, "exit"},
};

TEST(InstrName, NamesEveryWordOfTheTable) {
    for (const named_word &w : name_table)
        EXPECT_STREQ(instr_name((instr)w.word), w.name) << std::hex << w.word;
}

TEST(InstrName, NamesEveryRegisterMoveByItsFields) {
    const char digits[] = "0123456789ABCDEF";
    for (uint32_t d = 0; d < 16; d++)
        for (uint32_t s = 0; s < 16; s++) {
            uint32_t w = 0x00010000 + 256 * d + s;
            if (w == 0x0001010F) continue;  // the immediate load into r1
            std::string expected = std::string("r") + digits[d] + "=r" + digits[s];
            EXPECT_EQ(instr_name((instr)w), expected) << std::hex << w;
        }
    EXPECT_STREQ(instr_name(0x0001010F), "r1=");
}

// The near misses lie just outside the named words: 0x00010010 follows 0x0001000F, the last move
// into r0, and 0x0021000E is one below the word of "r0=". The u suffixes give the list a single
// element type; without them 0xFFFFFFFF would be unsigned and the small literals int.
TEST(InstrName, GivesEmptyTextForUnnamedWords) {
    // Instructions without a name, operand and data words, near misses of
    // the register-move pattern, and the end-of-block marker's 0.
    for (uint32_t w : {0x00040001u, 0x000C0BFFu, 0x0015FF00u, 0x001BFF00u, 0x001A00FFu, 0x0016FFFFu,
                       0x0019FFFFu, 0x00000000u, 0x00000005u, 0x00011F00u, 0x00010010u, 0x01010000u,
                       0x12345678u, 0xFFFFFFFFu, 0x0021000Eu})
        EXPECT_STREQ(instr_name((instr)w), "") << std::hex << w;
}

// The name as the table's order defines it: the first row with the word
// (the register-move family and the end of a code block aside), else the
// register move by its fields, else "".
std::string name_by_table_order(uint32_t w) {
    for (const codeword_row &row : codewords)
        if (row.word == w && row.kind != K_RR && row.kind != K_ENDCODE) return row.name;
    const char digits[] = "0123456789ABCDEF";
    if ((w & 0xFFFFF0F0u) == 0x00010000u)
        return std::string("r") + digits[(w >> 8) & 15] + "=r" + digits[w & 15];
    return "";
}

TEST(InstrName, WordsNearTheListedOnesFollowTheTableOrder) {
    // Every listed word and every move, each with every single bit flipped:
    // the words a lookup could take for a listed one.
    std::set<uint32_t> words;
    for (const codeword_row &row : codewords) words.insert(row.word);
    for (uint32_t d = 0; d < 16; d++)
        for (uint32_t s = 0; s < 16; s++) words.insert(move_word(d, s));
    for (uint32_t w : std::set<uint32_t>(words))
        for (int bit = 0; bit < 32; bit++) words.insert(w ^ (1u << bit));
    for (uint32_t w : words)
        EXPECT_EQ(instr_name((instr)w), name_by_table_order(w)) << std::hex << w;
}

// A register move's name lasts only until the next move is named: the pointer taken for "rA=r0"
// reads "r0=rA" after the second call, so a caller that keeps a name must copy it.
TEST(InstrName, RegisterMoveNamesShareOneBuffer) {
    const char *first = instr_name(0x00010A00);
    EXPECT_STREQ(first, "rA=r0");
    instr_name(0x0001000A);
    EXPECT_STREQ(first, "r0=rA");
}

}  // namespace
