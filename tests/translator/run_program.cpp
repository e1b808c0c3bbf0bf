/*
 * Each call opens its own machine, collects what the program writes through a callback, and
 * returns that with status and registers.
 */
#include "run_program.h"
#include <gtest/gtest.h>
#include "qelvm.h"

namespace {

void collect(void *context, const char *bytes, size_t n) {
    static_cast<std::string *>(context)->append(bytes, n);
}

}  // namespace

outcome run_program(const std::string &source, bool translate) {
    outcome o{};
    qel_machine *m = qel_open();
    qel_io io = {&o.out, nullptr, collect};
    qel_set_io(m, &io);
    qel_set_messages(m, nullptr);
    qel_set_translator(m, translate);
    // A failed assembly is only recorded; the run still goes ahead.
    EXPECT_EQ(qel_assemble_text(m, "test", source.c_str()), 0);
    o.status = qel_run(m);
    // Registers must be read before the machine is closed.
    for (int i = 0; i < 16; i++) o.regs[i] = qel_register(m, i);
    qel_close(m);
    return o;
}
