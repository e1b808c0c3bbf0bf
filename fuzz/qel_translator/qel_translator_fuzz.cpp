// The translator against the interpreter: one program, run with a step
// limit once translated and once interpreted, must end with the same
// status, output, registers, return stack and VM memory.
//
// The input: two bytes (little-endian) give the step limit, 1 to 8192; the
// third chooses the program. Even: the rest are code words (little-endian,
// from the first word of code memory on, at most a code memory full), and
// the same bytes are the program's input. Odd: the rest is a VM source text
// up to the first NUL byte, assembled as the command line does, and what
// follows the NUL is the program's input.
//
// One machine serves every input. Its files are kept in a private folder,
// emptied after each run (it is empty before the first). The output of a
// run goes to a string kept from run to run, through a stream kept as well;
// so is the stream of the input.
//
// The inputs in corpus/ are those of qel_words (code words) and qel_source
// (sources), each behind a step limit of 4000 and its kind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../vm_workdir.h"
#include "core/machine.h"

namespace {

// How a run ended, but for VM memory: the target compares the memory of the
// translated run, kept in translated_memory, with the interpreted run's
// arena itself. The two outcomes serve every input, so that the room for
// the output is made once.
struct outcome {
    int status = 0;
    std::string out;
    any reg[nregs];
    host_int sp = 0;
    codeptr stack[stack_size];
    bool operator!=(const outcome &o) const {
        return status != o.status || out != o.out || sp != o.sp ||
               std::memcmp(reg, o.reg, sizeof reg) != 0 ||
               std::memcmp(stack, o.stack, sizeof(codeptr) * (size_t)sp) != 0;
    }
};

// A stream that appends what is written to a string; made once per string
// and kept, the string emptied before each run (a stream made per run cost
// its allocations, its buffer the largest).
ssize_t append_to(void *text, const char *bytes, size_t n) {
    static_cast<std::string *>(text)->append(bytes, n);
    return (ssize_t)n;
}
// A stream the target cannot do without: it stops when one cannot be made.
FILE *made(FILE *f) {
    if (!f) std::abort();
    return f;
}
FILE *stream_into(std::string &text) {
    return made(
        fopencookie(&text, "w", cookie_io_functions_t{nullptr, append_to, nullptr, nullptr}));
}

// The program's input: a stream that reads the bytes program_input names, made once
// and taken back to their start before each run (rewind also drops what it
// buffered and its end-of-input).
struct input_text {
    const char *bytes = nullptr;
    size_t size = 0, at = 0;
};
ssize_t read_from(void *cookie, char *to, size_t n) {
    input_text &in = *static_cast<input_text *>(cookie);
    n = std::min(n, in.size - in.at);
    if (n != 0) std::memcpy(to, in.bytes + in.at, n);
    in.at += n;
    return (ssize_t)n;
}
int seek_in(void *cookie, off64_t *offset, int whence) {
    input_text &in = *static_cast<input_text *>(cookie);
    const off64_t from = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? (off64_t)in.at
                                              : (off64_t)in.size;
    const off64_t to = from + *offset;
    if (to < 0 || to > (off64_t)in.size) return -1;
    in.at = (size_t)to;
    *offset = to;
    return 0;
}
input_text program_input;
FILE *input_stream_of(input_text &in) {
    return made(fopencookie(&in, "r", cookie_io_functions_t{read_from, nullptr, seek_in, nullptr}));
}
FILE *const input_stream = input_stream_of(program_input);

FILE *null_stream(const char *mode) { return made(std::fopen("/dev/null", mode)); }
FILE *const null_out = null_stream("w");
FILE *const null_in = null_stream("r");

// Lays the program into vm as its assembly would leave it; false when the
// source does not assemble.
bool load(machine &vm, bool words, const std::string &payload) {
    vm.reset();
    vm.out = null_out;
    vm.diag = nullptr;
    vm.use_qelin_file = false;
    vm.set_console(null_in);
    try {
        vm.init();
        if (words) {
            const size_t n = std::min(payload.size() / 4, (size_t)cod_words - 1);
            std::memcpy(vm.vm_ptr(cod_base, 4 * (uint32_t)n, "write"), payload.data(), 4 * n);
            vm.gcp = cod_base + 4 * (uint32_t)n;
            vm.keep_program();
        } else {
            vm.assemble_program("fuzz.qel", payload.c_str(), assembly_outputs{});
        }
    } catch (const halt &) {
        return false;
    }
    return vm.program_kept;
}

// Runs the program kept in vm with the input; out is the stream into o.out.
// The program's folder is empty before and after.
void run(machine &vm, bool translate, const std::string &input, FILE *out, outcome &o) {
    o.status = 0;
    o.out.clear();
    program_input = input_text{input.data(), input.size(), 0};
    std::rewind(input_stream);
    vm.set_console(input.empty() ? null_in : input_stream);
    vm.out = out;
    vm.use_translator = translate;
    try {
        vm.restore_program();
        vm.mode = 'r';
        vm.interp();
        vm.finish(vm.run_status);
    } catch (const halt &h) {
        o.status = h.status;
    }
    if (std::fflush(out) != 0) std::abort();
    vm.out = null_out;
    vm.set_console(null_in);
    std::memcpy(o.reg, vm.reg, sizeof o.reg);
    o.sp = vm.sp;
    std::memcpy(o.stack, vm.stack, sizeof(codeptr) * (size_t)vm.sp);
    vm_workdir::empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    static machine vm;
    std::strcpy(vm.file_dir, vm_workdir::path());
    vm.step_limit = 1 + (data[0] | data[1] << 8) % 8192;
    const bool words = data[2] % 2 == 0;
    // Kept from input to input, as their room is.
    static std::string payload, input;
    const char *const rest = reinterpret_cast<const char *>(data) + 3;
    const size_t rest_size = size - 3;
    const char *const nul = words ? nullptr : (const char *)std::memchr(rest, 0, rest_size);
    payload.assign(rest, nul ? (size_t)(nul - rest) : rest_size);
    if (words)
        input.assign(rest, rest_size);
    else if (nul)
        input.assign(nul + 1, rest + rest_size);
    else
        input.clear();
    if (!load(vm, words, payload)) return 0;
    static outcome translated, interpreted;
    static FILE *const translated_out = stream_into(translated.out);
    static FILE *const interpreted_out = stream_into(interpreted.out);
    static std::vector<unsigned char> translated_memory(arena_size);
    run(vm, true, input, translated_out, translated);
    std::memcpy(translated_memory.data(), vm.arena, arena_size);
    run(vm, false, input, interpreted_out, interpreted);
    if (translated != interpreted ||
        std::memcmp(translated_memory.data(), vm.arena, arena_size) != 0)
        std::abort();
    return 0;
}
