// The embedding interface: machines made, fed and run by a host program in
// one process, each independent of the others, every ending a status.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "qelvm.h"

namespace {

// A program's input and output held by the test.
struct captured_io {
    std::string input;
    size_t next = 0;
    std::string output;

    qel_io callbacks() {
        return {this,
                [](void *c) {
                    auto *io = static_cast<captured_io *>(c);
                    return io->next < io->input.size() ? (unsigned char)io->input[io->next++] : -1;
                },
                [](void *c, const char *bytes, size_t n) {
                    static_cast<captured_io *>(c)->output.append(bytes, n);
                }};
    }
};

struct embedded {
    qel_machine *m = qel_open();
    captured_io io;
    explicit embedded(const std::string &input = "") {
        io.input = input;
        qel_io cb = io.callbacks();
        qel_set_io(m, &cb);
        qel_set_messages(m, nullptr);
    }
    ~embedded() { qel_close(m); }
    int assemble_and_run(const char *source) {
        int status = qel_assemble_text(m, "test", source);
        return status != 0 ? status : qel_run(m);
    }
};

TEST(Embedding, TwoMachinesAreIndependent) {
    embedded a, b;
    // Both assembled before either runs: nothing of one may leak into the other.
    ASSERT_EQ(qel_assemble_text(a.m, "a", " r0=7\n printdec\n r0=0\n exit\n"), 0);
    ASSERT_EQ(qel_assemble_text(b.m, "b", ":x\n r0=2A\n printhex\n r5=r0\n ret\n"), 0);
    EXPECT_EQ(qel_run(b.m), 0);
    EXPECT_EQ(qel_run(a.m), 0);
    EXPECT_EQ(a.io.output, " 7 ");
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
        {"reads its input", " getchar\n putchar\n getchar\n putchar\n r0=0\n exit\n", "hi", "hi", 0},
        {"stack overflow", ":f\n call @f\n", "", "\nstack overflow\n", 1},
        {"an instruction not implemented",
         " rA=@w\n call rA\n ret\n:w\n dw 12345\n ret\n", "",
         "Instruction 12345 not implemented\n\nstack underflow\n", 0},
    };
    for (const ending &e : endings) {
        embedded vm(e.input);
        EXPECT_EQ(vm.assemble_and_run(e.source), e.status) << e.what;
        EXPECT_EQ(vm.io.output, e.output) << e.what;
        EXPECT_EQ(qel_status(vm.m), e.status) << e.what;
    }
}

TEST(Embedding, AssemblyFailuresComeBackAsStatusWithTheirMessage) {
    qel_machine *m = qel_open();
    FILE *messages = tmpfile();
    ASSERT_NE(messages, nullptr);
    qel_set_messages(m, messages);
    EXPECT_EQ(qel_assemble_file(m, "/no/such/source.qel", nullptr), 1);
    std::string many;
    for (int i = 0; i < 130; i++) many += ":l" + std::string(1, (char)('g' + i % 20)) +
                                          std::string(1, (char)('g' + i / 20)) + "\n";
    EXPECT_EQ(qel_assemble_text(m, "labels", many.c_str()), 1);
    EXPECT_EQ(qel_assemble_text(m, "overflow", "res 7CFC\nret\n"), 1);
    // The machine is reusable after each failure.
    EXPECT_EQ(qel_assemble_text(m, "ok", " r0=1\n exit\n"), 0);
    EXPECT_EQ(qel_run(m), 1);
    std::rewind(messages);
    std::string text;
    for (int c; (c = std::fgetc(messages)) != EOF;) text += (char)c;
    EXPECT_NE(text.find("Cannot open file </no/such/source.qel>\n"), std::string::npos);
    EXPECT_NE(text.find("Too much labels\n"), std::string::npos);
    EXPECT_NE(text.find("Code overflow\n"), std::string::npos);
    EXPECT_NE(text.find("file ok\nFirst pass\ncompile file ok\nProgram size: 3 = 0x3 instructions\n"
                        "Second pass\ncompile file ok\nDone\n"),
              std::string::npos);
    std::fclose(messages);
    qel_close(m);
}

std::string contents(FILE *f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += (char)c;
    return text;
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
    EXPECT_EQ(qel_assemble_text(m, "src", "mvoe\n:a\n:a\n call @b\n ret\n"), 0);
    EXPECT_EQ(qel_errors(m), 1);
    EXPECT_EQ(qel_warnings(m), 2);
    EXPECT_EQ(contents(diagnostics), "src:1: error: invalid instruction 'mvoe': unknown form 'mvoe'\n"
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
    EXPECT_EQ(contents(messages), before);   // nothing assembled
    EXPECT_NE(contents(diagnostics).find("qel: error: cannot create '/no/such/dir/out.s'"), std::string::npos);
    std::fclose(diagnostics);
    std::fclose(messages);
    qel_close(m);
}

} // namespace
