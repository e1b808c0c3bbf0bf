// Which encodings dosrun keeps from the emulator: the unrunnable forms behind
// any prefixes, and their runnable neighbours, which must pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding.h"

namespace {

std::vector<uint8_t> bytes(const std::string &hex) {
    std::vector<uint8_t> code;
    for (size_t at = 0; at + 1 < hex.size(); at += 3)
        code.push_back(static_cast<uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    return code;
}

bool refused(const std::string &hex) {
    std::vector<uint8_t> code = bytes(hex);
    return dosrun::emulatorCannotRun(code.data(), code.size());
}

TEST(Encoding, UnrunnableFormsAreRefused) {
    const char *const cases[] = {
        "FF D8",          "FF DF",       "FF E8",
        "FF EF",  // far call, far jump through a register
        "26 FF D8",       "66 67 FF E9",
        "F3 FF EA",  // behind prefixes
        "F0 38 07",       "F0 39 47 01", "F0 80 3F 00", "F0 83 7E 00 90", "F0 81 BF 00 00 00 00",
        "F0 A6",          "F3 F0 A7",
        "F0 2E A6",  // LOCK CMP with memory, LOCK CMPS
        "F0 0F A3 C0",    "F0 0F AB C8", "F0 0F B3 D1", "F0 0F BB FF",    "F0 0F BA E0 01",
        "F0 0F BA F8 07",
        "66 F0 0F A3 C0",  // LOCK BT* with a register
        "0F 23 F8",       "0F 23 C0",
        "66 0F 23 38",  // MOV to a debug register
    };
    for (const char *hex : cases) EXPECT_TRUE(refused(hex)) << hex;
}

TEST(Encoding, RunnableNeighboursPass) {
    const char *const cases[] = {
        "FF D0",       "FF E0",
        "FF F0",       "FF C0",
        "FF C8",  // near call, jump, push, inc, dec
        "FF 18",       "FF 2F",
        "FF 5E 02",    "FF AF 00 01",  // far call, far jump through memory
        "38 07",       "80 3F 00",
        "A6",          "F3 A7",        // CMP and CMPS without LOCK
        "F0 38 C0",    "F0 80 F8 00",  // LOCK CMP of registers: refused by the emulator itself
        "F0 01 07",    "F0 80 07 01",
        "F0 0F AB 07",                    // lockable with memory
        "0F A3 C0",    "F0 0F BA D8 01",  // no LOCK; BT has no /3
        "B8 FF E8",    "F0",
        "26 66",       "",  // an operand, prefixes only, nothing
        "FE E8",       "0F 21 F8",
        "0F 22 C0",  // MOV from a debug register, to CR0
    };
    for (const char *hex : cases) EXPECT_FALSE(refused(hex)) << hex;
}

TEST(Encoding, OnlyAnInstructionsLengthIsRead) {
    // Past 15 bytes the processor refuses the instruction for its length.
    std::string prefixes;
    for (int i = 0; i < 13; ++i) prefixes += "26 ";
    EXPECT_TRUE(refused(prefixes + "FF E8"));
    EXPECT_FALSE(refused("26 " + prefixes + "FF E8"));
}

TEST(Encoding, AFirstByteThatCannotStartOneRulesOutTheRest) {
    // Behind each first byte, the rest of every refused form above.
    const char *const rests[] = {"D8", "E8", "38 07", "A6", "0F A3 C0", "23 F8", "FF E8", "F0 A7"};
    for (unsigned first = 0; first < 256; ++first) {
        if (dosrun::mayStartUnrunnable(static_cast<uint8_t>(first))) continue;
        for (const char *rest : rests) {
            std::vector<uint8_t> code = bytes(rest);
            code.insert(code.begin(), static_cast<uint8_t>(first));
            EXPECT_FALSE(dosrun::emulatorCannotRun(code.data(), code.size()))
                << std::hex << first << " " << rest;
        }
    }
    for (uint8_t first : {0xF0, 0x26, 0x66, 0xFF, 0x0F})
        EXPECT_TRUE(dosrun::mayStartUnrunnable(first)) << std::hex << unsigned{first};
}

}  // namespace
