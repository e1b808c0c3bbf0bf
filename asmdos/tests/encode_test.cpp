// The routines on instruction words and the encoding of one source line.
#include <cstring>
#include <string>

#include "shared.h"
#include "support.h"

using namespace asmdos;

namespace {

const oraclerecord formcorpus[] = {
#include "forms.inc"
};

class encode : public asmdosmemorytest {
protected:
    uint32_t at() const { return memory.base + 0x100; }
    instr assemble(const std::string &line, int *next = nullptr) {
        int end = a.asmbl(line.c_str(), static_cast<int>(at()));
        if (next) *next = end - static_cast<int>(at());
        return memory.word(0x100 / 4);
    }
};

}  // namespace

TEST_F(encode, fieldroutines) {
    EXPECT_TRUE(match(0xE1A01002, 0x01A00000, 0x0FE00000));
    EXPECT_FALSE(match(0xE1A01002, 0x01B00000, 0x0FF00000));
    EXPECT_EQ(field(0xE1A01002, 0x0000F000), 1u);
    EXPECT_EQ(field(0xEAFFFFFE, 0x00FFFFFF), 0xFFFFFEu);
    EXPECT_EQ(field(0x12345678, 0), 0u);  // an empty mask selects nothing and ends
    EXPECT_EQ(sfield(0xEAFFFFFE, 0x00FFFFFF), -2);
    EXPECT_EQ(sfield(0xEA000010, 0x00FFFFFF), 0x10);
    EXPECT_EQ(sfield(0x80000000, 0xFFFFFFFF), static_cast<int>(0x80000000));
    EXPECT_EQ(sfield(0x00000800, 0x00000F00), -8);
    EXPECT_EQ(rotate(0x00000001, 24), 0x00000100u);
    EXPECT_EQ(rotate(0x000000FF, 8), 0xFF000000u);
    EXPECT_EQ(rotate(0x12345678, 0), 0x12345678u);
    for (char c : std::string("0123456789ABCDEF")) EXPECT_TRUE(isd(c)) << c;
    for (char c : std::string("abcdefGRr =+%")) EXPECT_FALSE(isd(c)) << c;
}

// Every pattern form, against the word that GNU as makes of the conventional
// instruction, with every condition prefix where the corpus asks for it.
TEST_F(encode, formsagreewithgnuas) {
    for (const oraclerecord &r : formcorpus) {
        int condition = r.condition < 0 ? 14 : r.condition;
        std::string line = expand(r.text, condition, r.word, at());
        EXPECT_EQ(hex(assemble(line)), hex(r.word)) << "line <" << line << "> for " << r.gnu;
    }
}

TEST_F(encode, editorialcases) {
    struct {
        const char *line;
        instr word;
    } cases[] = {
        {"R1=R2+R3", 0xE0821003},
        {"RA=RB+1F", 0xE28BA01F},
        {"R1=100", 0xEBADC0DE},             // no immediate form for 0x100
        {"R1=100 % E3A01C01", 0xE3A01C01},  // the word after "%" instead
        {"R1=R2+100", 0xEBADC0DE},
        {"R1=R2-100 %   12345678", 0xF2345678},  // blanks skipped; condition ORed in
        {"== R1=100", 0x0BADC0DE},               // the marker takes the condition
        {"1234ABCD", 0x1234ABCD},
        {"== 5", 0x00000005},   // data words take no condition
        {"r1=r2", 0xEBADC0DE},  // lower case is never a digit
        {"lab: R1=R2", 0xE1A01002},
        {"a,b: c: R1=R2", 0xE1A01002},             // the statement starts after the last ":"
        {"R1=R2 % x: R3=R4", 0xE1A03004},          // also a ":" after the "%"
        {"   ", 0},                                // nothing: a zero word
        {"  % 4321", 0x4321},                      // nothing but a comment: its word
        {"R1=R2+R3 4 5 6 7 8 9 A B", 0xE0821003},  // numbers past eight are dropped
        {"R1=R2+R3+R+R+R+R+R+R+R+R+R+R+R+R+R % 77", 0xE0000077},  // too long an operation
        {"123456789", 0x23456789},  // a long number keeps its low 32 bits
    };
    for (auto &c : cases) {
        EXPECT_EQ(hex(assemble(c.line)), hex(c.word)) << c.line;
    }
    EXPECT_EQ(hex(assemble("GOTO " + hex(at()))), "EAFFFFFE");  // to itself: minus two words
}

