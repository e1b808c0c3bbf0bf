// asmdos: the ARM assembler of the toolkit.
//
// Source lines are written in an algebraic notation ("R1=R2+R3", "GOTO 1000",
// "PUSHR D 4010"); they are assembled in two passes with labels straight into
// memory, the assembled code can be called, and ARM words are turned back into
// the same notation so that a listing assembles again.
//
// Addresses, words and pointers are 32 bits wide and the location counter is a
// real machine address: the module runs on an ARM processor, driven by a host
// that sets the module variables below and calls the entry routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "labels.h"

namespace asmdos {

using instr = uint32_t;   // one ARM instruction word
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

constexpr int maxline = 300;     // a source line: 299 characters and a NUL
constexpr int namesize = 12;     // the name slots exename and exenamea
constexpr int maxnumbers = 8;    // numbers kept per source line
constexpr int maxoptext = 31;    // characters of an operation text
constexpr int scratchwords = 16; // the area that codeasm assembles into

// Names shared by the assembler and the disassembler.
extern const char *const cond[16];   // by condition code, bits 31-28
extern const char *const op[16];     // by data-processing operation, bits 24-21
extern const char *const shift[4];   // by shift type, bits 6-5

// Module state; the host sets code, ftrace, the name slots, globals and out.
extern instr *code;       // base of loadasm and entry point of callcode
extern int adr;           // location counter, a machine address
extern int nl;            // entries in the label table; never reset here
extern FILE *out1;        // log of the current run
extern FILE *ftrace;      // trace of substlabels and asmem
extern char exename[namesize];
extern char exenamea[namesize];  // loadasm reads "<exenamea>.asm.txt"
extern hoststate globals;
extern channel out;
extern int dasm;          // non-zero: listings; zero: annotated dumps
extern arm_label *tabadr; // labels the disassembler names addresses by

// Instruction words.
int match(instr x, instr pattern, instr mask);
int isd(char c);
instr field(instr x, instr mask);
int sfield(instr x, instr mask);
instr rotate(instr x, int r);

// One source line.
instr instrcode(const char *opcode, int nargs, const instr *args, const char *com, int adr);
int asmbl(const char *line, int adr);
int linesize(const char *line);   // bytes the line takes, as the first pass counts

// The assembly driver.
void initf();
int loadasm(FILE *fd);
int loadasm1(instr *adr1, const char *filename);
int asmem(instr *adr1, const char *asmcode);
instr codeasm(const char *line);
void substlabels(const char *line, char *line1);   // line1 holds maxline characters
const char *getline(const char *ptr, char *line);  // line holds maxline characters
int callcode(FILE *fd);

// The disassembler and the dumps.
void printasm(char *s, instr x, int adr, size_t size = maxline);
void printascii(FILE *fd, instr x);
void dumpcode(FILE *fdasm, const char *s, int a, int b);
void dumpstring(FILE *fdasm, const char *s, int a, int b);
void dumpdata(FILE *fdasm, const char *s, int a, int b);
void dumpdatasize(FILE *fdasm, const char *s, int a, int size);
void dumpvar(FILE *fdasm, const char *s, int size);

}  // namespace asmdos
