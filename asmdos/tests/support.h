// Shared helpers of the asmdos tests: memory for assembled code, a fresh
// assembler per test, corpus records and files in a scratch directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "asmdos.h"

// A record of a corpus assembled by GNU as (see oracle.sh).
struct oraclerecord {
    int condition;  // 0 to 14 for records made per condition, else -1
    const char *text;
    const char *flags;
    uint32_t word;
    const char *gnu;
};

// Memory for assembled code at the machine address `base`: on an ARM host
// writable and executable memory seen where it lies, elsewhere a buffer seen
// at an address of its own, distinct for every area.
struct area {
    explicit area(uint32_t bytes = 0x10000);
    ~area();
    area(const area &) = delete;
    area &operator=(const area &) = delete;
    uint32_t base;
    uint32_t bytes;
    unsigned char *host;
    asmdos::instr *words() const { return reinterpret_cast<asmdos::instr *>(host); }
    asmdos::instr word(uint32_t index) const { return words()[index]; }
    unsigned char *at(uint32_t offset) const { return host + offset; }
    void use(asmdos::assembler &a) const;  // the assembler's memory window
};

// Replaces {C} by the condition name, {W} by the word in hexadecimal and
// {+N} / {-N} by the address plus or minus N, in hexadecimal.
std::string expand(const std::string &text, int condition, uint32_t word, uint32_t address);

std::string hex(uint32_t value);
std::string readfile(const std::string &path);
void writefile(const std::string &path, const std::string &text);
std::string streamtext(FILE *f);  // what was written to f, which it closes

// Every test gets a fresh assembler and a scratch directory of its own.
class asmdostest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    asmdos::assembler a;
    std::string directory;
    std::string olddirectory;
};

// The same, with an area of memory that the assembler stores into.
class asmdosmemorytest : public asmdostest {
protected:
    void SetUp() override {
        asmdostest::SetUp();
        memory.use(a);
    }
    area memory;
};
