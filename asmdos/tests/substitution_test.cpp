// The replacement of label names by their addresses in a line: a table of the
// cases where names overlap, and a sweep of generated tables and lines against
// the rule written out plainly (at every position, the first entry of the
// table whose name begins the text there).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"

using namespace asmdos;

namespace {

struct definition {
    const char *name;
    uint32_t adr;
};

struct substitution_case {
    std::vector<definition> table;  // in the order of entry
    const char *line;
    const char *substituted;
};

const substitution_case cases[] = {
    // A name that begins another: the first entry wins, not the longest.
    {{{"ab", 0x10}, {"abc", 0x20}}, "abc", "10c"},
    {{{"abc", 0x20}, {"ab", 0x10}}, "abc", "20"},
    {{{"abc", 0x20}, {"ab", 0x10}}, "abd ab", "10d 10"},
    {{{"ab", 0x10}, {"abcd", 0x40}, {"abc", 0x30}}, "abcd", "10cd"},
    {{{"abcd", 0x40}, {"abc", 0x30}, {"ab", 0x10}}, "abcd abce abx", "40 30e 10x"},
    // The same name twice: its first entry.
    {{{"a", 0x1}, {"a", 0x2}}, "a", "1"},
    // A name inside a longer word, at the start and the end of a line.
    {{{"x", 0x100}}, "GOTO axb", "GOTO a100b"},
    {{{"lab", 0x1000}}, "lab", "1000"},
    {{{"lab", 0x1000}}, "lab R1=R2 lab", "1000 R1=R2 1000"},
    {{{"lab", 0x1000}}, "la", "la"},
    {{{"b", 0x2}, {"ab", 0x1}}, "aab", "a1"},
    {{{"bc", 0x2}, {"abc", 0x1}}, "abc", "1"},
    // A blank belongs to the name.
    {{{"loop ", 0x4}}, "GOTO loop", "GOTO loop"},
    {{{"loop ", 0x4}}, "GOTO loop ", "GOTO 4"},
    // An offset: "+" and the hexadecimal digits after it.
    {{{"name", 0x1000}}, "R0=[name+10]", "R0=[1010]"},
    {{{"name", 0x1000}}, "name+", "1000"},
    {{{"name", 0x1000}}, "name+g", "1000g"},
    {{{"a", 0x1}, {"ab", 0x2}}, "ab+1", "1b+1"},
    {{{"ab", 0x2}, {"a", 0x1}}, "ab+1", "3"},
    // An address is written once and not read again for names.
    {{{"x", 0xA}, {"A", 0x5}}, "x A", "A 5"},
    // Names and text past ASCII, and a text where no name begins.
    {{{"\xE9t\xE9", 0x30}, {"\xE9", 0x31}}, "\xE9t\xE9 \xE9t", "30 31t"},
    {{{"a\xE9", 0x1}, {"ab", 0x2}, {"a", 0x3}}, "a\xE9x abx ax", "1x 2x 3x"},
    {{{"zz", 0x1}}, "R1=R2 % E1A01002", "R1=R2 % E1A01002"},
    // An empty name matches nothing.
    {{{"", 0x7}, {"q", 0x8}}, "q", "8"},
};

class substitution : public asmdostest {
protected:
    void define(const std::vector<definition> &table) {
        a.nl = 0;
        for (const definition &d : table) {
            std::snprintf(a.labels[a.nl].name, sizeof a.labels[a.nl].name, "%s", d.name);
            a.labels[a.nl++].adr = d.adr;
        }
    }
    std::string substituted(const std::string &line) {
        char line1[maxline];
        a.substlabels(line.c_str(), line1);
        return line1;
    }
};

// The rule written out plainly, for lines that fit maxline with their
// replacements.
std::string plainly(const assembler &a, const std::string &line) {
    std::string result;
    int count = a.nl < 0 ? 0 : (a.nl > max_arm_labels ? max_arm_labels : a.nl);
    for (size_t p = 0; p < line.size();) {
        int found = -1;
        size_t length = 0;
        for (int i = 0; i < count && found < 0; ++i) {
            length = strnlen(a.labels[i].name, sizeof a.labels[i].name);
            if (length > 0 && line.compare(p, length, a.labels[i].name, length) == 0) found = i;
        }
        if (found < 0) {
            result += line[p++];
            continue;
        }
        p += length;
        uint32_t offset = 0;
        if (p < line.size() && line[p] == '+')
            for (++p; p < line.size() && isd(line[p]); ++p)
                offset = offset * 16 +
                         static_cast<uint32_t>(line[p] <= '9' ? line[p] - '0' : line[p] - 'A' + 10);
        result += hex(a.labels[found].adr + offset);
    }
    return result;
}

// Numbers of a fixed sequence, the same on every run.
struct sequence {
    uint32_t state;
    uint32_t next(uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    }
};

std::string word(sequence &s, const char *alphabet, size_t longest) {
    std::string w;
    size_t length = 1 + s.next(static_cast<uint32_t>(longest));
    for (size_t i = 0; i < length; ++i)
        w += alphabet[s.next(static_cast<uint32_t>(strlen(alphabet)))];
    return w;
}

}  // namespace

TEST_F(substitution, overlappingnames) {
    for (const substitution_case &c : cases) {
        define(c.table);
        EXPECT_EQ(substituted(c.line), c.substituted) << c.line;
    }
}

// Names a host wrote without a NUL have 32 characters.
TEST_F(substitution, namesofthirtytwocharacters) {
    std::memset(a.labels[0].name, 'm', sizeof a.labels[0].name);
    a.labels[0].adr = 0x44;
    a.nl = 1;
    EXPECT_EQ(substituted(std::string(32, 'm') + "x"), "44x");
    EXPECT_EQ(substituted(std::string(31, 'm') + "x"), std::string(31, 'm') + "x");
}

// Tables of up to the whole 256 entries whose names share their first
// characters, as the addresses of a listing do, and lines made of those names,
// their pieces, offsets and other text.
TEST_F(substitution, generatedtablesfollowtherule) {
    sequence s{1};
    const char *alphabet = "01ab\xE9+ ";
    for (int round = 0; round < 300; ++round) {
        int entries = static_cast<int>(s.next(round % 10 == 0 ? max_arm_labels + 1 : 12));
        a.nl = 0;
        for (int i = 0; i < entries; ++i) {
            std::string name = word(s, "01ab\xE9", 6);
            std::snprintf(a.labels[i].name, sizeof a.labels[i].name, "%s", name.c_str());
            a.labels[i].adr = s.next(0x10000);
            a.nl = i + 1;
        }
        std::string line = word(s, alphabet, 30);
        ASSERT_EQ(substituted(line), plainly(a, line)) << line;
    }
    a.nl = -1;
    EXPECT_EQ(substituted("01ab"), "01ab");
}
