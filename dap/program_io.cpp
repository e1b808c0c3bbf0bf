// The program's input and output in a session: its output, the assembler's
// messages and the diagnostics become output events; its input is
// "qelin.txt", then the launch's input file.
#include <cstring>
#include <functional>
#include "adapter.h"

namespace {

// The cookie of a stream that turns what is written into output events.
struct output_cookie {
    std::function<void(const char *, size_t)> write;
};

ssize_t cookie_write(void *cookie, const char *bytes, size_t n) {
    static_cast<output_cookie *>(cookie)->write(bytes, n);
    return (ssize_t)n;
}

int cookie_close(void *cookie) {
    delete static_cast<output_cookie *>(cookie);
    return 0;
}

}  // namespace

void adapter::output(const char *category, const std::string &text) {
    if (!text.empty()) event("output", {{"category", category}, {"output", text}});
}

// The diagnostics go out as they come; the last whole line is kept for the
// description of a fault.
FILE *adapter::output_stream(const char *category) {
    auto *cookie = new output_cookie;
    const bool diagnostics = std::strcmp(category, "stderr") == 0;
    cookie->write = [this, category, diagnostics](const char *bytes, size_t n) {
        const std::string text(bytes, n);
        if (diagnostics) {
            partial_diagnostic_ += text;
            size_t end = partial_diagnostic_.rfind('\n');
            if (end != std::string::npos) {
                size_t start = partial_diagnostic_.rfind('\n', end - 1);
                start = start == std::string::npos || end == 0 ? 0 : start + 1;
                last_diagnostic_ = partial_diagnostic_.substr(start, end - start);
                partial_diagnostic_.erase(0, end + 1);
            }
        }
        output(category, text);
    };
    FILE *f = fopencookie(cookie, "w", {nullptr, cookie_write, nullptr, cookie_close});
    if (!f) delete cookie;
    return f;
}

void adapter::flush_outputs() {
    for (FILE *f : {messages_, diagnostics_})
        if (f) std::fflush(f);
}

// "qelin.txt" of the folder first, as the command line reads it, then the
// launch's input file; none is an input at its end.
int adapter::read_input(void *self) {
    adapter *a = static_cast<adapter *>(self);
    for (FILE **f : {&a->qelin_, &a->input_}) {
        if (!*f) continue;
        const int c = std::fgetc(*f);
        if (c != EOF) return c;
        std::fclose(*f);
        *f = nullptr;
    }
    return -1;
}

void adapter::write_program_output(void *self, const char *bytes, size_t n) {
    static_cast<adapter *>(self)->output("stdout", std::string(bytes, n));
}
