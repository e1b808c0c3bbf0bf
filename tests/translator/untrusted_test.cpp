// What a host can rely on when it runs programs it does not trust with the
// translator on: the step limit holds exactly, no mapping is writable and
// executable while translated code runs, machines on many threads translate
// at once, and code that rewrites itself under translated code runs as the
// interpreter runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "program_run.h"

namespace {

// A loop that counts down in r2 from 30, printing each count, with a call
// and a push and pop each round, and ends with exit.
const char *const counting_loop =
    " r0=1E\n r2=r0\n:loop\n r0=r2\n printdec\n [--rB]=r0\n call @sub\n r0=[rB++]\n r1=1\n"
    " r0=r0-r1\n r2=r0\n bp @loop\n r0=7\n exit\n:sub\n r1=r0\n r0=r0+r1\n ret\n";
// A loop that runs translated from its third round; its fifth reads input.
const char *const loop_then_read =
    " r0=5\n r2=r0\n:loop\n r0=r2\n r1=1\n r0=r0-r1\n r2=r0\n bz @read\n r0=0\n bz @loop\n"
    ":read\n getchar\n r0=0\n exit\n";
// A loop whose only output is its dumps of the program.
const char *const dumping_loop = ":loop\n dumpcode\n r0=0\n bz @loop\n";

TEST(UntrustedPrograms, AStepLimitEndsATranslatedRunWhereTheInterpreterEndsIt) {
    const struct {
        const char *source;
        unsigned long long limits[6];
    } cases[] = {
        {counting_loop, {1, 7, 50, 133, 250, 400}},
        {":l\n r0=0\n bp @l\n", {1, 2, 3, 999, 1000, 20001}},
        {dumping_loop, {1, 2, 5, 20, 21, 60}},
    };
    for (const auto &c : cases)
        for (unsigned long long limit : c.limits) {
            const std::string what = std::string(c.source) + " at " + std::to_string(limit);
            expect_same(run_program(c.source, true, limit), run_program(c.source, false, limit),
                        what);
        }
    // A block that runs off the end of VM memory: the code at 00119FF4 is
    // "bz" back, then "r0=r0+r1" in the arena's last word. The third round
    // falls through and faults, unless the limit comes first: every limit
    // up to past the fault.
    const char *runs_off =
        " rA=00119FF4\n r0=000C3FFF\n [rA]=r0\n r0=@back\n setbradr\n rA=00119FFC\n r0=00020001\n"
        " [rA]=r0\n r0=0\n r2=r0\n:loop\n r0=r2\n r1=1\n r0=r0+r1\n r2=r0\n r1=3\n r0=r0-r1\n"
        " rA=00119FF4\n bz @last\n r0=0\n bz rA\n:back\n r0=0\n bz @loop\n:last\n r0=1\n bp rA\n";
    for (unsigned long long limit = 1; limit <= 60; limit++)
        expect_same(run_program(runs_off, true, limit), run_program(runs_off, false, limit),
                    "running off the end at " + std::to_string(limit));
    EXPECT_EQ(run_program(runs_off, true, 60).status, 3);
    // The counting loop runs 30 rounds of 12 instructions: a limit past its
    // end lets it end as it would without one.
    EXPECT_EQ(run_program(counting_loop, true, 400).status, 7);
    EXPECT_EQ(run_program(counting_loop, true, 250).status, QEL_STATUS_STEP_LIMIT);
}

TEST(UntrustedPrograms, ABranchNotTakenInTheLastWordFaultsAsInTheInterpreter) {
    // The code at 00119FF4 is "r0=r0-r1", then "bp rA" back to it twice, the
    // second in the arena's last word: the count falls below 0 and the run
    // falls through both branches off the end of VM memory, which is the
    // last branch's fault. From 0 it falls through in the first round, which
    // the translator leaves to the interpreter; from 5, in a round that runs
    // translated. Every limit up to past the fault ends both runs alike.
    for (const char *count : {"0", "5"}) {
        const std::string source =
            std::string(" rA=00119FF4\n r0=00030001\n [rA]=r0\n rA=00119FF8\n r0=000C0AFF\n"
                        " [rA]=r0\n rA=00119FFC\n [rA]=r0\n rA=00119FF4\n r1=1\n r0=") +
            count + "\n bp rA\n";
        const program_outcome interpreted = run_program(source, false);
        EXPECT_EQ(interpreted.status, 3) << count;
        EXPECT_EQ(interpreted.out,
                  "\nVM fault: execute at address 0011A000 outside VM memory (instruction at "
                  "00119FFC)\n")
            << count;
        expect_same(run_program(source, true), interpreted, count);
        for (unsigned long long limit = 1; limit <= 40; limit++)
            expect_same(run_program(source, true, limit), run_program(source, false, limit),
                        std::string(count) + " at " + std::to_string(limit));
    }
}

TEST(UntrustedPrograms, ADumpCostsAStepALine) {
    // Two dumps of a program of 5 words, each line a step: the limit of 9
    // ends the run in the second dump's list.
    const program_outcome o = run_program(dumping_loop, true, 9);
    EXPECT_EQ(o.status, QEL_STATUS_STEP_LIMIT);
    EXPECT_LE(o.out.size(), 9u * 200);
    EXPECT_NE(o.out.find("step limit reached"), std::string::npos);
}

// The mappings of this process that are writable and executable at once,
// and whether one that only executes holds translated code.
struct mappings {
    int writable_and_executable = 0;
    int executable_shared = 0;
};

mappings read_mappings() {
    mappings found;
    FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return found;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        char perms[8] = "";
        if (std::sscanf(line, "%*s %7s", perms) != 1) continue;
        if (perms[1] == 'w' && perms[2] == 'x') found.writable_and_executable++;
        if (std::strcmp(perms, "r-xs") == 0 && std::strstr(line, "qel-translated-code"))
            found.executable_shared++;
    }
    std::fclose(maps);
    return found;
}

