// The machine object: the run state of the VM — registers, return stack, VM
// memory with its decode cache, the open files of "fopen" — beside the state
// of the assembly that made its program (assembly_state.h), the reader's
// (reader_state.h) and the debugger's (debugger_state.h), and the routines
// of the modules that work on it: core, backend (the encoders and host
// routines), assembler and debugger, each in its folder. Machines are
// independent: a process may hold any number of them.
//
// Library code never ends the process. A condition that ends a run or an
// assembly (an overflow, a source that cannot be opened, a VM fault, "exit",
// the end of the input while a word is awaited) writes its text and throws
// `halt` with the status the command line ends with; the public entry points
// (qelvm.h) catch it and hand the status back.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "core/assembly_state.h"
#include "core/debugger_state.h"
#include "core/extent.h"
#include "core/hostint.h"
#include "core/qel.h"
#include "core/reader_state.h"
#include "core/vmmem.h"

// The end of a run or an assembly, with its exit status.
struct halt {
    int status;
};

// Where a run of the interpreter loop stops of itself (besides the endings
// of the program): never, after the first jump, call or return it runs,
// before its second instruction, or when it has run step_limit instructions.
enum class interp_stop : uint8_t { never, after_block, after_step, at_step_limit };

// Told of every write into the arena, before the bytes change: a translator
// that keeps native code for VM code watches this way for code being
// rewritten. off and n as for forget_decoded.
struct arena_watcher {
    virtual void written(uint32_t off, uint32_t n) = 0;

protected:
    ~arena_watcher() = default;
};

// The return-stack depth and the assembler's counters are host ints, 16 bits
// in the DOS build; none of their limits exceeds that width. A code block
// takes two code words and a local label or a dictionary header at least one,
// so no pass makes more of them than code memory has words.
static_assert(stack_size <= INT16_MAX && max_labels <= INT16_MAX && 2 * cod_words <= INT16_MAX,
              "the counters' limits fit in a 16-bit int");

// The files one assembly writes in its second pass; null names none.
struct assembly_outputs {
    const char *tasm = nullptr;     // the x86 text in TASM syntax
    const char *intel = nullptr;    // GNU as, Intel syntax
    const char *att = nullptr;      // GNU as, AT&T syntax
    const char *bytes = nullptr;    // GNU as, instruction bytes
    const char *listing = nullptr;  // per line its address, code words and text; the labels
};

enum class severity : uint8_t { error, warning };

// The data directives of the assembler: "align", "res", "db", "dw".
enum class data_directive_kind : uint8_t { none, align, res, db, dw };

struct machine {
    machine();
    ~machine();
    machine(const machine &) = delete;
    machine &operator=(const machine &) = delete;

    // Everything as at the start of the program: memory cleared, labels,
    // registers, streams and counters reset; files of "fopen" closed.
    void reset();
    // The program as its assembly left it, so that every run of it starts
    // alike: keep_program after an assembly; restore_program before a run
    // brings back that memory, clears the registers and the return stack,
    // closes the files of "fopen" and opens the run-time input again.
    void keep_program();
    void restore_program();

    // --- where the machine talks ------------------------------------------
    FILE *out = stdout;          // the program's output and every message
    FILE *console = stdin;       // the console: program input after "qelin.txt", debugger commands
    bool use_qelin_file = true;  // read "qelin.txt" first, when it exists
    // Settings of an embedding host, kept by reset():
    uint64_t step_limit = 0;  // instructions a run may execute; 0: no limit
    // What is left of it while a run is under way. Translated code and the
    // interpreter count in it, and so do dumps: each line they list costs a
    // step, so that a limited run writes at most a few hundred bytes of
    // output per step allowed.
    uint64_t steps_left = 0;
    // The folder of the program's files, "" for none: then "fopen" opens only
    // names without a '/', in that folder, and "dummyprint" writes there.
    static constexpr size_t file_dir_size = 256;
    char file_dir[file_dir_size] = "";
    // Diagnostics in the form "FILE:LINE: error: ..." (diagnostics.cpp);
    // null drops them. program_name names the files-less ones.
    FILE *diag = stderr;
#ifdef QEL_INT16
    const char *program_name = "qel16";
#else
    const char *program_name = "qel";
#endif

    // --- machine state (module qel) ---------------------------------------
    any reg[nregs];               // r0 .. rF
    codeptr stack[stack_size];    // return stack
    host_int sp = 0;              // entries in use, 0 .. 1000
    codeptr gcp = 0;              // end of the program after the second pass
    char mode = 0;                // run-mode letter
    int run_status = 0;           // status of a run that leaves the loop
    bool use_translator = false;  // "r" runs VM code translated to host code where it can

