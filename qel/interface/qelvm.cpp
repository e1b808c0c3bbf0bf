// The embedding interface (qelvm.h) over the machine object.
#include "interface/qelvm.h"
#include <stdio_ext.h>
#include <new>
#include "interface/qelhandle.h"
#include "qel_toolkit_version.h"

static_assert(QEL_STATUS_FAILURE == status_failure && QEL_STATUS_USAGE == status_usage &&
                  QEL_STATUS_FAULT == status_fault && QEL_STATUS_STEP_LIMIT == status_step_limit,
              "the interface's statuses are the library's");
static_assert(QEL_MODE_RUN == 'r' && QEL_MODE_TRACE == 't' && QEL_MODE_DEBUG == 'd',
              "the modes are the command line's letters");

namespace {

int failed(qel_machine *m, const char *why) noexcept {
    try {
        m->vm.diagnose(severity::error, "%s", why);
    } catch (...) {}
    return QEL_STATUS_FAILURE;
}

void close_own(FILE *&f) {
    if (f) std::fclose(f);
    f = nullptr;
}

// Runs one step of the library; a halt becomes its status, and no other
// exception crosses into C: memory that ran out (or anything else thrown)
// ends the step with a diagnostic and status 1.
template <typename Step>
int guarded(qel_machine *m, Step step) {
    if (!m) return QEL_STATUS_USAGE;
    try {
        step();
        m->status = QEL_STATUS_OK;
    } catch (const halt &h) {
        m->status = h.status;
    } catch (const std::bad_alloc &) {
        m->status = failed(m, "out of memory");
    } catch (...) {
        m->status = failed(m, "internal error");
    }
    return m->status;
}

ssize_t read_callback(void *cookie, char *buf, size_t size) {
    const qel_io *io = static_cast<const qel_io *>(cookie);
    size_t n = 0;
    while (n < size && io->read_char) {
        int c = io->read_char(io->context);
        if (c < 0) break;
        buf[n++] = (char)c;
        if (c == '\n') break;  // a line at a time, so that a dialogue can follow
    }
    return (ssize_t)n;
}

ssize_t write_callback(void *cookie, const char *buf, size_t size) {
    const qel_io *io = static_cast<const qel_io *>(cookie);
    if (io->write) io->write(io->context, buf, size);
    return (ssize_t)size;
}

ssize_t drop_callback(void *, const char *, size_t size) { return (ssize_t)size; }

// A stream that takes every byte and keeps none: no file to open, and no
// buffer (the C library would allocate one on first use).
FILE *null_stream(qel_machine *m) {
    if (!m->own_null) {
        cookie_io_functions_t fns = {nullptr, drop_callback, nullptr, nullptr};
        m->own_null = fopencookie(nullptr, "w", fns);
        if (m->own_null) setvbuf(m->own_null, nullptr, _IONBF, 0);
    }
    return m->own_null;
}

// A stream the machine is told to leave is never touched again (the host,
// or qel_set_io, may close it at once): where the machine would write or
// flush next follows to the new one.
void follow_stream(qel_machine *m, FILE *old_stream, FILE *new_stream) {
    if (m->vm.out == old_stream) m->vm.out = new_stream;
}

// Assembly writes its messages to the message stream.
void assemble(qel_machine *m, const char *source, const char *text, const char *tasm) {
    m->debug.end(true);
    m->vm.reset();
    m->vm.out = m->messages_follow_output ? m->program_out : m->messages;
    m->vm.init();
    assembly_outputs outputs = m->outputs;
    if (tasm) outputs.tasm = tasm;
    m->vm.assemble_program(source, text, outputs);
}

}  // namespace

