// The embedding interface: machines made, fed and run by a host program in
// one process, each independent of the others, every ending a status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include "embedded_vm.h"
#include "qelvm.h"

namespace {

TEST(Embedding, TwoMachinesAreIndependent) {
    embedded a, b;
    // Both assembled before either runs: nothing of one may leak into the other.
    ASSERT_EQ(qel_assemble_text(a.m, "a", " r0=7\n printdec\n r0=0\n exit\n"), 0);
    ASSERT_EQ(qel_assemble_text(b.m, "b", ":x\n r0=2A\n printhex\n r5=r0\n ret\n"), 0);
    // Run in the opposite order to assembly, so a program or register shared between the machines
    // would show in the output or in r5.
    EXPECT_EQ(qel_run(b.m), 0);
    EXPECT_EQ(qel_run(a.m), 0);
    EXPECT_EQ(a.io.output, " 7 ");
    // A "ret" with nothing left to return to ends the run with this message but still with status
    // 0.
    EXPECT_EQ(b.io.output, " 2A \nstack underflow\n");
    EXPECT_EQ(qel_register(b.m, 5), 0x2Au);
    EXPECT_EQ(qel_register(a.m, 5), 0u);
}

TEST(Embedding, EveryEndingComesBackAsAStatus) {
    struct ending {
        const char *what, *source, *input, *output;
        int status;
    } endings[] = {
        {"exit gives r0", " r0=5\n exit\n", "", "", 5},
        {"a VM fault", " rA=0\n r0=[rA]\n", "",
         "\nVM fault: read at address 00000000 outside VM memory (instruction at 00110008)\n", 3},
        {"input ends while a word is awaited", " getword\n getword\n", "one", "", 0},
        {"reads its input", " getchar\n putchar\n getchar\n putchar\n r0=0\n exit\n", "hi", "hi",
         0},
        {"stack overflow", ":f\n call @f\n", "", "\nstack overflow\n", 1},
        {"an instruction not implemented", " rA=@w\n call rA\n ret\n:w\n dw 12345\n ret\n", "",
         "Instruction 12345 not implemented\n\nstack underflow\n", 0},
    };
    for (const ending &e : endings) {
        embedded vm(e.input);
        EXPECT_EQ(vm.assemble_and_run(e.source), e.status) << e.what;
        EXPECT_EQ(vm.io.output, e.output) << e.what;
        EXPECT_EQ(qel_status(vm.m), e.status) << e.what;
    }
}

// What the output holds when the machine closes reaches the host: here the
// assembler's messages, which no run flushed.
TEST(Embedding, ClosingHandsTheHostWhatTheOutputStillHolds) {
    captured_io io;
    qel_machine *m = qel_open();
    qel_io cb = io.callbacks();
    ASSERT_EQ(qel_set_io(m, &cb), 0);
    ASSERT_EQ(qel_assemble_text(m, "p", " r0=0\n exit\n"), 0);
    qel_close(m);
    EXPECT_NE(io.output.find("compile file p\nDone\n"), std::string::npos) << io.output;
}

TEST(Embedding, AssemblyFailuresComeBackAsStatusWithTheirMessage) {
    qel_machine *m = qel_open();
    FILE *messages = tmpfile(), *diagnostics = tmpfile();
    ASSERT_TRUE(messages && diagnostics);
    qel_set_messages(m, messages);
    qel_set_diagnostics(m, diagnostics);
    EXPECT_EQ(qel_assemble_file(m, "/no/such/source.qel", nullptr), 1);
    std::string many;
    for (int i = 0; i < 130; i++)
        many += ":l" + std::string(1, (char)('g' + i % 20)) + std::string(1, (char)('g' + i / 20)) +
                "\n";
    EXPECT_EQ(qel_assemble_text(m, "labels", many.c_str()), 1);
    EXPECT_EQ(qel_assemble_text(m, "overflow", "res 7CFC\nret\n"), 1);
    EXPECT_FALSE(qel_assembled(m));  // ended early: nothing to run
    // The machine is reusable after each failure.
    EXPECT_EQ(qel_assemble_text(m, "ok", " r0=1\n exit\n"), 0);
    EXPECT_EQ(qel_run(m), 1);
    std::rewind(messages);
    std::string text;
    for (int c; (c = std::fgetc(messages)) != EOF;) text += (char)c;
    EXPECT_NE(text.find("Cannot open file </no/such/source.qel>\n"), std::string::npos);
    EXPECT_NE(text.find("Too much labels\n"), std::string::npos);
    // The diagnostic names the 128th definition, not the line the second
    // pass had reached when the table filled.
    EXPECT_NE(contents(diagnostics).find("labels:128: error: too many labels"), std::string::npos);
    EXPECT_NE(text.find("Code overflow\n"), std::string::npos);
    EXPECT_NE(text.find("file ok\nFirst pass\ncompile file ok\nProgram size: 3 = 0x3 instructions\n"
                        "Second pass\ncompile file ok\nDone\n"),
              std::string::npos);
    std::fclose(messages);
    std::fclose(diagnostics);
    qel_close(m);
}

TEST(Embedding, AStepLimitEndsTheRunAfterThatManyInstructions) {
    struct limited {
        const char *what, *source;
        unsigned long long steps;
        qel_mode mode;
        const char *output;
        int status;
    } runs[] = {
        {"a loop that never ends", ":l\n r0=0\n bp @l\n", 1000, QEL_MODE_RUN,
         "\nstep limit reached\n", QEL_STATUS_STEP_LIMIT},
        {"exit as the last instruction allowed", " r0=2\n r5=r0\n exit\n", 3, QEL_MODE_RUN, "", 2},
        {"one instruction short of exit", " r0=2\n r5=r0\n exit\n", 2, QEL_MODE_RUN,
         "\nstep limit reached\n", QEL_STATUS_STEP_LIMIT},
        {"no limit", " r0=2\n r5=r0\n exit\n", 0, QEL_MODE_RUN, "", 2},
        {"the tracer counts as well", ":l\n bp @l\n", 1, QEL_MODE_TRACE, nullptr,
         QEL_STATUS_STEP_LIMIT},
    };
    for (const limited &l : runs) {
        embedded vm;
        qel_set_step_limit(vm.m, l.steps);
        ASSERT_EQ(qel_assemble_text(vm.m, "limited", l.source), 0) << l.what;
        EXPECT_EQ(qel_run_mode(vm.m, l.mode), l.status) << l.what;
        if (l.output) {
            EXPECT_EQ(vm.io.output, l.output) << l.what;
        }
        // The limit holds for every run of the machine, each counted afresh.
        vm.io.output.clear();
        EXPECT_EQ(qel_run_mode(vm.m, l.mode), l.status) << l.what;
    }
}

TEST(Embedding, AStepLimitHoldsWithTheTranslatorOn) {
    embedded vm;
    qel_set_translator(vm.m, 1);
    // At two instructions a round this allows 50000 rounds, far past the point where the loop runs
    // as translated code. If that code did not count its steps, this test would never end.
    qel_set_step_limit(vm.m, 100000);
    EXPECT_EQ(vm.assemble_and_run(":l\n r0=0\n bp @l\n"), QEL_STATUS_STEP_LIMIT);
    EXPECT_EQ(vm.io.output, "\nstep limit reached\n");
}

TEST(Embedding, NewInputAndOutputBetweenAssemblyAndRuns) {
    const char *echo_one = " getchar\n putchar\n r0=0\n exit\n";
    embedded vm("a");
    ASSERT_EQ(vm.assemble_and_run(echo_one), 0);
    EXPECT_EQ(vm.io.output, "a");
    // The streams given before are closed when new ones are set: neither the
    // next run nor the next assembly may still use them.
    for (const char *input : {"b", "c"}) {
        // Lives for one round only, so the machine must get new callbacks before it runs again.
        captured_io io;
        io.input = input;
        qel_io cb = io.callbacks();
        ASSERT_EQ(qel_set_io(vm.m, &cb), 0);
        EXPECT_EQ(qel_run(vm.m), 0);
        EXPECT_EQ(io.output, input);
        io.output.clear();
        // Rewinds the input, since the run above has consumed its only character.
        io.next = 0;
        EXPECT_EQ(vm.assemble_and_run(echo_one), 0);
        EXPECT_EQ(io.output, input);
    }
}

TEST(Embedding, EveryRunOfAProgramStartsAlike) {
    struct rerun {
        const char *what, *source, *input, *output;
        int status;
    } runs[] = {
        {"memory the run changed",
         " rA=@x\n r0=[rA]\n printhex\n r1=1\n r0=r0+r1\n [rA]=r0\n"
         " r5=r0\n ret\n:x\n dw 5\n",
         "", " 5 \nstack underflow\n", 0},
        {"the end of the input", " getword\n printhex\n getword\n", "A", " A ", 0},
        {"a file left open", " r1=@name\n r0=0\n fopen\n exit\n:name\nascii /dev/null\n", "", "",
         1},
        {"the dictionary", " getword\n r0=rA\n exit\n", "w", "", 0x118100},
    };
    for (const rerun &r : runs) {
        embedded vm;
        ASSERT_EQ(qel_assemble_text(vm.m, "rerun", r.source), 0) << r.what;
        for (int run = 1; run <= 2; run++) {
            captured_io io;
            io.input = r.input;
            qel_io cb = io.callbacks();
            ASSERT_EQ(qel_set_io(vm.m, &cb), 0);
            EXPECT_EQ(qel_run(vm.m), r.status) << r.what << ", run " << run;
            EXPECT_EQ(io.output, r.output) << r.what << ", run " << run;
        }
    }
}

TEST(Embedding, AMachineClosedWithFilesOpenLeavesNothingToTheNext) {
    // Each machine may take the memory of the one before: a new machine
    // must not take the files it finds there for its own.
    const char *source = " r1=@name\n r0=0\n fopen\n fopen\n exit\n:name\nascii /dev/null\n";
    for (int i = 0; i < 4; i++) {
        embedded vm;
        // The status is the second handle. Files carried over from an earlier machine would make
        // it larger than 2.
        EXPECT_EQ(vm.assemble_and_run(source), 2) << i;
    }
}

TEST(Embedding, ConfinedFilesStayInTheirFolder) {
    char dir[] = "/tmp/qel-confined.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string made = std::string(dir) + "/made.txt",
                      dummy = std::string(dir) + "/dummy.txt";
    struct file_case {
        const char *what, *name;
        int mode, handle;  // fopen's mode; the handle it gives when confined
    } cases[] = {
        {"a name with a folder", "/dev/null", 0, 0},
        {"a plain name, created in the folder", "made.txt", 1, 1},
    };
    for (const file_case &c : cases) {
        const std::string source = " r1=@name\n r0=" + std::to_string(c.mode) +
                                   "\n fopen\n exit\n:name\nascii " + c.name + "\n";
        embedded vm;
        ASSERT_EQ(qel_confine_files(vm.m, dir), 0);
        EXPECT_EQ(vm.assemble_and_run(source.c_str()), c.handle) << c.what;
    }
    EXPECT_EQ(access(made.c_str(), F_OK), 0);
    embedded vm;
    ASSERT_EQ(qel_confine_files(vm.m, dir), 0);
    EXPECT_EQ(vm.assemble_and_run(" dummyprint\n r0=0\n exit\n"), 0);
    EXPECT_EQ(access(dummy.c_str(), F_OK), 0);
    // Unconfined, the name is taken as it is.
    ASSERT_EQ(qel_confine_files(vm.m, nullptr), 0);
    EXPECT_EQ(vm.assemble_and_run(" r1=@name\n r0=0\n fopen\n exit\n:name\nascii /dev/null\n"), 1);
    EXPECT_EQ(qel_confine_files(vm.m, std::string(300, 'd').c_str()), -1);
    for (const std::string &f : {made, dummy}) unlink(f.c_str());
    rmdir(dir);
}

// A host that keeps the standard input has its program read "qelin.txt"
// first: with the files confined, the one in their folder, not the one in
// the host's working directory.
TEST(Embedding, ConfinedRunReadsQelinFromItsFolder) {
    char dir[] = "/tmp/qel-qelin.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string folder = std::string(dir) + "/files";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string host_qelin = std::string(dir) + "/qelin.txt",
                      own_qelin = folder + "/qelin.txt";
    for (const auto &[path, text] : {std::pair{host_qelin, "H"}, std::pair{own_qelin, "P"}}) {
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    qel_machine *m = qel_open();
    qel_set_messages(m, nullptr);
    const char *source = " getchar\n exit\n";
    ASSERT_EQ(qel_assemble_text(m, "test", source), 0);
    EXPECT_EQ(qel_run(m), 'H') << "unconfined: the working directory's";
    ASSERT_EQ(qel_confine_files(m, folder.c_str()), 0);
    EXPECT_EQ(qel_run(m), 'P') << "confined: the folder's";
    qel_close(m);
    EXPECT_EQ(chdir(here), 0);
    for (const std::string &f : {host_qelin, own_qelin}) unlink(f.c_str());
    rmdir(folder.c_str());
    rmdir(dir);
}

// Diagnostics come through their own stream and are counted; the outputs
// are files of the second pass, and one that cannot be created ends the
// assembly before it starts.
TEST(Embedding, DiagnosticsAndOutputs) {
    qel_machine *m = qel_open();
    FILE *diagnostics = tmpfile(), *messages = tmpfile();
    ASSERT_TRUE(diagnostics && messages);
    qel_set_messages(m, messages);
    qel_set_diagnostics(m, diagnostics);
    char listing[] = "/tmp/qel-embed-listing-XXXXXX";
    int fd = mkstemp(listing);
    ASSERT_GE(fd, 0);
    close(fd);
    qel_set_output(m, QEL_OUTPUT_LISTING, listing);
    // An invalid line fails the assembly as an assemble-only run does; the
    // program is whole all the same.
    EXPECT_EQ(qel_assemble_text(m, "src", "mvoe\n:a\n:a\n call @b\n ret\n"), 1);
    EXPECT_TRUE(qel_assembled(m));
    EXPECT_EQ(qel_errors(m), 1);
    EXPECT_EQ(qel_warnings(m), 2);
    EXPECT_EQ(
        contents(diagnostics),
        "src:1: error: invalid instruction 'mvoe': unknown form 'mvoe'\n"
        "src:3: warning: label 'a' is defined again; its definition at line 2 is the one used\n"
        "src:4: warning: undefined label 'b' (its value is 0)\n");
    FILE *l = std::fopen(listing, "r");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(contents(l).substr(0, 7), "110000 ");
    std::fclose(l);
    std::remove(listing);

    qel_set_output(m, QEL_OUTPUT_BYTES, "/no/such/dir/out.s");
    std::string before = contents(messages);
    EXPECT_EQ(qel_assemble_text(m, "src", " ret\n"), 1);
    EXPECT_EQ(contents(messages), before);  // nothing assembled
    EXPECT_NE(contents(diagnostics).find("qel: error: cannot create '/no/such/dir/out.s'"),
              std::string::npos);
    std::fclose(diagnostics);
    std::fclose(messages);
    qel_close(m);
}

}  // namespace
