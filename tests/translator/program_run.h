// One run of a VM program through the embedding interface, translated or
// interpreted, with what it leaves: status, output and registers.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "qelvm.h"

struct program_outcome {
    int status = 0;
    std::string out;
    unsigned long regs[16] = {};
};

namespace program_run {

struct io {
    std::string out;
    int (*on_read)(void *) = nullptr;  // the input; none when null
    static void write(void *context, const char *bytes, size_t n) {
        static_cast<io *>(context)->out.append(bytes, n);
    }
    static int read(void *context) {
        io *self = static_cast<io *>(context);
        return self->on_read ? self->on_read(self) : -1;
    }
};

}  // namespace program_run

// Assembles source and runs it with a step limit (0: none); on_read, when
// given, is called for every byte of input the program reads. inspect(m)
// looks at the machine after the run, before it is closed.
template <class Inspect>
program_outcome run_program_then(const std::string &source, bool translate,
                                 unsigned long long steps, int (*on_read)(void *),
                                 Inspect inspect) {
    program_outcome o;
    program_run::io io;
    io.on_read = on_read;
    qel_machine *m = qel_open();
    qel_io callbacks = {&io, program_run::io::read, program_run::io::write};
    qel_set_io(m, &callbacks);
    qel_set_messages(m, nullptr);
    qel_set_diagnostics(m, nullptr);
    qel_set_translator(m, translate);
    qel_set_step_limit(m, steps);
    EXPECT_EQ(qel_assemble_text(m, "test", source.c_str()), 0);
    o.status = qel_run(m);
    for (int i = 0; i < 16; i++) o.regs[i] = qel_register(m, i);
    inspect(m);
    qel_close(m);
    o.out = io.out;
    return o;
}

inline program_outcome run_program(const std::string &source, bool translate,
                                   unsigned long long steps = 0, int (*on_read)(void *) = nullptr) {
    return run_program_then(source, translate, steps, on_read, [](qel_machine *) {});
}

// The translated run left what the interpreted one left.
inline void expect_same(const program_outcome &translated, const program_outcome &interpreted,
                        const std::string &what) {
    EXPECT_EQ(translated.status, interpreted.status) << what;
    EXPECT_EQ(translated.out, interpreted.out) << what;
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(translated.regs[i], interpreted.regs[i]) << what << ", register " << i;
}
