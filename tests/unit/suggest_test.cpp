// The nearest forms offered for an invalid line: which examples, in which
// order, and the count that decides between "or" and a comma.
#include <gtest/gtest.h>
#include "assembler/suggest.h"

namespace {

struct suggestion_case {
    const char *form, *line;
    bool form_known;
    const char *hint;
};

void PrintTo(const suggestion_case &c, std::ostream *os) { *os << c.line; }

class Suggestions : public ::testing::TestWithParam<suggestion_case> {};

TEST_P(Suggestions, NamesTheNearestExamplesInOrder) {
    const suggestion_case &c = GetParam();
    char hint[200];
    suggest_forms(c.form, c.line, c.form_known, hint, sizeof hint);
    EXPECT_STREQ(hint, c.hint);
}

// Most rows have more near candidates than the three shown: a later row
// that is nearer displaces an earlier one, and of equals the earlier stays.
const suggestion_case suggestion_cases[] = {
    {"prinhex", "prinhex", false, "; did you mean 'printhex'?"},
    {"printdex", "printdex", false, "; did you mean 'printhex' or 'printdec'?"},
    {"rr", "rr", false, "; did you mean 'r2=r0', 'r0=1F' or 'r1=@buf'?"},
    {"r=r|r", "r0=r0|r1", false, "; did you mean 'r0=r0+r1', 'r0=r0-r1' or 'r0=r0*r1'?"},
    {"r=r&&r", "r0=r0&&r1", false, "; did you mean 'r0=r0&r1', 'r0=r0+r1' or 'r0=r0-r1'?"},
    {"r=[r^]", "r0=[rA^4]", false, "; did you mean 'r0=[rA]', 'r0=[rA+8]' or 'rA=[rA]'?"},
    {"r=[r-+]", "r0=[rA-+4]", false, "; did you mean 'r0=[rA+8]', 'r0=[rB++]' or 'r1=[rB++]'?"},
    {"d", "d", false, "; did you mean 'db 41' or 'dw 12345678'?"},
    {"r=", "r5=7", true, "; did you mean 'r0=1F', 'r1=@buf' or 'rA=@buf'?"},
    {"r=[r]", "r2 = [ rC ]", true, "; did you mean 'r0=[rA]' or 'rA=[rA]'?"},
    {"ge", "ge", false, ""},
    {"r=r<<", "r0=r0<<3", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Lines, Suggestions, ::testing::ValuesIn(suggestion_cases));

}  // namespace