mappings seen_during_run;

// The input callback, called by "getchar" while the run translates.
int look_at_mappings(void *) {
    seen_during_run = read_mappings();
    return -1;
}

TEST(UntrustedPrograms, NoMappingIsWritableAndExecutableWhileTranslatedCodeRuns) {
    seen_during_run = {};
    EXPECT_EQ(run_program(loop_then_read, true, 0, look_at_mappings).status, 0);
    EXPECT_EQ(seen_during_run.executable_shared, 1) << "the translated code is not mapped";
    EXPECT_EQ(seen_during_run.writable_and_executable, 0);
}

struct sigaction replaced_handler;
void host_handler(int) {}

// The input callback of a host that installs its SIGSEGV handler lazily,
// while a run translates.
int install_host_handler(void *) {
    struct sigaction sa = {};
    sa.sa_handler = host_handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &replaced_handler);
    return -1;
}

TEST(UntrustedPrograms, AHandlerTheHostInstallsDuringARunStays) {
    EXPECT_EQ(run_program(loop_then_read, true, 0, install_host_handler).status, 0);
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, &host_handler);
    // Later runs are interpreted: a load outside VM memory still ends the
    // run with status 3, where translated code would meet the host's
    // handler.
    const char *faulting = " rA=00110000\n:again\n r0=[rA]\n r0=rA\n r1=8000\n r0=r0-r1\n rA=r0\n"
                           " r0=0\n bz @again\n";
    expect_same(run_program(faulting, true), run_program(faulting, false), "a later run");
    sigaction(SIGSEGV, &replaced_handler, nullptr);
}

TEST(UntrustedPrograms, MachinesOnManyThreadsTranslateAtOnce) {
    // Each machine's loop runs translated and ends in a fault of translated
    // code (its rA leaves VM memory in the third round), so that every
    // thread meets the fault handler while the others run.
    const char *source =
        " rA=00110000\n:again\n r0=rA\n printhex\n r0=[rA]\n r0=rA\n r1=8000\n r0=r0-r1\n rA=r0\n"
        " r0=0\n bz @again\n";
    const program_outcome expected = run_program(source, false);
    ASSERT_EQ(expected.status, 3);
    constexpr int threads = 16;
    std::vector<program_outcome> got(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; i++)
        running.emplace_back([&got, i, source] {
            for (int round = 0; round < 4; round++) got[i] = run_program(source, true);
        });
    for (std::thread &t : running) t.join();
    for (int i = 0; i < threads; i++) expect_same(got[i], expected, "thread " + std::to_string(i));
}

