// The disassembler: its texts against a corpus assembled by GNU as, the round
// trip of its listing lines for every condition, and the dumps.
#include <cstdio>
#include <cstring>
#include <string>

#include "support.h"

using namespace asmdos;

namespace {

const oraclerecord classcorpus[] = {
#include "classes.inc"
};

template <typename write>
std::string captured(write w) {
    FILE *f = std::tmpfile();
    w(f);
    return streamtext(f);
}

class listing : public asmdosmemorytest {
protected:
    uint32_t at() const { return memory.base + 0x100; }
    std::string text(instr x, uint32_t address) const {
        char s[maxline];
        a.printasm(s, x, static_cast<int>(address));
        return s;
    }
    // What dumpcode writes for one word in the listing form.
    std::string listingline(instr x, uint32_t address) const {
        return hex(address) + ": " + text(x, address) + " \t % " + hex(x);
    }
    instr assembled(const std::string &line) {
        memory.words()[0x100 / 4] = 0x55555555;
        a.asmbl(line.c_str(), static_cast<int>(at()));
        return memory.word(0x100 / 4);
    }
    // x lists as `listed` at address, and its listing line assembles back to x.
    struct listed_word {
        instr x;
        const char *listed;
    };
    void expect_lists_back(const listed_word &c, uint32_t address) {
        EXPECT_EQ(text(c.x, address), c.listed) << hex(c.x);
        EXPECT_EQ(hex(assembled(listingline(c.x, at()))), hex(c.x));
    }
    arm_label table[4] = {};
    void name(int i, const char *n, uint32_t address) {
        std::snprintf(table[i].name, sizeof table[i].name, "%s", n);
        table[i].adr = address;
        a.tabadr = table;
        a.nl = i + 1;
    }
};

}  // namespace

TEST_F(listing, textsagreewithgnuas) {
    for (const oraclerecord &r : classcorpus) {
        std::string expected = expand(r.text, r.condition, r.word, at());
        EXPECT_EQ(text(r.word, at()), expected) << r.gnu;
    }
}

// The code 15 is no GNU condition: the words are those of "always" with it.
TEST_F(listing, conditionfifteen) {
    for (const oraclerecord &r : classcorpus) {
        if (r.condition != 14) continue;
        instr x = r.word | 0xF0000000;
        EXPECT_EQ(text(x, at()), expand(r.text, 15, x, at())) << r.gnu;
    }
}

// Every listing line, for every condition, assembles back to its word; where
// the class has a pattern the line does so without the word after "%" too
// (the condition code 15 has no prefix and always takes that word).
TEST_F(listing, linesassembleback) {
    for (const oraclerecord &r : classcorpus) {
        if (r.condition < 0) continue;
        for (instr c = 0; c < 16; ++c) {
            instr x = (r.word & 0x0FFFFFFF) | (c << 28);
            std::string line = listingline(x, at());
            EXPECT_EQ(hex(assembled(line)), hex(x)) << line << " from " << r.gnu;
            if (std::strchr(r.flags, 'P') && c != 15) {
                std::string bare = line.substr(0, line.find('%'));
                EXPECT_EQ(hex(assembled(bare)), hex(x)) << bare << " from " << r.gnu;
            }
        }
    }
}

// Every data-processing immediate encoding (each operation, flags bit,
// rotation and 8-bit value, with the registers and the condition varying
// along) and a large sample of other words: each listing line assembles back
// into its word.
TEST_F(listing, everyimmediateandasampleofwordslistback) {
    int failures = 0;
    auto listsback = [&](instr x) {
        std::string line = listingline(x, at());
        instr again = assembled(line);
        if (again != x && ++failures <= 10) ADD_FAILURE() << line << " assembles to " << hex(again);
    };
    for (instr i = 0; i < (1u << 17); ++i) {
        instr operation = i >> 13, flags = (i >> 12) & 1, rotation = (i >> 8) & 0xF,
              value = i & 0xFF;
        instr rd = (i * 7) & 0xF, rn = (i >> 4) & 0xF, condition = (i * 5) & 0xF;
        listsback(condition << 28 | 0x02000000 | operation << 21 | flags << 20 | rn << 16 |
                  rd << 12 | rotation << 8 | value);
    }
    instr x = 12345;
    for (int i = 0; i < (1 << 18); ++i) {
        x = x * 1664525u + 1013904223u;
        listsback(x);
    }
    EXPECT_EQ(failures, 0);
}

