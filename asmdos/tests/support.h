// Shared helpers of the asmdos tests: executable scratch memory, the module's
// state reset between tests, corpus records and files in a scratch directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "asmdos.h"

// A record of a corpus assembled by GNU as (see oracle.sh).
struct oraclerecord {
    int condition;        // 0 to 14 for records made per condition, else -1
    const char *text;
    const char *flags;
    uint32_t word;
    const char *gnu;
};

// Writable and executable memory for assembled code.
struct area {
    explicit area(uint32_t bytes = 0x10000);
    ~area();
    area(const area &) = delete;
    area &operator=(const area &) = delete;
    uint32_t base;
    uint32_t bytes;
    asmdos::instr *words() const { return reinterpret_cast<asmdos::instr *>(static_cast<uintptr_t>(base)); }
    asmdos::instr word(uint32_t index) const { return words()[index]; }
};

// Replaces {C} by the condition name, {W} by the word in hexadecimal and
// {+N} / {-N} by the address plus or minus N, in hexadecimal.
std::string expand(const std::string &text, int condition, uint32_t word, uint32_t address);

std::string hex(uint32_t value);
std::string readfile(const std::string &path);
void writefile(const std::string &path, const std::string &text);

// Every test starts from the module's start values and an empty label table,
// in a scratch directory of its own.
class asmdostest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string directory;
    std::string olddirectory;
};
