// A fresh machine for each test: cleared memory, labels, registers and
// streams, and helpers to assemble source text into code memory.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/machine.h"

// The machine every test works on; reset before each test.
extern machine &vm;

void reset_machine();

// The status that ends step (a halt of the library), or -1 when step returns.
template <typename Step>
int halt_status(Step step) {
    try {
        step();
    } catch (const halt &h) {
        return h.status;
    }
    return -1;
}

// Assembles each line (a line end is added) at the start of code memory, in
// two passes as qel does; returns the end position.
codeptr assemble(const std::vector<std::string> &lines);

// The code words from the start of code memory up to end.
std::vector<uint32_t> words_until(codeptr end);

class VmTest : public ::testing::Test {
protected:
    void SetUp() override { reset_machine(); }
};