// Code that rewrites itself under translated code runs the new words, as
// the interpreter runs them.
TEST(UntrustedPrograms, RewrittenCodeRunsAsInTheInterpreter) {
    const struct {
        const char *what, *source;
        int status;
        const char *output;
    } cases[] = {
        // rB points at the word after the pop in the loop's third round,
        // when the loop runs translated: the push writes "printdec" over the
        // pop, and the new word runs (in the third and the fourth round).
        {"a push onto the pop after it",
         " r2=r0\n:loop\n r0=r2\n r1=1\n r0=r0+r1\n r2=r0\n r1=4\n r0=r0*r1\n r1=@flags\n"
         " r0=r0+r1\n rA=r0\n r0=[rA]\n r3=r0\n r0=@pop\n r1=FFEF0004\n r0=r0+r1\n r1=r3\n"
         " r0=r0*r1\n r1=00110000\n r0=r0+r1\n rB=r0\n r0=001BFF00\n [--rB]=r0\n:pop\n"
         " r1=[rB++]\n r0=r2\n r1=4\n r0=r0-r1\n bz @done\n r0=0\n bz @loop\n:done\n r0=2A\n"
         " exit\n:flags\n dw 0\n dw 0\n dw 0\n dw 1\n dw 0\n",
         0x2A, " 1834752  1834752 "},
        // The code at 00119FF4 is "bz" back into code memory, then in the
        // arena's last word the two-word "r0=" whose operand would lie past
        // VM memory. Three rounds take the branch (the code runs translated
        // from the second); then the last word becomes "printdec" and the
        // fourth round runs into it: it prints r0, then runs off the end.
        {"a two-word instruction in the arena's last word",
         " rA=00119FF4\n r0=000C3FFF\n [rA]=r0\n r0=@back\n setbradr\n rA=00119FFC\n"
         " r0=0021000F\n [rA]=r0\n r2=r0\n r0=0\n r2=r0\n:loop\n r0=r2\n r1=1\n r0=r0+r1\n"
         " r2=r0\n r1=4\n r0=r0-r1\n bz @last\n rA=00119FF4\n r0=0\n bz rA\n:back\n r0=0\n"
         " bz @loop\n:last\n rA=00119FFC\n r0=001BFF00\n [rA]=r0\n rA=00119FF4\n r0=5\n bp rA\n",
         3,
         " 5 \nVM fault: execute at address 0011A000 outside VM memory (instruction at "
         "00119FFC)\n"},
    };
    for (const auto &c : cases) {
        const program_outcome interpreted = run_program(c.source, false);
        EXPECT_EQ(interpreted.status, c.status) << c.what;
        EXPECT_EQ(interpreted.out, c.output) << c.what;
        expect_same(run_program(c.source, true), interpreted, c.what);
    }
}

}  // namespace

// The translator a thread keeps lends its arena to run after run: what one
// program leaves anywhere in VM memory (the data-stack room, free code
// memory, dictionary memory) is not there for the next, translated or not.
TEST(UntrustedPrograms, WhatARunLeavesInMemoryIsGoneForTheNext) {
    const char *const leaves =
        " r0=12345678\n rA=00100010\n [rA]=r0\n rA=00114000\n [rA]=r0\n rA=00119000\n [rA]=r0\n"
        " r0=0\n exit\n";
    const char *const reads =
        " rA=00100010\n r0=[rA]\n printhex\n rA=00114000\n r0=[rA]\n printhex\n rA=00119000\n"
        " r0=[rA]\n printhex\n r0=0\n exit\n";
    for (bool first_translated : {true, false}) {
        EXPECT_EQ(run_program(leaves, first_translated).status, 0);
        const program_outcome after = run_program(reads, true);
        EXPECT_NE(after.out.find(" 0  0  0 "), std::string::npos) << after.out;
        expect_same(after, run_program(reads, false), "reading after a run that wrote there");
    }
}