    // VM memory: the arena that VM addresses name (vmmem.h), and the
    // interpreter's decode cache beside it: the handler of the instruction at
    // each position, or decode_miss (interp.cpp); valid while a run that
    // fills it is under way.
    unsigned char *arena = nullptr;
    const void **decode_cache = nullptr;  // decode_cache_entries, then the flags below
    const void *decode_miss = nullptr;
    // 1 for every byte of an instruction word that has a filled entry, so
    // that a store clears entries only where there are some to clear
    // (decoded_flags_bytes; a byte stays 1 until the run ends). They lie in
    // decode_cache's allocation, at entry decoded_flags_entry (vmmem.h).
    uint8_t *decoded_bytes = nullptr;
    // Every entry of the decode cache decode_miss, every flag 0.
    void empty_decode_cache();
    // Where the decode cache may differ from empty, so that emptying it and
    // clearing its flags touch only that: the positions whose entries a run
    // filled (only where `undecoded` fills an entry: note_decoded); the
    // flags it set are those of the four bytes from each such position on.
    // Every other entry holds decode_emptied_with (null: the cache was never
    // emptied), every other flag is 0.
    extent filled_entries;
    const void *decode_emptied_with = nullptr;
    void note_decoded(uint32_t pc) { filled_entries.add(pc, pc + 1); }
    // The arena as the last assembly left it: zero outside image_extent,
    // which holds what the assembly wrote. What an assembly writes lies in
    // code memory and in the system variables above it, kept apart at the
    // position where the variables begin (so that the free code memory
    // between is left alone).
    static uint32_t code_side_end() { return arena_offset_of(sva_base); }
    unsigned char *program_image = nullptr;
    split_extent image_extent{code_side_end()};
    bool program_kept = false;
    // The buffers of the streams an assembly opens, one per kind, so that
    // opening them allocates none (stream_buffer_size bytes each).
    enum stream_kind : uint8_t {
        source_stream,
        tasm_stream,
        intel_stream,
        att_stream,
        bytes_stream,
        listing_stream,
        stream_kinds
    };
    static constexpr size_t stream_buffer_size = BUFSIZ;
    char *stream_buffers = nullptr;
    char *stream_buffer(stream_kind k) { return stream_buffers + k * stream_buffer_size; }
    // What is known of the arena, so that clearing and restoring it touch
    // only what changed: the bytes the accessors below wrote since the last
    // reset; whether a run has written it since (its writes are not kept
    // track of: the arena may then differ from zero anywhere); and whether it
    // still holds the program as keep_program left it.
    split_extent written{code_side_end()};
    bool run_wrote = false;
    bool holds_image = false;
    // Called as every run begins: what it writes is not kept track of.
    void note_run() {
        run_wrote = true;
        holds_image = false;
    }
    // Where the interpreter makes the line of a word that is no instruction.
    static constexpr size_t unknown_line_size = 48;
    char unknown_line[unknown_line_size];
    vmaddr fault_ip = 0;               // the instruction executing, for fault messages
    arena_watcher *watcher = nullptr;  // while a translator runs

    // --- one assembly (assembly_state.h) -------------------------------------
    assembly_state assembly;

    // --- diagnostics ------------------------------------------------------------
    const char *src_name = nullptr;  // the source being assembled
    int src_line = 0;                // its line being assembled (from 1); 0 outside
    int nerrors = 0, nwarnings = 0;  // given since the last reset
    // The source line of the instruction that starts in each word of code
    // memory (second pass), for the line of a VM fault; 0: none.
    uint16_t code_line[cod_words];

    // --- the reader (reader_state.h) ---------------------------------------------
    reader_state reader;

    // --- files of "fopen": handle h is files[h]; 0 is no file ---------------
    static constexpr int max_files = 16;
    FILE *files[max_files + 1] = {};

    // --- software interrupts of "intbios" (intbios.cpp) -----------------------
    struct bios_state *bios = nullptr;  // DOS build: the DOS files open so far
    void intbios(uint32_t n);
    void end_bios();  // closes those files

    // --- the debugger between its commands (debugger_state.h) -------------------
    debugger_state debugger;

    // Makes `in` the console; a run-time input that was the console follows it.
    void set_console(FILE *in);

    // --- ending ---------------------------------------------------------------
    [[noreturn]] void finish(int status);          // flushes, throws halt
    [[noreturn]] void fatal(const char *message);  // prints the line, status 1
    // A fatal condition of the assembly: the fixed message on the output and
    // a diagnostic naming the line (detail says what happened).
    [[noreturn]] void assembly_fatal(const char *message, const char *detail);
    [[noreturn]] void code_overflow();
    // "step limit reached", status QEL_STATUS_STEP_LIMIT.
    [[noreturn]] void step_limit_reached();
    // Charges one line of a dump to a limited run's steps.
    void charge_dump_line();
    [[noreturn]] void vm_fault(const char *what, vmaddr addr);
    // A fault at an address that may well lie inside the arena (a call of an
    // address that is no host routine, a dictionary chain bent into a loop).
    [[noreturn]] void vm_fault_at(const char *what, vmaddr addr);