// The immediate forms hold a value below 0x100 without rotation: a word that
// rotates such a value lists as the word alone, where its text would
// assemble into another word; other texts stay.
TEST_F(listing, rotatedsmallimmediates) {
    const listed_word cases[] = {
        {0xE3A001C0, "E3A001C0"},       // R0 = 30, 0xC0 rotated right by 2
        {0x03A00F00, "3A00F00"},        // == R0 = 0, 0 rotated by 30
        {0xE2810104, "E2810104"},       // R0 = R1 + 1, 4 rotated right by 2
        {0xE3E001C0, "E3E001C0"},       // R0 = R0 ->~ 30
        {0xE20001C0, " R0 = R0 & 30"},  // no form for "&": the "%" word comes back
        {0xE3B001C0, " R0 ?= 30"},      // nor for "?="
        {0xE3A01C01, " R1 = 100"},      // a value the forms cannot hold
        {0xE3A000C0, " R0 = C0"},       // no rotation
    };
    for (const listed_word &c : cases) expect_lists_back(c, 0x1000);
    a.dasm = 0;
    EXPECT_EQ(text(0xE3A001C0, 0x1000), " R0 = 30");  // annotated dumps show the value
}

// A load from or a store to PC minus 0 has the target of PC plus 0, which
// is how the forms reach it: such a word lists as the word alone.
TEST_F(listing, pcminuszero) {
    const listed_word cases[] = {
        {0xE51F0000, "E51F0000"},       // R0 = [PC - 0]
        {0x450F3000, "450F3000"},       // <0 [PC - 0] = R3
        {0xE59F0000, " R0 = [1108]"},   // PC plus 0
        {0xE51F0004, " R0 = [1104]"},   // PC minus 4
        {0xE55F0000, " R0 = $[1108]"},  // a byte: no form, the "%" word comes back
    };
    for (const listed_word &c : cases) expect_lists_back(c, 0x1100);
    a.dasm = 0;
    EXPECT_EQ(text(0xE51F0000, 0x1100), " R0 = [RF-0==1108]");  // annotated dumps show the offset
}

TEST_F(listing, editorialcases) {
    EXPECT_EQ(text(0xE1A01002, 0x1000), " R1 = R2");
    EXPECT_EQ(listingline(0xE1A01002, 0x1000), "1000:  R1 = R2 \t % E1A01002");
    EXPECT_EQ(text(0xE3A01C01, 0x1000), " R1 = 100");
    EXPECT_EQ(text(0x0E000000, 0x1000), "E000000");  // coprocessor: the word alone
    EXPECT_EQ(text(0x06000010, 0x1000), "6000010");  // no class: the word alone
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [1018]");
    EXPECT_EQ(text(0xE51F0010, 0x1000), " R0 = [FF8]");
    EXPECT_EQ(text(0xE1A31002, 0x1000), " R1 = R3 -> R2");  // a MOV with Rn set shows it
    EXPECT_EQ(text(0xE1A21002 & 0xFFF0FFFF, 0x1000), " R1 = R2");
    EXPECT_EQ(text(0xE1821F9F, 0x1000), " [R2] X= R1");       // the exclusive store of RF
    EXPECT_EQ(text(0xE04000D2, 0x1000), " $$[R0,-=2] = R0");  // halfword class, post-indexed
    EXPECT_EQ(text(0xE06000D2, 0x1000), " [?] = R0");         // P clear, W set

    name(0, "loop", 0x1018);
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [loop]");
    EXPECT_EQ(text(0x00001018, 0x1000), "loop");
    name(1, "again", 0x1018);
    EXPECT_EQ(text(0xEA000004, 0x1000), " GOTO loopGOTO again");
    EXPECT_EQ(text(0xEB000004, 0x1000), " loop ()again ()");
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [again]");  // the last name stands
    a.dasm = 0;
    EXPECT_EQ(text(0x00001018, 0x1000), "#1018 == loop #1018 == again == R1 = R0 & R8 << R0");
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [RF+10==1018==loop==again]");
}