TEST_F(encode, pcrelativereach) {
    // The offset field holds 0xFFF either way; farther targets have no form.
    EXPECT_EQ(hex(assemble("R0=[" + hex(at() + 8 + 0x1000) + "]")), "EBADC0DE");
    EXPECT_EQ(hex(assemble("R0=[" + hex(at() + 8 - 0x1000) + "] % 5")), "E0000005");
    EXPECT_EQ(hex(assemble("R0=[" + hex(at() + 8) + "]")), "E59F0000");
}

TEST_F(encode, stringsandreservations) {
    std::memset(memory.at(0x100), 0x55, 16);
    int size = 0;
    assemble("\"abc\"", &size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(memory.at(0x100), "abc\0", 4), 0);

    std::memset(memory.at(0x100), 0x55, 16);
    assemble("s: \"abcd\"", &size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(std::memcmp(memory.at(0x100), "abcd\0\0\0\0", 8), 0);

    // A double quote anywhere makes a string line, its text from the first
    // quote after the statement start to the next quote or the end.
    std::memset(memory.at(0x100), 0x55, 16);
    assemble("R1=R2 % say \"hi", &size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(memory.at(0x100), "hi\0\0", 4), 0);

    EXPECT_EQ(linesize("x\"y:abcdefgh \"ab\""), 4);  // counted like asmbl stores it
    assemble("x\"y:abcdefgh \"ab\"", &size);
    EXPECT_EQ(size, 4);

    std::memset(memory.at(0x100), 0x55, 16);
    assemble("RS 6", &size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(memory.word(0x100 / 4), 0x55555555u);  // nothing stored
    assemble("RS 0", &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(linesize("buf: RS 6\n"), 8);
    EXPECT_EQ(linesize("% comment\n"), 0);
    EXPECT_EQ(linesize("\r\n"), 0);
    EXPECT_EQ(linesize("R1=R2\n"), 4);
}

TEST_F(encode, codeasmstayswithinitsarea) {
    EXPECT_EQ(a.codeasm("R1=R2+R3"), 0xE0821003u);
    EXPECT_EQ(a.status, outcome::done);
    std::string fits = "\"" + std::string(63, 'x') + "\"";
    EXPECT_EQ(a.codeasm(fits.c_str()), 0x78787878u);
    EXPECT_EQ(a.status, outcome::done);
    // A line that does not fit the sixteen words stores nothing.
    for (const std::string &line : {"\"" + std::string(64, 'x') + "\"", std::string("RS 44")}) {
        EXPECT_EQ(a.codeasm(line.c_str()), 0u) << line;
        EXPECT_EQ(a.status, outcome::leftmemory) << line;
    }
    EXPECT_EQ(a.codeasm(nullptr), 0u);
    EXPECT_EQ(a.memory.bytes, memory.host);  // the window is given back
}

// A line that would leave the memory stores nothing, whatever it is, and
// one that ends at the end of the memory is stored whole.
TEST_F(encode, linesstaywithinthememory) {
    uint32_t end = memory.base + memory.bytes;
    std::memset(memory.at(memory.bytes - 8), 0x55, 8);
    struct {
        std::string line;
        uint32_t at;
        bool fits;
    } cases[] = {
        {"R1=R2", end - 4, true},
        {"R1=R2", end - 2, false},
        {"R1=R2", end, false},
        {"RS 4", end - 4, true},
        {"RS 8", end - 4, false},
        {"RS FFFFFFFF", memory.base, false},  // rounds up past 32 bits
        {"\"abc\"", end - 4, true},
        {"\"abcd\"", end - 4, false},
        {"R1=R2", memory.base - 4, false},
    };
    for (auto &c : cases) {
        a.status = outcome::done;
        int next = a.asmbl(c.line.c_str(), static_cast<int>(c.at));
        EXPECT_EQ(a.status == outcome::done, c.fits) << c.line << " at " << hex(c.at);
        if (!c.fits) {
            EXPECT_EQ(static_cast<uint32_t>(next), c.at) << c.line;
        }
    }
    EXPECT_EQ(std::memcmp(memory.at(memory.bytes - 8),
                          "\x55\x55\x55\x55"
                          "abc\0",
                          8),
              0);
}
