// A VM program run through the embedding interface, translated or
// interpreted, for the tests that compare the two.
#pragma once
#include <string>

struct outcome {
    int status;
    std::string out;
    unsigned long regs[16];
};

// Assembles source (which must assemble cleanly) and runs it.
outcome run_program(const std::string &source, bool translate);