extern "C" {

// The machine allocates its memory with new[]: a failure there is NULL too.
// A new machine translates (qel_set_translator).
qel_machine *qel_open(void) {
    try {
        qel_machine *m = new qel_machine;
        m->vm.use_translator = true;
        return m;
    } catch (...) {
        return nullptr;
    }
}

// The streams over the host's callbacks are closed first, while the machine
// that holds the callbacks and the streams' buffers is still there: closing
// the output hands the host what is still buffered (an assembly's messages
// when no run followed).
void qel_close(qel_machine *m) {
    if (!m) return;
    close_own(m->own_in);
    close_own(m->own_out);
    FILE *null = m->own_null;
    delete m;  // the machine closes its files
    if (null) std::fclose(null);
}

int qel_set_streams(qel_machine *m, FILE *input, FILE *output) {
    if (!m) return -1;
    if (input) {
        m->vm.set_console(input);
        m->vm.use_qelin_file = false;
    }
    if (output) {
        follow_stream(m, m->program_out, output);
        m->program_out = output;
    }
    return 0;
}

int qel_set_io(qel_machine *m, const qel_io *io) {
    if (!m || !io) return -1;
    close_own(m->own_in);
    close_own(m->own_out);
    // The streams read and write through the machine's own copy of the callbacks.
    m->io = *io;
    cookie_io_functions_t in_fns = {read_callback, nullptr, nullptr, nullptr};
    cookie_io_functions_t out_fns = {nullptr, write_callback, nullptr, nullptr};
    FILE *in = fopencookie(&m->io, "r", in_fns);
    FILE *out = fopencookie(&m->io, "w", out_fns);
    if (!in || !out) {
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        // The old streams are closed: the machine falls back to the standard ones.
        qel_set_streams(m, stdin, stdout);
        return -1;
    }
    setvbuf(in, m->io_buffer[0], _IOFBF, sizeof m->io_buffer[0]);
    setvbuf(out, m->io_buffer[1], _IOFBF, sizeof m->io_buffer[1]);
    // Only this machine uses them, and a machine is used by one thread at a
    // time: no lock is taken for each character and line it writes.
    __fsetlocking(in, FSETLOCKING_BYCALLER);
    __fsetlocking(out, FSETLOCKING_BYCALLER);
    m->own_in = in;
    m->own_out = out;
    return qel_set_streams(m, in, out);
}

int qel_set_messages(qel_machine *m, FILE *messages) {
    if (!m) return -1;
    FILE *const old = m->messages_follow_output ? m->program_out : m->messages;
    m->messages_follow_output = false;
    m->messages = messages ? messages : null_stream(m);
    if (m->messages) follow_stream(m, old, m->messages);
    return m->messages ? 0 : -1;
}

int qel_set_step_limit(qel_machine *m, unsigned long long steps) {
    if (!m) return -1;
    m->vm.step_limit = steps;
    return 0;
}

int qel_confine_files(qel_machine *m, const char *dir) {
    if (!m) return -1;
    const char *name = dir ? dir : "";
    if (std::strlen(name) >= sizeof m->vm.file_dir) return -1;
    std::strcpy(m->vm.file_dir, name);
    return 0;
}

int qel_set_diagnostics(qel_machine *m, FILE *diagnostics) {
    if (!m) return -1;
    m->vm.diag = diagnostics;
    return 0;
}

int qel_set_output(qel_machine *m, qel_output kind, const char *file) {
    if (!m) return -1;
    assembly_outputs &o = m->outputs;
    switch (kind) {
        case QEL_OUTPUT_TASM: o.tasm = file; return 0;
        case QEL_OUTPUT_INTEL: o.intel = file; return 0;
        case QEL_OUTPUT_ATT: o.att = file; return 0;
        case QEL_OUTPUT_BYTES: o.bytes = file; return 0;
        case QEL_OUTPUT_LISTING: o.listing = file; return 0;
    }
    return -1;
}

// A source with invalid lines assembles to the end and ends with status 1,
// as an assemble-only run of the command line does.
int qel_assemble_file(qel_machine *m, const char *source, const char *x86_output) {
    return guarded(m, [&] {
        assemble(m, source, nullptr, x86_output);
        if (m->vm.nerrors > 0) m->vm.finish(status_failure);
    });
}

int qel_assemble_text(qel_machine *m, const char *name, const char *text) {
    return guarded(m, [&] {
        assemble(m, name ? name : "<text>", text, nullptr);
        if (m->vm.nerrors > 0) m->vm.finish(status_failure);
    });
}

int qel_assembled(const qel_machine *m) { return m && m->vm.program_kept; }

int qel_run_mode(qel_machine *m, qel_mode mode) {
    if (!m) return QEL_STATUS_USAGE;
    m->debug.end(false);
    std::fflush(m->vm.out);
    m->vm.out = m->program_out;
    int status = guarded(m, [&] {
        m->vm.restore_program();
        m->vm.mode = (char)mode;
        if (mode == QEL_MODE_RUN)
            m->vm.interp();
        else
            m->vm.debug();
        m->vm.finish(m->vm.run_status);
    });
    std::fflush(m->vm.out);
    return status;
}

int qel_run(qel_machine *m) { return qel_run_mode(m, QEL_MODE_RUN); }

int qel_set_translator(qel_machine *m, int on) {
    if (!m) return -1;
    m->vm.use_translator = on != 0;
    return 0;
}

int qel_status(const qel_machine *m) { return m ? m->status : QEL_STATUS_USAGE; }

int qel_errors(const qel_machine *m) { return m ? m->vm.nerrors : 0; }
int qel_warnings(const qel_machine *m) { return m ? m->vm.nwarnings : 0; }

const char *qel_version(void) { return QEL_TOOLKIT_VERSION; }

unsigned long qel_register(const qel_machine *m, int n) {
    return m && n >= 0 && n < nregs ? m->vm.reg[n].u : 0;
}

}  // extern "C"
