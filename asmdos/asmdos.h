// asmdos: the ARM assembler of the toolkit.
//
// Source lines are written in an algebraic notation ("R1=R2+R3", "GOTO 1000",
// "PUSHR D 4010"); they are assembled in two passes with labels straight into
// memory, the assembled code can be called, and ARM words are turned back into
// the same notation so that a listing assembles again.
//
// Addresses and words are 32 bits wide and the location counter is a machine
// address. The state of a run is one object, `assembler`: a host sets its
// fields (the memory to assemble into, the streams, the name slots) and calls
// its entry routines, which report how they ended in `status` and never end
// the process. Assembling and listing work on any host, because the memory is
// reached through a window that maps machine addresses to the host's bytes;
// calling the assembled code (`loadasm`, `callcode`) needs an ARM processor,
// where the window is the identity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "labels.h"

namespace asmdos {

using instr = uint32_t;  // one ARM instruction word
using chr = unsigned char;

struct header;

// A 32-bit cell of the host interpreter, seen through its views.
union any {
    int i;
    int *pi;
    header *ph;
    int (*fi)();
    instr *(*f)();
    instr *pcode;
    char *pchar;
    chr *pcarac;
    FILE *fd;
    instr instruc;
};

// A dictionary header of the host interpreter; the name runs on past its
// two declared characters.
struct header {
    header *link;
    any value;
    any param;
    int wmode;
    header *ph;
    any imvalue;
    int length;
    char name[2];
};

// The host's output channel.
struct channel {
    int (*f)();
    any p;
};

// The host interpreter's state; the module reads lastword and freespace.
struct hoststate {
    int mode;
    char curchar;
    char curword[200];
    char *inptr;
    char *outptr;
    int inlevel;
    int level;
    header *lastword;
    any freespace;
    int *ptrstack;
    int *ptrpstack;
    int iflevel;
    int wlevel;
    int *dic;
    instr *codes;
    instr **ptrcodes;
    char *wr;
    char *awr;
    channel *instack;
    any *startcodes;
    header *phcalled;
};

constexpr int maxline = 300;      // a source line: 299 characters and a NUL
constexpr int namesize = 12;      // the name slots exename and exenamea
constexpr int maxnumbers = 8;     // numbers kept per source line
constexpr int maxoptext = 31;     // characters of an operation text
constexpr int scratchwords = 16;  // the area that codeasm assembles into

// Names shared by the assembler and the disassembler.
extern const char *const cond[16];  // by condition code, bits 31-28
extern const char *const op[16];    // by data-processing operation, bits 24-21
extern const char *const shift[4];  // by shift type, bits 6-5

// Instruction words.
int match(instr x, instr pattern, instr mask);
int isd(char c);
instr field(instr x, instr mask);
int sfield(instr x, instr mask);
instr rotate(instr x, int r);

// The word of a pattern, without condition bits.
instr instrcode(const char *opcode, int nargs, const instr *args, const char *com, int adr);
int linesize(const char *line);                    // bytes the line takes, as the first pass counts
const char *getline(const char *ptr, char *line);  // line holds maxline characters
void printascii(FILE *fd, instr x);

// The memory a run assembles into and lists from: `size` bytes at the host's
// `bytes`, seen by the assembled code at the machine address `origin`.
struct region {
    unsigned char *bytes = nullptr;
    uint32_t origin = 0;
    uint32_t size = 0;
};

// How the last entry routine ended.
enum class outcome {
    done,
    cannotopen,  // the source could not be opened
    leftmemory,  // a line, a reservation or a dumped area lay outside the memory
    nolog,       // the log "outasm.txt" could not be created or written
};

struct assembler {
    // Set by the host before it calls an entry routine.
    instr *code = nullptr;   // base of loadasm and entry point of callcode
    FILE *ftrace = nullptr;  // trace of substlabels and asmem
    char exename[namesize] = "ProgramName";
    char exenamea[namesize] = "ProgramName";  // loadasm reads "<exenamea>.asm.txt"
    hoststate globals = {};
    channel out = {};
    int dasm = 1;                 // non-zero: listings; zero: annotated dumps
    arm_label *tabadr = nullptr;  // labels the disassembler names addresses by
    FILE *diag = nullptr;         // "FILE:LINE: warning: ..." lines; none when null
    region memory;                // where lines are stored; see usememory

    // Kept by the module.
    int adr = 0;  // location counter, a machine address
    int nl = 0;   // entries in the label table; never reset here
    arm_label labels[max_arm_labels] = {};
    FILE *out1 = nullptr;  // log of the current run
    outcome status = outcome::done;
    uint64_t measured = 0;  // bytes counted by measure

    // The memory at `bytes`, seen at `origin`; without an origin, at the
    // address the host gives `bytes` (cut to 32 bits), which on an ARM host is
    // where the code runs.
    void usememory(void *bytes, uint32_t size);
    void usememory(void *bytes, uint32_t size, uint32_t origin);
    uint32_t machineaddress(const void *p) const;
    unsigned char *hostbytes(uint32_t at, uint64_t count) const;  // null outside the memory

    // One source line; stores nothing when it would leave the memory.
    int asmbl(const char *line, int at);

    // The assembly driver.
    void initf();
    int loadasm(FILE *fd);
    int loadasm1(instr *adr1, const char *filename);
    int asmem(instr *adr1, const char *asmcode);
    instr codeasm(const char *line);
    void substlabels(const char *line, char *line1);  // line1 holds maxline characters
    int callcode(FILE *fd);
    // The bytes that both passes over `filename` at `base` would take, without
    // storing, logging or tracing; -1 when it cannot be opened. The labels of
    // the measured source are entered into this object's table.
    long long measure(const char *filename, uint32_t base);

    // The disassembler and the dumps.
    void printasm(char *s, instr x, int at, size_t size = maxline) const;
    void dumpcode(FILE *fdasm, const char *s, int a, int b);
    void dumpstring(FILE *fdasm, const char *s, int a, int b);
    void dumpdata(FILE *fdasm, const char *s, int a, int b);
    void dumpdatasize(FILE *fdasm, const char *s, int a, int size);
    void dumpvar(FILE *fdasm, const char *s, int size) const;

    instr scratch[scratchwords] = {};  // the area of codeasm
};

}  // namespace asmdos
