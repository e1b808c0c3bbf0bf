// The nearest forms offered for an invalid line: which examples, in which
// order, and the count that decides between "or" and a comma; and the
// counts of a host that drops the diagnostics, for which no reason and no
// suggestion is worked out.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "assembler/suggest.h"
#include "embedded_vm.h"
#include "qelvm.h"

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

// Diagnostics that a host drops are counted all the same: each kind of
// invalid line, and the warnings, counts as it does when they are written,
// and the messages are the same.
TEST(Diagnostics, DroppedOnesAreCountedAlike) {
    const char *source =
        "mvoe\nrett\nr5=[rA]\nr0=@\nr0=1234567890\n:\ncode\ncode\nendcode\nendcode\n"
        "ret 1 2 3 4 5 6 7 8 9\ndefword\n call @b\n:a\n:a\n:a1\n";
    struct counts {
        int status, errors, warnings;
        std::string messages, diagnostics;
    };
    auto assemble = [&](bool shown) {
        qel_machine *m = qel_open();
        FILE *messages = tmpfile(), *diagnostics = tmpfile();
        qel_set_messages(m, messages);
        qel_set_diagnostics(m, shown ? diagnostics : nullptr);
        counts c{qel_assemble_text(m, "src", source), qel_errors(m), qel_warnings(m),
                 contents(messages), contents(diagnostics)};
        qel_close(m);
        std::fclose(messages);
        std::fclose(diagnostics);
        return c;
    };
    const counts shown = assemble(true), dropped = assemble(false);
    EXPECT_EQ(shown.errors, 10);
    EXPECT_EQ(shown.warnings, 5);
    EXPECT_NE(shown.diagnostics.find("'rett': unknown form 'rett'; did you mean 'ret'?"),
              std::string::npos);
    EXPECT_EQ(dropped.diagnostics, "");
    EXPECT_EQ(dropped.status, shown.status);
    EXPECT_EQ(dropped.errors, shown.errors);
    EXPECT_EQ(dropped.warnings, shown.warnings);
    EXPECT_EQ(dropped.messages, shown.messages);
}

}  // namespace
