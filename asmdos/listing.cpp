// asmdos: the disassembler and the dumps. ARM words are written back in the
// notation that the assembler reads: as listings, whose lines assemble again
// into the same memory, or as annotated dumps for reading.
#include <cstdio>
#include <cstring>

#include "asmdos.h"
#include "shared.h"
#include "textbuf.h"

namespace asmdos {

namespace {

// The text of one word, cut at 999 characters.
using wordtext = textbuf<1000>;

// The names of the conditions, operations and shifts with their lengths.
struct namepieces {
    textpiece cond[16], op[16], shift[4];
    namepieces() {
        for (int i = 0; i < 16; ++i) cond[i] = {asmdos::cond[i], std::strlen(asmdos::cond[i])};
        for (int i = 0; i < 16; ++i) op[i] = {asmdos::op[i], std::strlen(asmdos::op[i])};
        for (int i = 0; i < 4; ++i) shift[i] = {asmdos::shift[i], std::strlen(asmdos::shift[i])};
    }
};

const namepieces names;  // made before main from the constant tables of names

// The fields of a word as the disassembler names them.
struct word {
    instr x;
    uint32_t at;         // the word's own address
    const assembler &a;  // its listing form and labels
    unsigned rn() const { return field(x, 0x000F0000); }
    unsigned rd() const { return field(x, 0x0000F000); }
    unsigned rs() const { return field(x, 0x00000F00); }
    unsigned rm() const { return field(x, 0x0000000F); }
    textpiece shiftname() const { return names.shift[field(x, 0x00000060)]; }
    unsigned amount() const { return field(x, 0x00000F80); }
    textpiece opname() const { return names.op[field(x, 0x01E00000)]; }
    instr immediate() const { return rotate(x & 0xFF, static_cast<int>(2 * field(x, 0x00000F00))); }
    unsigned list() const { return x & 0xFFFF; }
    char sign() const { return (x & (1u << 23)) ? '+' : '-'; }
    bool bit(int n) const { return (x >> n) & 1u; }
    textpiece assign() const { return bit(20) ? "?="_t : "="_t; }  // the flags bit S
};

// The name of register r (0 to 15), "R" and its digit as "R%X" writes it.
textpiece reg(unsigned r) {
    static const char registers[] = "R0R1R2R3R4R5R6R7R8R9RARBRCRDRERF";
    return {registers + 2 * (r & 0xF), 2};
}

// ---------------------------------------------------------------------------
// Labels the disassembler names addresses by.

int tablecount(const assembler &a) {
    if (!a.tabadr) return 0;
    return a.nl < 0 ? 0 : (a.nl > max_arm_labels ? max_arm_labels : a.nl);
}

// A label's name, which may fill its 32 characters without a NUL.
textpiece nameof(const arm_label &l) { return {l.name, strnlen(l.name, sizeof l.name)}; }

// ---------------------------------------------------------------------------
// The texts of the classes.

void bx(wordtext &t, const word &w) { t << "BX ["_t << reg(w.rm()) << ']'; }

void swi(wordtext &t, const word &w) { t << '#' << hex(w.x & 0x0FFFFFFF, 7); }

// "<before><label><after>" for each label at the target, else the target in
// hexadecimal between the same texts.
void branchto(wordtext &t, const word &w, textpiece before, textpiece after) {
    uint32_t target = static_cast<uint32_t>(sfield(w.x, 0x00FFFFFF)) * 4 + w.at + 8;
    bool named = false;
    const arm_label *tabadr = w.a.tabadr;
    for (int i = 0; i < tablecount(w.a); ++i) {
        if (tabadr[i].adr != target) continue;
        t << before << nameof(tabadr[i]) << after;
        named = true;
    }
    if (!named) t << before << hex(target) << after;
}

void branch(wordtext &t, const word &w) { branchto(t, w, "GOTO "_t, ""_t); }

void branchlink(wordtext &t, const word &w) { branchto(t, w, ""_t, " ()"_t); }

void push(wordtext &t, const word &w) { t << "PUSH "_t << reg(w.rn()) << ' ' << hex(w.list(), 4); }

void pop(wordtext &t, const word &w) { t << "POP "_t << reg(w.rn()) << ' ' << hex(w.list(), 4); }

// "Rd = " or "Rd ?= ", the beginning of every move and data operation.
wordtext &destination(wordtext &t, const word &w) {
    return t << reg(w.rd()) << ' ' << w.assign() << ' ';
}

// "Rm shift amount" and "Rm shift Rs", the shifted operands.
void shiftedbyamount(wordtext &t, const word &w) {
    t << reg(w.rm()) << ' ' << w.shiftname() << ' ' << hex(w.amount());
}

void shiftedbyregister(wordtext &t, const word &w) {
    t << reg(w.rm()) << ' ' << w.shiftname() << ' ' << reg(w.rs());
}

void movreg(wordtext &t, const word &w) { destination(t, w) << reg(w.rm()); }

void movshiftimm(wordtext &t, const word &w) { shiftedbyamount(destination(t, w), w); }

void movshiftreg(wordtext &t, const word &w) { shiftedbyregister(destination(t, w), w); }

void movimm(wordtext &t, const word &w) { destination(t, w) << hex(w.immediate()); }

// "Rd = Rn op ", the beginning of the data operations other than a move.
wordtext &operation(wordtext &t, const word &w) {
    return destination(t, w) << reg(w.rn()) << ' ' << w.opname() << ' ';
}

void dpreg(wordtext &t, const word &w) { operation(t, w) << reg(w.rm()); }

void dpshiftimm(wordtext &t, const word &w) { shiftedbyamount(operation(t, w), w); }

void dpshiftreg(wordtext &t, const word &w) { shiftedbyregister(operation(t, w), w); }

void dpimm(wordtext &t, const word &w) { operation(t, w) << hex(w.immediate()); }

// The address text of a load from or a store to PC + 8 plus or minus the
// offset: the target, or the last label standing there; annotated dumps keep
// the offset and show the target and every label after it.
void pcaddress(wordtext &address, const word &w, instr offset) {
    uint32_t target = (w.x & (1u << 23)) ? w.at + 8 + offset : w.at + 8 - offset;
    int dasm = w.a.dasm;
    const arm_label *tabadr = w.a.tabadr;
    if (dasm) address.clear();
    address << (dasm ? ""_t : "=="_t) << hex(target);
    for (int i = 0; i < tablecount(w.a); ++i) {
        if (tabadr[i].adr != target) continue;
        if (dasm) address.clear();
        address << (dasm ? ""_t : "=="_t) << nameof(tabadr[i]);
    }
}

void transfertext(wordtext &t, const word &w, const wordtext &memory, textpiece assign) {
    if (w.bit(20))
        t << reg(w.rd()) << ' ' << assign << ' ' << memory;
    else
        t << memory << ' ' << assign << ' ' << reg(w.rd());
}

void transferimm(wordtext &t, const word &w) {
    instr offset = w.x & 0xFFF;
    wordtext address;
    textpiece assign = "="_t;
    address << reg(w.rn());
    if (!w.bit(24)) {
        address << ',' << w.sign() << '=' << hex(offset);
        if (w.bit(21)) assign = "=U"_t;
    } else if (!w.bit(21)) {
        address << w.sign() << hex(offset);
        if (w.rn() == 15) pcaddress(address, w, offset);
    } else {
        address << w.sign() << '=' << hex(offset);
    }
    wordtext memory;
    memory << (w.bit(22) ? "$["_t : "["_t) << address << ']';
    transfertext(t, w, memory, assign);
}

void transferreg(wordtext &t, const word &w) {
    wordtext offset;
    shiftedbyamount(offset, w);
    wordtext address;
    textpiece assign = "="_t;
    address << reg(w.rn());
    if (!w.bit(24)) {
        address << ',' << w.sign() << '=' << offset;
        if (w.bit(21)) assign = "=U"_t;
    } else if (!w.bit(21)) {
        address << w.sign() << offset;
    } else {
        address << w.sign() << '=' << offset;
    }
    wordtext memory;
    memory << (w.bit(22) ? "$[ "_t : "["_t) << address << ']';
    transfertext(t, w, memory, assign);
}

// What follows the base register of a block transfer, by P, U and W.
const textpiece blockmemory[8] = {"-]"_t,  "-=]"_t,  "+]"_t,  "+=]"_t,
                                  "--]"_t, "--=]"_t, "++]"_t, "++=]"_t};

void block(wordtext &t, const word &w) {
    textpiece assign = w.bit(22) ? "?="_t : "="_t;
    wordtext memory;
    memory << '[' << reg(w.rn()) << blockmemory[w.bit(24) * 4 + w.bit(23) * 2 + w.bit(21)];
    if (w.bit(20))
        t << "RR#"_t << hex(w.list(), 4) << ' ' << assign << ' ' << memory;
    else
        t << memory << ' ' << assign << " RR#"_t << hex(w.list(), 4);
}

void swap(wordtext &t, const word &w) {
    t << reg(w.rd()) << " = ["_t << reg(w.rn()) << "] = "_t << reg(w.rm());
}

void swapbyte(wordtext &t, const word &w) {
    t << reg(w.rd()) << " = $["_t << reg(w.rn()) << "] = "_t << reg(w.rm());
}

void loadexclusive(wordtext &t, const word &w) {
    t << reg(w.rd()) << " X= ["_t << reg(w.rn()) << ']';
}

void storeexclusive(wordtext &t, const word &w) {
    t << '[' << reg(w.rn()) << "] X= "_t << reg(w.rd());
}

void signedbyte(wordtext &t, const word &w) {
    t << reg(w.rd()) << " = +$["_t << reg(w.rn()) << '+' << reg(w.rm()) << ']';
}

void halfword(wordtext &t, const word &w) {
    instr offset = field(w.x, 0x00000F00) * 16 + (w.x & 0xF);
    wordtext memory;
    if (!w.bit(24) && !w.bit(21))
        memory << "$$["_t << reg(w.rn()) << ',' << w.sign() << '=' << hex(offset) << ']';
    else if (w.bit(24) && w.bit(21))
        memory << "$$["_t << reg(w.rn()) << w.sign() << '=' << hex(offset) << ']';
    else if (w.bit(24))
        memory << "$$["_t << reg(w.rn()) << w.sign() << hex(offset) << ']';
    else
        memory << "[?]"_t;
    if (w.bit(20))
        t << reg(w.rd()) << " = "_t << memory;
    else
        t << memory << " = "_t << reg(w.rd());
}

void multiply(wordtext &t, const word &w) {
    t << reg(w.rn()) << " = "_t << reg(w.rs()) << " * "_t << reg(w.rm());
}

// The classes, first to last: a word belongs to the first row whose bits it
// has (condition bits aside). A row without text shows the word alone.
struct wordclass {
    instr mask;
    instr value;
    void (*text)(wordtext &, const word &);
};

const wordclass classes[] = {
    {0x0FFFFFF0, 0x012FFF10, bx},              // 1 BX
    {0x0F000000, 0x0F000000, swi},             // 2 software interrupt
    {0x0F000000, 0x0A000000, branch},          // 3 B
    {0x0F000000, 0x0B000000, branchlink},      // 4 BL
    {0x0F000010, 0x0E000000, nullptr},         // 5 coprocessor data operation
    {0x0F000090, 0x0E000010, nullptr},         // 6 coprocessor register transfer
    {0x0FF00000, 0x09200000, push},            // 7 STMDB with write-back
    {0x0FF00000, 0x08B00000, pop},             // 8 LDMIA with write-back
    {0x0FFF0FF0, 0x01A00000, movreg},          // 9 MOV Rd, Rm
    {0x0FFF0FF0, 0x01B00000, movreg},          // 10 MOVS Rd, Rm
    {0x0FFF0010, 0x01A00000, movshiftimm},     // 11 MOV Rd, Rm, shift #
    {0x0FFF0010, 0x01B00000, movshiftimm},     // 12 MOVS
    {0x0FFF0090, 0x01A00010, movshiftreg},     // 13 MOV Rd, Rm, shift Rs
    {0x0FFF0090, 0x01B00010, movshiftreg},     // 14 MOVS
    {0x0FFF0000, 0x03A00000, movimm},          // 15 MOV Rd, #
    {0x0FFF0000, 0x03B00000, movimm},          // 16 MOVS Rd, #
    {0x0E100FF0, 0x00000000, dpreg},           // 17 data processing, Rm
    {0x0E100FF0, 0x00100000, dpreg},           // 18 with S
    {0x0E100010, 0x00000000, dpshiftimm},      // 19 Rm, shift #
    {0x0E100010, 0x00100000, dpshiftimm},      // 20 with S
    {0x0E100090, 0x00000010, dpshiftreg},      // 21 Rm, shift Rs
    {0x0E100090, 0x00100010, dpshiftreg},      // 22 with S
    {0x0E100000, 0x02000000, dpimm},           // 23 immediate
    {0x0E100000, 0x02100000, dpimm},           // 24 with S
    {0x0E000000, 0x04000000, transferimm},     // 25 LDR, STR, LDRB, STRB, immediate offset
    {0x0E000010, 0x06000000, transferreg},     // 26 register offset
    {0x0E000000, 0x08000000, block},           // 27 LDM, STM
    {0x0FF00FF0, 0x01000090, swap},            // 28 SWP
    {0x0FF00FF0, 0x01400090, swapbyte},        // 29 SWPB
    {0x0FF00FFF, 0x01900F9F, loadexclusive},   // 30 LDREX
    {0x0FF00FFF, 0x01800F9F, storeexclusive},  // 31 STREX
    {0x0FF00FF0, 0x019000D0, signedbyte},      // 32 LDRSB Rd, [Rn, Rm]
    {0x0E4000F0, 0x004000D0, halfword},        // 33 halfword class, immediate offset
    {0x0FF0F0F0, 0x00000090, multiply},        // 34 MUL
    {0x00000000, 0x00000000, nullptr},         // 35 anything else
};

constexpr int classcount = static_cast<int>(sizeof classes / sizeof classes[0]);

// The rows that a word of each primary class (bits 27-25) can belong to, in
// their order: the rows whose mask and value allow those three bits. The last
// row, with no bits, is among them for every class.
struct primaryrows {
    uint8_t rows[8][classcount] = {};
    uint8_t count[8] = {};
    primaryrows() {
        constexpr instr primary = 0x0E000000;
        for (instr k = 0; k < 8; ++k)
            for (int r = 0; r < classcount; ++r)
                if (((k << 25) & classes[r].mask & primary) ==
                    (classes[r].value & classes[r].mask & primary))
                    rows[k][count[k]++] = static_cast<uint8_t>(r);
    }
};

const wordclass &classof(instr x) {
    static const primaryrows candidates;
    instr k = (x >> 25) & 7u;
    for (int i = 0; i < candidates.count[k]; ++i) {
        const wordclass &c = classes[candidates.rows[k][i]];
        if ((x & c.mask) == (c.value & c.mask)) return c;
    }
    return classes[classcount - 1];
}

// A listing line must assemble back into its word. A text with a form that
// gives another word is not written: the immediate forms of the notation
// hold a value below 0x100 with no rotation, so a word that rotates such a
// value (E3A001C0 is 0xC0 rotated right by 2, read as 30) would come back as
// another word, and so would a load from or a store to PC minus 0 (E51F0000),
// whose target the forms reach as PC plus 0.
bool listsback(wordtext &t, instr x, uint32_t at) {
    instr again;
    return !formword(t.text(), at, again) || again == x;
}

// The text of word x at `at` as printasm writes it, before it is cut to the
// caller's buffer.
void textof(const assembler &a, wordtext &t, instr x, uint32_t at) {
    for (int i = 0; i < tablecount(a); ++i) {
        if (a.tabadr[i].adr != x) continue;
        if (a.dasm) {
            t << nameof(a.tabadr[i]);
            return;
        }
        t << '#' << hex(x) << " == "_t << nameof(a.tabadr[i]) << ' ';
    }
    t << names.cond[x >> 28] << ' ';
    const wordclass &c = classof(x);
    if (c.text) c.text(t, word{x, at, a});
    if (!c.text || (a.dasm && !listsback(t, x, at))) {
        t.clear();
        t << hex(x);
    }
}

// The beginning of a text that a buffer of `size` characters holds with its
// NUL.
textpiece cut(const wordtext &t, size_t size) { return {t.s, t.n < size - 1 ? t.n : size - 1}; }

}  // namespace

void assembler::printasm(char *s, instr x, int at, size_t size) const {
    if (!s || size == 0) return;
    wordtext t;
    textof(*this, t, x, uadr(at));
    textpiece text = cut(t, size);
    std::memcpy(s, text.text, text.length);
    s[text.length] = '\0';
}

namespace {

// One line of a dump: a word's text of maxline characters at most and what
// stands around it.
using dumpline = textbuf<maxline + 64>;

void write(FILE *fd, const dumpline &line) { std::fwrite(line.s, 1, line.n, fd); }

// The four bytes of a word, first the lowest, as printable characters or ".".
struct asciitext {
    char s[5] = "";
    explicit asciitext(instr x) {
        for (int i = 0; i < 4; ++i) {
            unsigned byte = (x >> (8 * i)) & 0xFF;
            s[i] = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
        }
    }
};

}  // namespace

void printascii(FILE *fd, instr x) {
    if (!fd) return;
    dumpline line;
    line << "   \""_t << asciitext(x).s << '"';
    write(fd, line);
}

namespace {

// The number of words from a up to b, counted so that an area at the top of
// the address space ends.
uint32_t wordsbetween(int a, int b) { return uadr(b) > uadr(a) ? (uadr(b) - uadr(a) + 3) / 4 : 0; }

// The bytes of an area to dump, or null (status leftmemory) when it lies
// outside the memory.
const unsigned char *dumped(assembler &a, int from, uint64_t bytes) {
    const unsigned char *p = a.hostbytes(uadr(from), bytes);
    if (!p) a.status = outcome::leftmemory;
    return p;
}

// An area's name, which the host gives and may be of any length, or none.
void writename(FILE *fd, const char *s) {
    if (s) std::fputs(s, fd);
}

void datawords(FILE *fdasm, const char *s, int a, const unsigned char *p, uint32_t count) {
    writename(fdasm, s);
    dumpline line;
    line << ',' << hex(uadr(a)) << ": "_t;
    write(fdasm, line);
    for (uint32_t i = 0; i < count; ++i) {
        line.clear();
        line << hex(loadword(p + 4 * i), 8) << '\n';
        write(fdasm, line);
    }
    std::fputc('\n', fdasm);
}

}  // namespace

void assembler::dumpcode(FILE *fdasm, const char *s, int a, int b) {
    uint32_t count = wordsbetween(a, b);
    const unsigned char *p = dumped(*this, a, uint64_t{count} * 4);
    if (!fdasm || !p) return;
    streamtext out(fdasm);  // the lines go out a buffer at a time
    if (dasm && s && *s) out << s << ',';
    uint32_t at = uadr(a);
    for (uint32_t i = 0; i < count; ++i, at += 4) {
        instr x = loadword(p + 4 * i);
        wordtext t;
        textof(*this, t, x, at);
        textpiece text = cut(t, maxline);
        if (dasm)
            out << hex(at) << ": "_t << text << " \t % "_t << hex(x) << '\n';
        else
            out << hex(x, 8) << ' ' << hex(at, 8, ' ') << ' ' << text << "   \""_t
                << textpiece{asciitext(x).s, 4} << "\"\n"_t;
    }
    out << '\n';
    out.flush();
}

void assembler::dumpstring(FILE *fdasm, const char *s, int a, int b) {
    uint32_t count = uadr(b) > uadr(a) ? uadr(b) - uadr(a) : 0;
    const unsigned char *p = dumped(*this, a, count);
    if (!fdasm || !p) return;
    dumpline line;
    if (dasm) {
        writename(fdasm, s);
        line << ',' << hex(uadr(a)) << ": "_t;
    } else {
        line << hex(count > 0 ? p[0] : 0u, 8) << ' ' << hex(uadr(a), 8, ' ') << ' ';
    }
    line << '"';
    write(fdasm, line);
    for (uint32_t i = 0; i < count; ++i)
        if (p[i] >= 0x20 && p[i] <= 0x7E) std::fputc(p[i], fdasm);
    std::fputs("\"\n\n", fdasm);
}

void assembler::dumpdata(FILE *fdasm, const char *s, int a, int b) {
    uint32_t count = wordsbetween(a, b);
    const unsigned char *p = dumped(*this, a, uint64_t{count} * 4);
    if (fdasm && p) datawords(fdasm, s, a, p, count);
}

void assembler::dumpdatasize(FILE *fdasm, const char *s, int a, int size) {
    uint32_t count = size > 0 ? (static_cast<uint32_t>(size) + 3) / 4 : 0;
    const unsigned char *p = dumped(*this, a, uint64_t{count} * 4);
    if (fdasm && p) datawords(fdasm, s, a, p, count);
}

void assembler::dumpvar(FILE *fdasm, const char *s, int size) const {
    if (!fdasm) return;
    writename(fdasm, s);
    dumpline line;
    line << ": RS "_t << hex(roundword(uadr(size))) << '\n';
    write(fdasm, line);
}

}  // namespace asmdos
