// The step bound counted per block stops a program before the same
// instruction, with the same registers and message, as counting every
// instruction does: at many bounds, over the test programs and fuzzed ones,
// and where stores into the running code end the emulator's blocks early.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console.h"
#include "cpu.h"
#include "program.h"
#include "recording_console.h"

namespace {

using dosrun::Cpu;
using dosrun::Reg;

std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int status;
    std::string text;
    std::vector<uint16_t> registers;
};

Outcome run(Cpu &cpu, const std::vector<uint8_t> &file, uint64_t max_steps) {
    RecordingConsole console;
    Outcome outcome;
    outcome.status = dosrun::runExecutable(cpu, file, "P.EXE", max_steps, console);
    outcome.text = console.text;
    for (Reg reg : {Reg::ax, Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::bp, Reg::sp, Reg::cs,
                    Reg::ds, Reg::es, Reg::ss, Reg::ip, Reg::flags})
        outcome.registers.push_back(cpu.get(reg));
    return outcome;
}

// Every bound up to 64, then a spread up to 5 000 (the fuzz target's).
std::vector<uint64_t> bounds() {
    std::vector<uint64_t> all;
    for (uint64_t n = 1; n <= 64; ++n) all.push_back(n);
    for (uint64_t n = 67; n <= 5000; n = n * 9 / 8 + 3) all.push_back(n);
    all.push_back(5000);
    return all;
}

// Each program at each bound, on one processor of each kind: the two agree,
// and on the registers where the bound stopped the program (where the
// program ends otherwise, its message names what the registers tell).
void expectSameAtEveryBound(const std::vector<std::string> &paths) {
    Cpu per_block(Cpu::StepCounting::per_block);
    Cpu per_instruction(Cpu::StepCounting::per_instruction);
    ASSERT_TRUE(per_block.ready() && per_instruction.ready());
    for (const std::string &path : paths) {
        const std::vector<uint8_t> file = readFile(path);
        ASSERT_FALSE(file.empty()) << path;
        for (uint64_t bound : bounds()) {
            const Outcome expected = run(per_instruction, file, bound);
            const Outcome got = run(per_block, file, bound);
            EXPECT_EQ(got.status, expected.status) << path << " at " << bound;
            EXPECT_EQ(got.text, expected.text) << path << " at " << bound;
            if (expected.status != dosrun::kStatusStepLimit) break;  // ends by itself
            EXPECT_EQ(got.registers, expected.registers) << path << " at " << bound;
        }
    }
}

std::string program(const char *name) { return std::string(DOSRUN_TEST_PROGRAMS) + "/" + name; }

TEST(StepCount, PerBlockStopsWhereEveryInstructionCountedStops) {
    std::vector<std::string> paths;
    // files.exe is left out: it writes files where it runs.
    for (const char *name : {"hello.exe", "reloc.exe", "psp.exe", "ip_wrap.exe", "wrap.exe",
                             "state.exe", "selfmod.exe", "rewrite.exe", "read_code.exe", "spin.exe",
                             "two_steps.exe", "divide.exe", "halt.exe", "int3.exe", "invalid.exe",
                             "echo.exe", "unsupported.exe", "end0.exe", "self_store_elsewhere.exe"})
        paths.push_back(program(name));
    expectSameAtEveryBound(paths);
}

TEST(StepCount, PerBlockStopsWhereEveryInstructionCountedStopsInFuzzedPrograms) {
    std::vector<std::string> paths;
    if (DIR *dir = opendir(DOSRUN_FUZZED_PROGRAMS)) {
        while (dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                paths.push_back(std::string(DOSRUN_FUZZED_PROGRAMS) + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_FALSE(paths.empty());
    expectSameAtEveryBound(paths);
}

// self_store.exe stores into the block that runs, which the emulator then
// leaves before the store and runs the store again alone; its twin stores
// elsewhere. Counting per instruction would count each such store twice;
// per block, each instruction counts once, so both stop at the same place.
TEST(StepCount, AStoreIntoTheRunningBlockCountsOnce) {
    Cpu per_block(Cpu::StepCounting::per_block);
    Cpu per_instruction(Cpu::StepCounting::per_instruction);
    ASSERT_TRUE(per_block.ready() && per_instruction.ready());
    const std::vector<uint8_t> self_store = readFile(program("self_store.exe"));
    const std::vector<uint8_t> elsewhere = readFile(program("self_store_elsewhere.exe"));
    ASSERT_FALSE(self_store.empty() || elsewhere.empty());
    // The loop runs 40 times 11 instructions, after one before it.
    for (uint64_t bound = 1; bound <= 1 + 40 * 11 + 3; ++bound) {
        const Outcome expected = run(per_instruction, elsewhere, bound);
        const Outcome got = run(per_block, self_store, bound);
        EXPECT_EQ(got.status, expected.status) << bound;
        EXPECT_EQ(got.text, expected.text) << bound;
        if (expected.status == dosrun::kStatusStepLimit) {
            EXPECT_EQ(got.registers, expected.registers) << bound;
        }
    }
}

}  // namespace
