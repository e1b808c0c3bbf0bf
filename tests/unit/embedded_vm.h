// A machine of the embedding interface with its input and output held by
// the test, for the tests of the embedding and debugging interfaces.
#pragma once
#include <cstdio>
#include <string>
#include "qelvm.h"

// A program's input and output held by the test.
struct captured_io {
    std::string input;
    size_t next = 0;
    std::string output;

    qel_io callbacks() {
        return {this,
                [](void *c) {
                    auto *io = static_cast<captured_io *>(c);
                    return io->next < io->input.size() ? (unsigned char)io->input[io->next++] : -1;
                },
                [](void *c, const char *bytes, size_t n) {
                    static_cast<captured_io *>(c)->output.append(bytes, n);
                }};
    }
};

struct embedded {
    qel_machine *m = qel_open();
    captured_io io;
    explicit embedded(const std::string &input = "") {
        io.input = input;
        qel_io cb = io.callbacks();
        qel_set_io(m, &cb);
        qel_set_messages(m, nullptr);
    }
    ~embedded() { qel_close(m); }
    int assemble_and_run(const char *source) {
        int status = qel_assemble_text(m, "test", source);
        return status != 0 ? status : qel_run(m);
    }
};

// What a stream holds, from its start.
inline std::string contents(FILE *f) {
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += (char)c;
    return text;
}
