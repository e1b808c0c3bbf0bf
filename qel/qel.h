// Types and machine state of the qel virtual machine, shared by the modules
// qel (VM core), dbg (interpreter loop, disassembler, tracer) and target
// (encoders, x86 text, host routines).
#pragma once
#include <cstdint>
#include <cstdio>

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
// Machine state (module qel).

constexpr int nregs = 16;
constexpr int stack_size = 1000;   // return positions of VM calls
constexpr int nsva = 16;           // system variables
constexpr int cod_words = 8000;    // code memory, 32000 bytes
constexpr int dic_words = 1000;    // dictionary memory, 4000 bytes

extern any reg[nregs];             // r0 .. rF
extern codeptr stack[stack_size];  // return stack
extern int sp;                     // entries in use, 0 .. 1000
extern codeptr gcp;                // end of the program after the second pass
extern char mode;                  // run-mode letter

// Register indices with fixed roles.
enum : int { R0 = 0, R1 = 1, R2 = 2, RA = 10, RB = 11, RC = 12 };

// ---------------------------------------------------------------------------
// The list of code words (codewords.def), expanded into an enum of
// instruction identifiers and a table of rows.

constexpr int ANY = -1;   // operand not checked by the form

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

enum op_id : uint8_t {
#define X(id, word, nwords, form, r0, r1, r2, kind, name) OP_##id,
#include "codewords.def"
#undef X
    OP_COUNT,
    OP_UNKNOWN = OP_COUNT,   // not an instruction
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
#define X(id, word, nwords, form, r0, r1, r2, kind, name) \
    {OP_##id, word, nwords, form, {r0, r1, r2}, kind, name},
#include "codewords.def"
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
constexpr vmaddr word_alink = 0, word_code = 4, word_param = 8,
                 word_flags = 12, word_apname = 16, word_name = 20;
typedef vmaddr pword;

// ---------------------------------------------------------------------------
// Assembler state.

constexpr int max_labels = 256;
constexpr int label_name_size = 32;   // names up to 31 characters
struct label_entry {
    char name[label_name_size];
    any value;
};
extern label_entry label[max_labels];
extern int nlab;

constexpr int last_label_size = 200;
extern char last_label[last_label_size];
extern int gnw;            // dictionary headers written to the TASM text

// The four x86 text streams; null when closed.
extern FILE *f_tasm, *f_asmi, *f_asml, *f_x86;

// Code blocks.
extern codeptr lengthadr;
extern int ncode;
extern bool code_block_open;

// ---------------------------------------------------------------------------
// Reader state (module qel).
constexpr int word_buf_size = 32;      // words up to 31 characters
extern FILE *qelin;
extern chr cr;
extern chr wr[word_buf_size];
extern char awr[word_buf_size];
extern vmaddr freedic;

// ---------------------------------------------------------------------------
// Exit statuses of the toolchain.
constexpr int status_failure = 1;    // cannot open, overflows
constexpr int status_usage = 2;      // missing arguments
constexpr int status_fault = 3;      // a VM program left its address space

[[noreturn]] void fatal(const char *message);   // prints the line, status 1
[[noreturn]] void finish(int status);           // flushes and ends the program

// ---------------------------------------------------------------------------
// Entry points of the modules.

// qel: start-up and reader
void init();
int readcarac();
int getchr1();
extern int (*pgetchr)();
bool isblnk(int c);
bool iswordcarac(int c);
void readword();
pword findword(const char *name);
pword createword(const char *name);
pword getwordstr(const char *name);
pword getword();
int32_t f_scanhex();
void f_printhex(int32_t x);

// qel: assembler
codeptr compile_file(codeptr p, const char *source, const char *tasm,
                     const char *asmi, const char *asml, const char *x86);
codeptr compile_string(codeptr p, const char *line);
codeptr compile_op(codeptr p, const char *form, int nargs,
                   const int32_t *iargs, char largs[][200], const char *line);
any value_of_label(const char *name);
void setbradr(codeptr from, codeptr to);
bool isdgt(int c);
void report_invalid(const char *line);   // "Invalid instruction <line>"; assembly goes on

// dbg
void interp();
void debug();
void interp_debug(char m);
extern int run_status;           // status of a run that leaves the loop
bool tracer_step(codeptr ip);     // false: quit
const char *instr_name(instr x);

// target: host routines and dumps
int32_t f_printdec(int32_t x);
int32_t f_sscandec(vmaddr s);
uint32_t f_fopen(int32_t m, vmaddr name);
int32_t f_fclose(uint32_t handle);
int32_t f_fgetc(uint32_t handle);
int32_t f_fputc(uint32_t handle, int32_t c);
void dmpcode();
void dmpcodeadrlen(int32_t adr, int32_t len);
void initqel();

// target: code emission shared by the encoders and the data directives
codeptr emit_word(codeptr p, uint32_t w);
// The n bytes at p for a directive to fill; bytes past code memory end the
// assembly with "Code overflow".
unsigned char *code_bytes(codeptr p, uint32_t n);
