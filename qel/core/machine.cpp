// The machine object: its memory, start-up, reset and the ways a run ends.
#include <algorithm>
#include <mutex>
#include <new>
#include "core/hostint.h"
#include "core/machine.h"
#include "core/zeroed_pages.h"

namespace {

// The machine's memory, one zeroed block: the arena, the decode cache with
// its flags, the program image, the buffers of the assembly's streams.
enum { arena_part, decode_part, image_part, buffers_part, part_count };
constexpr size_t part_sizes[part_count] = {arena_size, sizeof(void *) * decode_block_entries,
                                           arena_size,
                                           machine::stream_kinds *machine::stream_buffer_size};

// The memory of the machine closed last, kept for the next one the process
// makes: a new block costs a mapping and a change of protection per part,
// a fault for every page the machine then touches (a traced run fills the
// whole decode cache), and giving it back another call, more than many a
// run of a host that makes a machine per program. It is kept as a new one
// is: the arena zero, every decode-cache flag 0, and the entries as
// decode_emptied_with and filled_entries tell (the handlers they name
// belong to the interpreter, not to a machine). Machines may be made and
// closed on any thread; the one block kept is handed over under a lock. It
// has no destructor, so that a machine closed as the process ends (by a
// destructor of the host's) still finds it; the system takes it back then.
struct kept_memory {
    void *parts[part_count];
    const void *decode_emptied_with;
    extent filled_entries;
    bool held;
};
kept_memory kept;
std::mutex kept_lock;

}  // namespace

// The memory comes zero from the system and costs only where it is touched,
// or is that of a machine closed before: a new machine clears nothing.
machine::machine() {
    void *parts[part_count];
    bool taken = false;
    {
        std::lock_guard<std::mutex> hold(kept_lock);
        if (kept.held) {
            std::copy(kept.parts, kept.parts + part_count, parts);
            decode_emptied_with = kept.decode_emptied_with;
            filled_entries = kept.filled_entries;
            kept.held = false;
            taken = true;
        }
    }
    if (!taken && !map_zeroed_parts(part_sizes, parts, part_count)) throw std::bad_alloc();
    arena = static_cast<unsigned char *>(parts[arena_part]);
    decode_cache = static_cast<const void **>(parts[decode_part]);
    decoded_bytes = reinterpret_cast<uint8_t *>(decode_cache + decoded_flags_entry);
    program_image = static_cast<unsigned char *>(parts[image_part]);
    stream_buffers = static_cast<char *>(parts[buffers_part]);
    reset();
}

machine::~machine() {
    close_files();
    if (reader.qelin && reader.qelin != console) std::fclose(reader.qelin);
    release_memory();
}

// Kept for the next machine when none is kept yet, cleared only where it
// may differ from what a new one finds (the program image and the streams'
// buffers are read only where written first).
void machine::release_memory() {
    clear_arena();
    clear_decoded_flags();
    {
        std::lock_guard<std::mutex> hold(kept_lock);
        if (!kept.held) {
            void *const parts[part_count] = {arena, decode_cache, program_image, stream_buffers};
            std::copy(parts, parts + part_count, kept.parts);
            kept.decode_emptied_with = decode_emptied_with;
            kept.filled_entries = filled_entries;
            kept.held = true;
            return;
        }
    }
    unmap_zeroed_parts(arena, part_sizes, part_count);
}

namespace {

// The n entries from first on set to value: one stored, the rest copies of
// what is set already, doubling each time, as fast as a block copy, where a
// loop would store (and test its end) entry by entry.
void fill_entries(const void **first, size_t n, const void *value) {
    if (n == 0) return;
    first[0] = value;
    for (size_t done = 1; done < n; done *= 2)
        std::memcpy(first + done, first, sizeof *first * std::min(done, n - done));
}

}  // namespace

// Only the entries a run filled since the cache was emptied with the same
// value: every other entry holds it still.
void machine::empty_decode_cache() {
    if (decode_emptied_with == decode_miss) {
        if (!filled_entries.empty())
            fill_entries(decode_cache + decode_cache_lead + filled_entries.lo,
                         filled_entries.hi - filled_entries.lo, decode_miss);
    } else {
        fill_entries(decode_cache, decode_cache_entries, decode_miss);
        decode_emptied_with = decode_miss;
    }
    clear_decoded_flags();
    filled_entries.clear();
}

// The entries stay filled: emptying the cache clears these flags again.
void machine::clear_decoded_flags() {
    if (!filled_entries.empty())
        std::memset(decoded_bytes + filled_entries.lo, 0,
                    filled_entries.hi + 3 - filled_entries.lo);
}

// After a run the arena may differ from zero anywhere; before any, only
// where the accessors wrote.
void machine::clear_arena() {
    if (run_wrote)
        std::memset(arena, 0, arena_size);
    else
        for (const extent &p : written.part)
            if (!p.empty()) std::memset(arena + p.lo, 0, p.hi - p.lo);
    written.clear();
    run_wrote = false;
    holds_image = false;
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
    clear_arena();
    // Only the flags: every run that fills entries empties the cache as it
    // starts, and no other run reads it.
    clear_decoded_flags();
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

// Without a run since the reset, the arena is zero outside what the
// accessors wrote: the image keeps only that.
void machine::keep_program() {
    image_extent = written;
    if (run_wrote) image_extent.cover(arena_size);
    for (const extent &p : image_extent.part)
        if (!p.empty()) std::memcpy(program_image + p.lo, arena + p.lo, p.hi - p.lo);
    program_kept = true;
    holds_image = true;
}

// An arena that holds the image still (no run, no write since it was kept)
// is left as it is.
void machine::restore_program() {
    if (!program_kept) return;
    close_files();
    if (!holds_image) {
        image_extent.visit(
            arena_size,
            [this](uint32_t lo, uint32_t hi) {
                std::memcpy(arena + lo, program_image + lo, hi - lo);
                written.add(lo, hi);
            },
            [this](uint32_t lo, uint32_t hi) { std::memset(arena + lo, 0, hi - lo); });
    }
    holds_image = false;
    clear_run_state();
    open_run_input();
}