TEST_F(listing, longtextsarecut) {
    arm_label many[max_arm_labels] = {};
    for (int i = 0; i < max_arm_labels; ++i) {
        std::snprintf(many[i].name, sizeof many[i].name, "label%026d", i);
        many[i].adr = 0x1018;
    }
    a.tabadr = many;
    a.nl = max_arm_labels;
    char s[maxline];
    std::memset(s, 'z', sizeof s);
    a.printasm(s, 0xEA000004, 0x1000);
    EXPECT_EQ(std::strlen(s), static_cast<size_t>(maxline - 1));
    char small[8];
    a.printasm(small, 0xE1A01002, 0x1000, sizeof small);
    EXPECT_STREQ(small, " R1 = R");
}

TEST_F(listing, dumps) {
    EXPECT_EQ(captured([](FILE *f) { printascii(f, 0x41424344); }), "   \"DCBA\"");
    EXPECT_EQ(captured([](FILE *f) { printascii(f, 0x7F1F2041); }), "   \"A ..\"");
    EXPECT_EQ(captured([&](FILE *f) { a.dumpvar(f, "buf", 5); }), "buf: RS 8\n");

    uint32_t base = memory.base;
    int first = static_cast<int>(base);
    memory.words()[0] = 0xE1A01002;
    memory.words()[1] = 0x00636261;  // "abc"
    auto hexbase = [&](uint32_t off) { return hex(base + off); };

    EXPECT_EQ(captured([&](FILE *f) { a.dumpcode(f, "area", first, first + 8); }),
              "area," + hexbase(0) + ":  R1 = R2 \t % E1A01002\n" + hexbase(4) +
                  ": == R6 = R3 *-1+ R1 >>> 4 \t % 636261\n\n");
    EXPECT_EQ(captured([&](FILE *f) { a.dumpcode(f, "", first, first + 4); }),
              hexbase(0) + ":  R1 = R2 \t % E1A01002\n\n");
    a.dasm = 0;
    char line[80];
    std::snprintf(line, sizeof line, "E1A01002 %8X  R1 = R2   \"....\"\n\n", base);
    EXPECT_EQ(captured([&](FILE *f) { a.dumpcode(f, "area", first, first + 4); }), line);
    std::snprintf(line, sizeof line, "00000061 %8X \"abc\"\n\n", base + 4);
    EXPECT_EQ(captured([&](FILE *f) { a.dumpstring(f, "s", first + 4, first + 8); }), line);
    a.dasm = 1;
    EXPECT_EQ(captured([&](FILE *f) { a.dumpstring(f, "s", first + 4, first + 8); }),
              "s," + hexbase(4) + ": \"abc\"\n\n");
    EXPECT_EQ(captured([&](FILE *f) { a.dumpdata(f, "d", first, first + 8); }),
              "d," + hexbase(0) + ": E1A01002\n00636261\n\n");
    EXPECT_EQ(captured([&](FILE *f) { a.dumpdatasize(f, "d", first, 5); }),
              "d," + hexbase(0) + ": E1A01002\n00636261\n\n");
    EXPECT_EQ(a.status, outcome::done);
}

// An area that reaches past the memory writes nothing.
TEST_F(listing, dumpsstaywithinthememory) {
    int end = static_cast<int>(memory.base + memory.bytes);
    for (auto dump : {&assembler::dumpcode, &assembler::dumpstring, &assembler::dumpdata}) {
        a.status = outcome::done;
        EXPECT_EQ(captured([&](FILE *f) { (a.*dump)(f, "x", end - 4, end + 4); }), "");
        EXPECT_EQ(a.status, outcome::leftmemory);
    }
    a.status = outcome::done;
    EXPECT_EQ(captured([&](FILE *f) { a.dumpdatasize(f, "x", end - 4, 8); }), "");
    EXPECT_EQ(a.status, outcome::leftmemory);
}
