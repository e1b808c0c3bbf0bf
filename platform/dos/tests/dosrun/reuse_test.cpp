// One processor running program after program ends each as a new processor
// would: nothing of the programs before it (their code, translated or not,
// their registers, the FPU's and the rest of the processor's state) shows in
// the next.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console.h"
#include "cpu.h"
#include "program.h"
#include "recording_console.h"

namespace {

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
    // state.exe prints what it finds of the processor's state and changes
    // it, so its second run shows what the first left; selfmod.exe rewrites
    // its code while it runs, so its second run starts on bytes other than
    // those the first left.
    for (const char *name :
         {"hello.exe", "reloc.exe", "psp.exe", "hello.exe", "ip_wrap.exe", "psp.exe", "wrap.exe",
          "reloc.exe", "state.exe", "state.exe", "selfmod.exe", "selfmod.exe"}) {
        const ending alone = run(nullptr, name);
        const ending after_others = run(&cpu, name);
        EXPECT_EQ(after_others.status, alone.status) << name;
        EXPECT_EQ(after_others.text, alone.text) << name;
    }
}

// An MZ executable of one segment: the code from offset 0 (or CS:IP
// relative to it), the stack at the top of the segment.
std::vector<uint8_t> executable(const std::vector<uint8_t> &code, uint16_t cs = 0,
                                uint16_t ip = 0) {
    const size_t size = 32 + code.size();
    const uint16_t header[16] = {0x5A4D,
                                 static_cast<uint16_t>(size % 512),
                                 static_cast<uint16_t>((size + 511) / 512),
                                 0,
                                 2,
                                 0x1000,
                                 0xFFFF,
                                 0,
                                 0xFFFE,
                                 0,
                                 ip,
                                 cs,
                                 0x1C,
                                 0,
                                 0,
                                 0};
    std::vector<uint8_t> file;
    for (uint16_t word : header) {
        file.push_back(word & 0xFF);
        file.push_back(word >> 8);
    }
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

// NOPs, then MOV AL, status and the DOS call that ends with it.
std::vector<uint8_t> endingWith(size_t nops, uint8_t status, uint16_t cs = 0, uint16_t ip = 0) {
    std::vector<uint8_t> code(nops, 0x90);
    for (uint8_t byte :
         {uint8_t{0xB0}, status, uint8_t{0xB4}, uint8_t{0x4C}, uint8_t{0xCD}, uint8_t{0x21}})
        code.push_back(byte);
    return executable(code, cs, ip);
}

TEST(ProcessorReuse, AProgramRunsItsOwnBytesWhereTheLastOneDiffered) {
    dosrun::Cpu cpu;
    ASSERT_TRUE(cpu.ready());
    // Each differs from the one before it in one byte, at the start of the
    // code, inside it, or in the length of the code.
    const struct {
        size_t nops;
        uint8_t status;
    } programs[] = {{0, 1}, {0, 2}, {3, 2}, {3, 5}, {3, 5}, {4, 5}, {0, 1}, {3, 1}, {3, 9}};
    for (const auto &program : programs) {
        RecordingConsole console;
        const int status = dosrun::runExecutable(cpu, endingWith(program.nops, program.status),
                                                 "P.EXE", 1000, console);
        EXPECT_EQ(status, program.status) << program.nops << " NOPs";
        EXPECT_EQ(console.text, "");
    }
}

// The program of endingWith(nops, status) entered with CS at cs and the
// same linear address, offset entry of the code, every time; its status, or
// -1 when it wrote anything.
int runEntered(dosrun::Cpu &cpu, size_t nops, uint8_t status, uint16_t cs, uint16_t entry) {
    RecordingConsole console;
    const uint16_t ip = static_cast<uint16_t>(entry - 16 * cs);
    const int ended =
        dosrun::runExecutable(cpu, endingWith(nops, status, cs, ip), "P.EXE", 10000, console);
    return console.text.empty() ? ended : -1;
}

TEST(ProcessorReuse, ProgramsThatCrowdAPageWithTranslationsRunTheirOwnBytes) {
    dosrun::Cpu cpu;
    ASSERT_TRUE(cpu.ready());
    // The same bytes at the same place, entered with CS one higher every
    // second program: each pair has translations of its own, beside those
    // of the programs before it, until the page holds so many that they are
    // dropped, which happens before the second of a pair, whose status byte
    // differs from the one the first program's translations were made from.
    for (uint16_t i = 0; i < 48; ++i) {
        const uint16_t cs = (i / 2) % 16;
        const uint8_t status = static_cast<uint8_t>(1 + i % 7);
        EXPECT_EQ(runEntered(cpu, 3000, status, cs, 0x100), status) << "program " << i;
    }
}

// Translations are all dropped at once, now and then, before the emulator
// library's code buffer is full (it does not recover from that): programs
// that translate millions of code bytes, one after the other, each still
// run their own bytes.
TEST(ProcessorReuse, ProgramsThatTranslateMuchCodeRunTheirOwnBytes) {
    dosrun::Cpu cpu;
    ASSERT_TRUE(cpu.ready());
    // Each enters the same code with another CS, which the translations of
    // the others do not serve.
    for (uint16_t i = 0; i < 650; ++i) {
        const uint16_t cs = i;
        const uint8_t status = static_cast<uint8_t>(1 + i % 7);
        ASSERT_EQ(runEntered(cpu, 20000, status, cs, 0x4000), status) << "program " << i;
    }
}

}  // namespace