    // --- VM memory (every access checked) ---------------------------------------
    // Clears the decode-cache entries of the words that overlap the n bytes
    // at arena offset off (off + n <= arena_size).
    void forget_decoded(uint32_t off, uint32_t n) {
        written.add(off, off + n);
        holds_image = false;
        if (has_decoded(off, n)) clear_decoded(off, n);
        if (watcher) watcher->written(off, n);
    }
    bool has_decoded(uint32_t off, uint32_t n) const {
        if (n == 4) {
            uint32_t four;
            std::memcpy(&four, decoded_bytes + off, 4);
            return four != 0;
        }
        for (uint32_t i = 0; i < n; i++)
            if (decoded_bytes[off + i]) return true;
        return false;
    }
    void clear_decoded(uint32_t off, uint32_t n) {
        const void *const miss = decode_miss;
        const void **const entries = decode_cache + off;
        for (uint32_t i = 0; i < n + decode_cache_lead; i++) entries[i] = miss;
    }
    uint32_t vm_offset(vmaddr a, uint32_t n, const char *what) {
        uint32_t off;
        if (!vm_locate(a, n, off)) vm_fault(what, a);
        return off;
    }
    // The n bytes at a, which the caller may write.
    unsigned char *vm_ptr(vmaddr a, uint32_t n, const char *what) {
        uint32_t off = vm_offset(a, n, what);
        forget_decoded(off, n);
        return arena + off;
    }
    uint32_t load32(vmaddr a) {
        uint32_t v;
        std::memcpy(&v, arena + vm_offset(a, 4, "read"), 4);
        return v;
    }
    void store32(vmaddr a, uint32_t v) { std::memcpy(vm_ptr(a, 4, "write"), &v, 4); }
    unsigned char load8(vmaddr a) { return arena[vm_offset(a, 1, "read")]; }
    void store8(vmaddr a, unsigned char v) { *vm_ptr(a, 1, "write") = v; }
    // A readable word for displays: false when the word lies outside the arena.
    bool peek32(vmaddr a, uint32_t *v) const {
        uint32_t off;
        if (!vm_locate(a, 4, off)) return false;
        std::memcpy(v, arena + off, 4);
        return true;
    }
    // The NUL-terminated text at a, for reading (a text that runs off the
    // arena is a fault).
    const char *vm_text(vmaddr a);

    // --- qel: start-up and reader ---------------------------------------------------
    void init();
    int getchr1();
    int readcarac();
    void readword();
    pword findword(const char *name);
    pword createword(const char *name);
    pword getwordstr(const char *name);
    pword getword();
    int32_t f_scanhex();
    void f_printhex(int32_t x);

    // --- qel: assembler -------------------------------------------------------------
    codeptr compile_file(codeptr p, const char *source, const char *tasm, const char *asmi,
                         const char *asml, const char *x86);
    // One pass over the source read from in (which the pass closes).
    codeptr compile_stream(codeptr p, FILE *in, const char *source, const char *tasm,
                           const char *asmi, const char *asml, const char *x86);
    // Both passes as the command line runs them, with their banners; the
    // source is the file source, or text when it is not null (source then
    // only names it). gcp is the program's end.
    // Every output is checked first: one that cannot be created is an error
    // naming it (status 1) before the assembly starts.
    void assemble_program(const char *source, const char *text, const assembly_outputs &outputs);
    void check_outputs(const assembly_outputs &outputs);
    // No output may be the source file (null for a source given as text) or
    // another output, by any of its names: an error naming both, status 2.
    void check_apart(const char *source, const assembly_outputs &outputs);
    codeptr compile_string(codeptr p, const char *line);
    codeptr compile_op(codeptr p, const char *form, int nargs, const int32_t *iargs,
                       char largs[][200], const char *line);
    // The entry of the label name (its value: the label's), or null. Names
    // count to 31 characters.
    const label_entry *find_label(const char *name) const;
    void setbradr(codeptr from, codeptr to);
    // "Invalid instruction <line>"; assembly goes on. The diagnostic says why.
    void report_invalid(const char *line, const char *why, ...)
        __attribute__((format(printf, 3, 4)));
    // With the TASM text open: the warning for an instruction that it leaves
    // out (x86_gaps.cpp).
    void warn_no_x86(const char *line, op_id id, const int32_t *operands);
    // report_invalid for a line whose form no row encodes (assembler.cpp).
    void report_unencoded(const char *line, const char *why, const char *form, bool form_known,
                          bool suggest);

