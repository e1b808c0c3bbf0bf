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

std::string text(instr x, uint32_t address) {
    char s[maxline];
    printasm(s, x, static_cast<int>(address));
    return s;
}

// What dumpcode writes for one word in the listing form, without its address.
std::string listingline(instr x, uint32_t address) { return hex(address) + ": " + text(x, address) + " \t % " + hex(x); }

std::string captured(void (*write)(FILE *)) {
    FILE *f = std::tmpfile();
    write(f);
    std::rewind(f);
    std::string result;
    for (int c; (c = std::fgetc(f)) != EOF;) result += static_cast<char>(c);
    std::fclose(f);
    return result;
}

class listing : public asmdostest {
protected:
    area memory;
    uint32_t at() const { return memory.base + 0x100; }
    instr assembled(const std::string &line) {
        memory.words()[0x100 / 4] = 0x55555555;
        asmbl(line.c_str(), static_cast<int>(at()));
        return memory.word(0x100 / 4);
    }
    arm_label table[4] = {};
    void name(int i, const char *n, uint32_t address) {
        std::snprintf(table[i].name, sizeof table[i].name, "%s", n);
        table[i].adr = address;
        tabadr = table;
        nl = i + 1;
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

TEST_F(listing, editorialcases) {
    EXPECT_EQ(text(0xE1A01002, 0x1000), " R1 = R2");
    EXPECT_EQ(listingline(0xE1A01002, 0x1000), "1000:  R1 = R2 \t % E1A01002");
    EXPECT_EQ(text(0xE3A01C01, 0x1000), " R1 = 100");
    EXPECT_EQ(text(0x0E000000, 0x1000), "E000000");        // coprocessor: the word alone
    EXPECT_EQ(text(0x06000010, 0x1000), "6000010");        // no class: the word alone
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [1018]");
    EXPECT_EQ(text(0xE51F0010, 0x1000), " R0 = [FF8]");
    EXPECT_EQ(text(0xE1A31002, 0x1000), " R1 = R3 -> R2");   // a MOV with Rn set shows it
    EXPECT_EQ(text(0xE1A21002 & 0xFFF0FFFF, 0x1000), " R1 = R2");
    EXPECT_EQ(text(0xE1821F9F, 0x1000), " [R2] X= R1");      // the exclusive store of RF
    EXPECT_EQ(text(0xE04000D2, 0x1000), " $$[R0,-=2] = R0"); // halfword class, post-indexed
    EXPECT_EQ(text(0xE06000D2, 0x1000), " [?] = R0");        // P clear, W set

    name(0, "loop", 0x1018);
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [loop]");
    EXPECT_EQ(text(0x00001018, 0x1000), "loop");
    name(1, "again", 0x1018);
    EXPECT_EQ(text(0xEA000004, 0x1000), " GOTO loopGOTO again");
    EXPECT_EQ(text(0xEB000004, 0x1000), " loop ()again ()");
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [again]");   // the last name stands
    dasm = 0;
    EXPECT_EQ(text(0x00001018, 0x1000), "#1018 == loop #1018 == again == R1 = R0 & R8 << R0");
    EXPECT_EQ(text(0xE59F0010, 0x1000), " R0 = [RF+10==1018==loop==again]");
}

TEST_F(listing, longtextsarecut) {
    arm_label many[max_arm_labels] = {};
    for (int i = 0; i < max_arm_labels; ++i) {
        std::snprintf(many[i].name, sizeof many[i].name, "label%026d", i);
        many[i].adr = 0x1018;
    }
    tabadr = many;
    nl = max_arm_labels;
    char s[maxline];
    std::memset(s, 'z', sizeof s);
    printasm(s, 0xEA000004, 0x1000);
    EXPECT_EQ(std::strlen(s), static_cast<size_t>(maxline - 1));
    char small[8];
    printasm(small, 0xE1A01002, 0x1000, sizeof small);
    EXPECT_STREQ(small, " R1 = R");
}

TEST_F(listing, dumps) {
    EXPECT_EQ(captured([](FILE *f) { printascii(f, 0x41424344); }), "   \"DCBA\"");
    EXPECT_EQ(captured([](FILE *f) { printascii(f, 0x7F1F2041); }), "   \"A ..\"");
    EXPECT_EQ(captured([](FILE *f) { dumpvar(f, "buf", 5); }), "buf: RS 8\n");

    static area data;
    static uint32_t base;
    base = data.base;
    data.words()[0] = 0xE1A01002;
    data.words()[1] = 0x00636261;   // "abc"
    auto hexbase = [](uint32_t off) { return hex(base + off); };

    EXPECT_EQ(captured([](FILE *f) { dumpcode(f, "area", static_cast<int>(base), static_cast<int>(base + 8)); }),
              "area," + hexbase(0) + ":  R1 = R2 \t % E1A01002\n" + hexbase(4) + ": == R6 = R3 *-1+ R1 >>> 4 \t % 636261\n\n");
    EXPECT_EQ(captured([](FILE *f) { dumpcode(f, "", static_cast<int>(base), static_cast<int>(base + 4)); }),
              hexbase(0) + ":  R1 = R2 \t % E1A01002\n\n");
    dasm = 0;
    char line[80];
    std::snprintf(line, sizeof line, "E1A01002 %8X  R1 = R2   \"....\"\n\n", base);
    EXPECT_EQ(captured([](FILE *f) { dumpcode(f, "area", static_cast<int>(base), static_cast<int>(base + 4)); }),
              line);
    std::snprintf(line, sizeof line, "00000061 %8X \"abc\"\n\n", base + 4);
    EXPECT_EQ(captured([](FILE *f) { dumpstring(f, "s", static_cast<int>(base + 4), static_cast<int>(base + 8)); }),
              line);
    dasm = 1;
    EXPECT_EQ(captured([](FILE *f) { dumpstring(f, "s", static_cast<int>(base + 4), static_cast<int>(base + 8)); }),
              "s," + hexbase(4) + ": \"abc\"\n\n");
    EXPECT_EQ(captured([](FILE *f) { dumpdata(f, "d", static_cast<int>(base), static_cast<int>(base + 8)); }),
              "d," + hexbase(0) + ": E1A01002\n00636261\n\n");
    EXPECT_EQ(captured([](FILE *f) { dumpdatasize(f, "d", static_cast<int>(base), 5); }),
              "d," + hexbase(0) + ": E1A01002\n00636261\n\n");
}
