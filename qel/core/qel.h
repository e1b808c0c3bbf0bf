// Types, sizes and the code-word table of the qel virtual machine, shared by
// the modules qel (VM core), dbg (interpreter loop, disassembler, tracer) and
// target (encoders, x86 text, host routines). The state of a run lives in the
// machine object (machine.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <type_traits>

// ---------------------------------------------------------------------------
// Value types. Every VM value is 32 bits wide. Addresses are VM addresses:
// 32-bit numbers in the VM's own address space (see vmmem.h), never host
// pointers, so that programs store them in 32-bit words and runs are
// reproducible.

typedef int32_t instr;      // one VM code word
typedef uint32_t vmaddr;    // a VM address
typedef vmaddr codeptr;     // a position in code memory (a VM address)
typedef unsigned char chr;  // unsigned 8-bit character

// The 32-bit cell of every register, system variable and dictionary field.
// All pointer views of the machine are VM addresses, so they share one
// unsigned view; the signed view is the arithmetic one.
union any {
    int32_t i;
    instr ins;
    uint32_t u;   // any address view: p, pint, cp, f, pw, pa, pchar, pchr
    uint32_t fd;  // a file handle of "fopen" (a small number, 0 = none)
};
static_assert(sizeof(any) == 4, "a VM cell is 32 bits");

// ---------------------------------------------------------------------------
// Sizes of the machine (module qel).

constexpr int nregs = 16;
constexpr int stack_size = 1000;  // return positions of VM calls
constexpr int nsva = 16;          // system variables
constexpr int cod_words = 8000;   // code memory, 32000 bytes
constexpr int dic_words = 1000;   // dictionary memory, 4000 bytes

// Register indices with fixed roles.
enum : int { R0 = 0, R1 = 1, R2 = 2, RA = 10, RB = 11, RC = 12 };

// ---------------------------------------------------------------------------
// The list of code words (codewords.def), expanded into an enum of
// instruction identifiers and a table of rows.

constexpr int ANY = -1;  // operand not checked by the form

enum enc_kind : uint8_t {
    K_NONE,      // encoder takes the position only
    K_IMM,       // immediate load: value a1, label name of a1
    K_RR,        // register move: destination a0, source a1
    K_DISP2,     // displaced load: byte offset a2
    K_DISP1,     // displaced store: byte offset a1
    K_BRANCH,    // jump or call to target a0, fixed up with setbradr
    K_INT,       // interrupt number a0
    K_CODE,      // opens a code block
    K_ENDCODE,   // closes a code block
    K_HOSTCALL,  // call of a built-in host routine
    K_NOFORM,    // named by the disassembler only; no source form, not run
};

// The encoder c_<id> of a row, by the row's kind: what it takes after the
// position p it appends at. machine.h declares one encoder per row.
using encoder_at = codeptr(codeptr p);  // K_NONE, K_CODE, K_ENDCODE, K_HOSTCALL
using encoder_of_immediate = codeptr(codeptr p, int32_t value, const char *label_name);
using encoder_of_move = codeptr(codeptr p, int d, int s);
// A displacement of a load or store, of a branch, or an interrupt number.
using encoder_with_operand = codeptr(codeptr p, int32_t operand);
template <enc_kind K>
using encoder_type =
    std::conditional_t<K == K_IMM, encoder_of_immediate,
                       std::conditional_t<K == K_RR, encoder_of_move,
                                          std::conditional_t<K == K_DISP1 || K == K_DISP2 ||
                                                                 K == K_BRANCH || K == K_INT,
                                                             encoder_with_operand, encoder_at>>>;

enum op_id : uint8_t {
#define X(id, word, nwords, form, r0, r1, r2, kind, name) OP_##id,
#include "core/codewords.def"
#undef X
    OP_COUNT,
    OP_UNKNOWN = OP_COUNT,  // not an instruction
};

struct codeword_row {
    op_id id;
    uint32_t word;
    uint8_t nwords;
    const char *form;
    int req[3];
    enc_kind kind;
    const char *name;
};

inline constexpr codeword_row codewords[OP_COUNT] = {
#define X(id, word, nwords, form, r0, r1, r2, kind, name)                                          \
    {OP_##id, word, nwords, form, {r0, r1, r2}, kind, name},
#include "core/codewords.def"
#undef X
};

// The code word of the register move rd = rs.
constexpr uint32_t move_word(uint32_t d, uint32_t s) {
    return codewords[OP_mov_r_r].word + 256 * d + s;
}

// The instruction a code word stands for: a row of the list, the register
// move family, or OP_UNKNOWN. One exact comparison per word.
op_id decode_word(uint32_t w);

// ---------------------------------------------------------------------------
// Dictionary entries. A `word` lies in VM memory at 32-bit fields:
constexpr vmaddr word_alink = 0, word_code = 4, word_param = 8, word_flags = 12, word_apname = 16,
                 word_name = 20;
typedef vmaddr pword;

// ---------------------------------------------------------------------------
// The label table.

constexpr int max_labels = 256;
constexpr int label_name_size = 32;  // names up to 31 characters
struct label_entry {
    char name[label_name_size];
    any value;
    int line;  // the source line that defined it
};
constexpr int last_label_size = 200;

// ---------------------------------------------------------------------------
// Reader and console.
constexpr int word_buf_size = 32;       // words up to 31 characters
constexpr int console_line_size = 100;  // a console line: 99 characters and a NUL

// ---------------------------------------------------------------------------
// Exit statuses of the toolchain.
constexpr int status_failure = 1;     // cannot open, overflows
constexpr int status_usage = 2;       // missing arguments
constexpr int status_fault = 3;       // a VM program left its address space
constexpr int status_step_limit = 4;  // a run reached the step limit of its host

// ---------------------------------------------------------------------------
// Helpers without machine state.

bool isblnk(int c);
bool iswordcarac(int c);
bool isdgt(int c);
// The source-language name of one code word, or "".
const char *instr_name(instr x);