    // --- diagnostics (diagnostics.cpp) ---------------------------------------------
    // "SOURCE:LINE: kind: message" for the line being assembled, else
    // "PROGRAM: kind: message"; counted in nerrors or nwarnings.
    void diagnose(severity kind, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
    bool reports_definitions() const { return assembly.pass != 2; }
    bool reports_references() const { return assembly.pass == 2; }
    // The source line of the instruction at a, or 0; note_code_line records
    // the line being assembled for the code at a.
    int line_of(vmaddr a) const;
    void note_code_line(codeptr a);

    // --- listing (listing.cpp) -------------------------------------------------------
    void list_line(codeptr from, codeptr to, const char *line);
    void list_labels();

    // --- dbg ------------------------------------------------------------------------
    void interp();
    void debug();
    void interp_debug(char m);
    // The interpreter loop in mode m from the VM address start, with the
    // registers and return stack as they are. True when it stopped as Stop
    // asks: *resume is the next instruction, *last (when given) the last
    // one run. False when the run ended (stack overflow or underflow, the
    // tracer's quit).
    template <interp_stop Stop>
    bool run_loop(char m, vmaddr start, vmaddr *resume, vmaddr *last);
    bool tracer_step(codeptr ip);  // false: quit

    // --- target: host routines and dumps ----------------------------------------------
    int32_t f_printdec(int32_t x);
    int32_t f_sscandec(vmaddr s);
    uint32_t f_fopen(int32_t m, vmaddr name);
    int32_t f_fclose(uint32_t handle);
    int32_t f_fgetc(uint32_t handle);
    int32_t f_fputc(uint32_t handle, int32_t c);
    void dmpcode();
    void dmpcodeadrlen(int32_t adr, int32_t len);
    void initqel();
    // Opens a file of the program by its name: the name itself, or in
    // file_dir when the host gave one; null when the name is not allowed
    // there or the file does not open.
    FILE *open_program_file(const char *name, const char *fmode);
    // r0 = routine(r0 .. r7) for the host routine at VM address a.
    void call_host(vmaddr a);

    // --- target: the encoders of the x86 back end (target.cpp) -------------------------
    codeptr emit_word(codeptr p, uint32_t w);
    codeptr emit_op(codeptr p, op_id id);
    codeptr encode_with_operand(codeptr p, op_id id, uint32_t operand);
    // The n bytes at p for a directive to fill; bytes past code memory end the
    // assembly with "Code overflow".
    unsigned char *code_bytes(codeptr p, uint32_t n);
    // Writes the TASM call sequence of the runtime routine _name.
    void asm_call_ext(const char *name);
    // A call of the built-in host routine at VM address fn (no x86 text).
    codeptr compile_call(codeptr p, vmaddr fn);
    // The encoders, one per row of the code-word table: c_<id> with the
    // parameters of its row's kind (encoder_type, qel.h). The row without a
    // source form (K_NOFORM) has its encoder declared only: nothing calls it.
#define X(id, word, nwords, form, r0, r1, r2, kind, name) encoder_type<kind> c_##id;
#include "core/codewords.def"
#undef X

private:
    void release_memory();
    // The arena zero, touching only what may differ from zero.
    void clear_arena();
    // Every flag of the decode cache 0, touching only those a run set.
    void clear_decoded_flags();
    [[noreturn]] void report_fault(const char *text);
    // Helpers of the assembler (assembler.cpp, lineparse.cpp, target.cpp).
    bool define_label(codeptr p, const char *name, const char *line);
    void warn_cut_label(const char *line, const char *name);
    void data_directive(codeptr *pp, data_directive_kind kind, int32_t a0);
    bool encode_row(codeptr *pp, const codeword_row &row, const int32_t *a, char largs[][200]);
    codeptr ascii_line(codeptr p, const char *rest);
    codeptr unicode_line(codeptr p, const char *rest);
    void defword_text(const char *name);
    codeptr defword_line(codeptr p, const char *rest, const char *line);
    void write_move(int d, int s);
    // Helpers of the tracer and the dumps.
    void dump_command(const char *args);
    void wait_for_line();
    void dump_word(uint32_t i, vmaddr a);
    bool read_console_line(char (&line)[console_line_size]);
    FILE *file_of(uint32_t handle);
    void close_files();
    void clear_run_state();
    void open_run_input();  // "qelin.txt" when it is used and exists, else the console
    [[noreturn]] void stop_unsupported(const char *what, const char *where);
    vmaddr chain_head();
    bool name_equals(vmaddr a, const char *name, size_t n);
};

// Host routines callable from VM code by address: r0..r7 in, result in r0.
typedef int32_t (*host_routine)(machine &m, const int32_t args[8]);
struct host_routine_entry {
    const char *name;
    host_routine fn;
};
// The routine at VM address a, or null when a names none.
host_routine host_routine_at(vmaddr a);
vmaddr host_routine_addr(const char *name);
