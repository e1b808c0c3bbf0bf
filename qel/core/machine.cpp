// The machine object: its memory, start-up, reset and the ways a run ends.
#include <algorithm>
#include "core/hostint.h"
#include "core/machine.h"

// A memory that cannot be had leaves none of the others behind.
machine::machine() {
    try {
        arena = new unsigned char[arena_size];
        decode_cache = new const void *[decode_block_entries];
        decoded_bytes = reinterpret_cast<uint8_t *>(decode_cache + decoded_flags_entry);
        program_image = new unsigned char[arena_size];
    } catch (...) {
        release_memory();
        throw;
    }
    reset();
}

machine::~machine() {
    close_files();
    if (reader.qelin && reader.qelin != console) std::fclose(reader.qelin);
    release_memory();
}

void machine::release_memory() {
    delete[] program_image;
    delete[] decode_cache;
    delete[] arena;
}

// The cache is filled by copies of what is filled already, doubling each
// time: as fast as a block copy, where a loop would store entry by entry.
void machine::empty_decode_cache() {
    decode_cache[0] = decode_miss;
    for (size_t done = 1; done < decode_cache_entries; done *= 2)
        std::memcpy(decode_cache + done, decode_cache,
                    sizeof *decode_cache * std::min(done, decode_cache_entries - done));
    std::memset(decoded_bytes, 0, decoded_flags_bytes);
}

// The files of "fopen" and those of the DOS services of "intbios".
void machine::close_files() {
    end_bios();
    for (int h = 1; h <= max_files; h++)
        if (files[h]) std::fclose(files[h]);
    std::memset(files, 0, sizeof files);
}

void machine::reset() {
    close_files();
    program_kept = false;
    std::memset(arena, 0, arena_size);
    // Only the flags: every run that fills entries empties the cache as it
    // starts, and no other run reads it.
    std::memset(decoded_bytes, 0, decoded_flags_bytes);
    clear_run_state();
    assembly = assembly_state{};
    gcp = 0;
    mode = 0;
    src_name = nullptr;
    src_line = 0;
    nerrors = nwarnings = 0;
    std::memset(code_line, 0, sizeof code_line);
    reader.pgetchr = &machine::getchr1;
}

// What a run changes besides memory and its files: registers, return stack,
// the reader's word and dictionary memory, the dump settings.
void machine::clear_run_state() {
    std::memset(reg, 0, sizeof reg);
    std::memset(stack, 0, sizeof stack);
    std::memset(reader.wr, 0, sizeof reader.wr);
    std::memset(reader.awr, 0, sizeof reader.awr);
    sp = 0;
    run_status = 0;
    fault_ip = 0;
    reader.cr = 0;
    reader.freedic = dic_base;  // the assembly makes no entries there
    reader.input_ended = false;
    debugger = debugger_state{};
}

void machine::set_console(FILE *in) {
    if (reader.qelin == console) reader.qelin = in;
    console = in;
}

void machine::finish(int status) {
    std::fflush(out);
    throw halt{status};
}

void machine::fatal(const char *message) {
    std::fprintf(out, "%s\n", message);
    finish(status_failure);
}

void machine::assembly_fatal(const char *message, const char *detail) {
    std::fprintf(out, "%s\n", message);
    diagnose(severity::error, "%s", detail);
    finish(status_failure);
}

void machine::code_overflow() {
    assembly_fatal("Code overflow", "code memory is full: a program holds at most 7999 words");
}

void machine::step_limit_reached() {
    std::fprintf(out, "\nstep limit reached\n");
    run_status = status_step_limit;
    finish(status_step_limit);
}

void machine::charge_dump_line() {
    if (step_limit == 0) return;
    if (steps_left == 0) step_limit_reached();
    steps_left--;
}

// The fault line goes to the output, where the program's own output shows
// what led to it, and is a diagnostic too, naming the source line of the
// instruction when it is one of the program's.
void machine::report_fault(const char *text) {
    std::fprintf(out, "\n%s\n", text);
    if (int line = line_of(fault_ip)) src_line = line;
    diagnose(severity::error, "%s", text);
    finish(status_fault);
}

void machine::vm_fault(const char *what, vmaddr addr) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "VM fault: %s at address %08X outside VM memory (instruction at %08X)", what,
                  addr, fault_ip);
    report_fault(text);
}

void machine::vm_fault_at(const char *what, vmaddr addr) {
    char text[120];
    std::snprintf(text, sizeof text, "VM fault: %s at address %08X (instruction at %08X)", what,
                  addr, fault_ip);
    report_fault(text);
}

const char *machine::vm_text(vmaddr a) {
    const uint32_t off = vm_offset(a, 1, "read");
    const char *start = (const char *)arena + off;
    const uint32_t span = vm_span(a);
    if (!std::memchr(start, 0, span)) vm_fault("read", addr_step(a, (int32_t)span));
    return start;
}

void machine::open_run_input() {
    if (reader.qelin && reader.qelin != console) std::fclose(reader.qelin);
    // "qelin.txt" is one of the program's files: with the files confined it
    // is looked for in their folder, never in the host's working directory.
    reader.qelin = use_qelin_file ? open_program_file("qelin.txt", "r") : nullptr;
    if (!reader.qelin) reader.qelin = console;
}

void machine::init() {
    store32(chain_head_addr, 0);
    reader.freedic = dic_base;
    open_run_input();
}

void machine::keep_program() {
    std::memcpy(program_image, arena, arena_size);
    program_kept = true;
}

void machine::restore_program() {
    if (!program_kept) return;
    close_files();
    std::memcpy(arena, program_image, arena_size);
    clear_run_state();
    open_run_input();
}
