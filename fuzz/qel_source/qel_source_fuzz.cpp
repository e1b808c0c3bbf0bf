// A qel source text through both passes of the assembler and a bounded run
// of what it assembled, as an embedding host makes them (qelvm.h).
//
// The input is the source text up to the first NUL byte; after it comes the
// run: a first byte 't' or 'd' traces or debugs the program instead of
// running it, and the rest is the program's input (in "d" its commands too).
// A run ends after run_steps instructions at the latest.
//
// Every input runs on two machines: one that all inputs share, which writes
// every text of the second pass (the x86 streams and the listing), and uses
// it twice, so that a single input shows what the machine keeps from one use
// to the next; and a new one, which also works out the diagnostics (the
// reasons and "did you mean" suggestions for invalid lines) that the shared
// machine drops. All three must end with the same status, the same counts
// of errors and warnings and the same output, and the program
// the shared machine assembled must run to the same end once more; a
// difference is state that a machine kept from an earlier use.
//
// The inputs in corpus/ are the programs of examples/, sample/, bench/ and
// kernel/ (the kernel with a few words of input) and sources from the tests.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "../vm_workdir.h"
#include "qelvm.h"

namespace {

constexpr unsigned long long run_steps = 5000;

// The program's input, and everything it writes.
struct run_io {
    const std::string *input;
    size_t next = 0;
    std::string *output;

    static int read_char(void *c) {
        run_io *io = static_cast<run_io *>(c);
        return io->next < io->input->size() ? (unsigned char)(*io->input)[io->next++] : -1;
    }
    static void write(void *c, const char *bytes, size_t n) {
        static_cast<run_io *>(c)->output->append(bytes, n);
    }
};

struct outcome {
    bool assembled;
    int status, errors, warnings;
    const std::string *output;
    bool same_run(const outcome &o) const { return status == o.status && *output == *o.output; }
    bool same(const outcome &o) const {
        return assembled == o.assembled && errors == o.errors && warnings == o.warnings &&
               same_run(o);
    }
};

qel_machine *configured(qel_machine *m) {
    if (!m) std::abort();
    qel_set_messages(m, nullptr);
    qel_set_diagnostics(m, nullptr);
    qel_set_step_limit(m, run_steps);
    if (qel_confine_files(m, vm_workdir::path()) != 0) std::abort();
    return m;
}

// A stream that takes every byte and keeps none.
FILE *discarding_stream() {
    cookie_io_functions_t discard = {
        nullptr, [](void *, const char *, size_t n) -> ssize_t { return (ssize_t)n; }, nullptr,
        nullptr};
    FILE *f = fopencookie(nullptr, "w", discard);
    if (!f) std::abort();
    return f;
}

// The machine that every input uses writes every text of the second pass.
qel_machine *with_every_output(qel_machine *m) {
    for (qel_output o :
         {QEL_OUTPUT_TASM, QEL_OUTPUT_INTEL, QEL_OUTPUT_ATT, QEL_OUTPUT_BYTES, QEL_OUTPUT_LISTING})
        qel_set_output(m, o, "/dev/null");
    return m;
}

// One use of a machine: the source assembled (none: the program it holds)
// and run with the input; what the program writes goes to output.
outcome use(qel_machine *m, const std::string *source, qel_mode mode, const std::string &input,
            std::string &output) {
    vm_workdir::empty();
    output.clear();
    run_io io;
    io.input = &input;
    io.output = &output;
    qel_io callbacks = {&io, run_io::read_char, run_io::write};
    if (qel_set_io(m, &callbacks) != 0) std::abort();
    int status = source ? qel_assemble_text(m, "fuzz.qel", source->c_str()) : 0;
    // A source with invalid lines ends its assembly with 1 and runs all the same.
    const bool assembled = !source || qel_assembled(m);
    if (assembled) status = qel_run_mode(m, mode);
    if (qel_status(m) != status) std::abort();
    return {assembled, status, qel_errors(m), qel_warnings(m), &output};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static qel_machine *shared = with_every_output(configured(qel_open()));
    const std::string all(reinterpret_cast<const char *>(data), size);
    const size_t nul = all.find('\0');
    const std::string source = all.substr(0, nul);
    std::string input = nul == std::string::npos ? "" : all.substr(nul + 1);
    qel_mode mode = QEL_MODE_RUN;
    if (!input.empty() && (input[0] == 't' || input[0] == 'd')) {
        mode = input[0] == 't' ? QEL_MODE_TRACE : QEL_MODE_DEBUG;
        input.erase(0, 1);
    }

    // What each use writes, kept from one input to the next so that its room is reused.
    static std::string written[4];
    const outcome first = use(shared, &source, mode, input, written[0]);
    // The same outputs as the shared machine: with the TASM text open the
    // assembly also warns of what the DOS program leaves out.
    static FILE *const diagnostics = discarding_stream();
    qel_machine *fresh = with_every_output(configured(qel_open()));
    qel_set_diagnostics(fresh, diagnostics);
    const outcome second = use(fresh, &source, mode, input, written[1]);
    qel_close(fresh);
    const outcome again = use(shared, &source, mode, input, written[2]);
    if (!first.same(second) || !again.same(second)) std::abort();
    // The assembled program run once more comes to the same end.
    if (again.assembled && !use(shared, nullptr, mode, input, written[3]).same_run(again))
        std::abort();
    vm_workdir::empty();
    return 0;
}
