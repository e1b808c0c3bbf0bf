// One processor running program after program ends each as a new processor
// would: nothing of the programs before it (their code, translated or not,
// their registers) shows in the next.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console.h"
#include "cpu.h"
#include "program.h"

namespace {

class RecordingConsole : public dos::Console {
public:
    int readByte() override { return -1; }
    size_t read(uint8_t *, size_t) override { return 0; }
    void write(const uint8_t *bytes, size_t count) override { text.append(bytes, bytes + count); }
    void writeError(const uint8_t *bytes, size_t count) override {
        text.append(bytes, bytes + count);
    }
    std::string text;
};

std::vector<uint8_t> program(const std::string &name) {
    std::ifstream in(std::string(DOSRUN_TEST_PROGRAMS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ending {
    int status;
    std::string text;
};

ending run(dosrun::Cpu *cpu, const std::string &name) {
    RecordingConsole console;
    const std::vector<uint8_t> file = program(name);
    EXPECT_FALSE(file.empty()) << name;
    const int status = cpu ? dosrun::runExecutable(*cpu, file, name, 100000, console)
                           : dosrun::runExecutable(file, name, 100000, console);
    return {status, console.text};
}

TEST(ProcessorReuse, EveryProgramRunsAsOnANewProcessor) {
    dosrun::Cpu cpu;
    ASSERT_TRUE(cpu.ready());
    // The same start address every time: code translated for one program
    // must not run for the next.
    for (const char *name : {"hello.exe", "reloc.exe", "psp.exe", "hello.exe", "ip_wrap.exe",
                             "psp.exe", "wrap.exe", "reloc.exe"}) {
        const ending alone = run(nullptr, name);
        const ending after_others = run(&cpu, name);
        EXPECT_EQ(after_others.status, alone.status) << name;
        EXPECT_EQ(after_others.text, alone.text) << name;
    }
}

}  // namespace
