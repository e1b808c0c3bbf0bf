// asmdos: the assembly driver. Two passes over a source text (a file or a text
// in memory): the first measures every line and enters the labels, the second
// replaces label names by their addresses and assembles each line.
#include <cstdarg>
#include <cstring>

#include "asmdos.h"
#include "driver.h"
#include "shared.h"

namespace asmdos {

// ---------------------------------------------------------------------------
// The memory window.

void assembler::usememory(void *bytes, uint32_t size) {
    usememory(bytes, size, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes)));
}

// The buffer stays the host's and must outlive its use here, since the window keeps just the
// pointer. A null buffer gets size 0, whatever size was passed.
void assembler::usememory(void *bytes, uint32_t size, uint32_t origin) {
    memory.bytes = static_cast<unsigned char *>(bytes);
    memory.size = bytes ? size : 0;
    memory.origin = origin;
}

uint32_t assembler::machineaddress(const void *p) const {
    const unsigned char *b = static_cast<const unsigned char *>(p);
    // The end itself counts as inside, so a pointer just past the last byte maps to origin + size.
    // A pointer elsewhere keeps its own low 32 bits.
    if (memory.bytes && b >= memory.bytes && b <= memory.bytes + memory.size)
        return memory.origin + static_cast<uint32_t>(b - memory.bytes);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

unsigned char *assembler::hostbytes(uint32_t at, uint64_t count) const {
    // The subtraction wraps in 32 bits, so an address below the origin becomes a large offset:
    // with origin 1000 and size 100 (hex), FFC gives FFFFFFFC, which the size check refuses.
    uint64_t offset = static_cast<uint32_t>(at - memory.origin);
    // The count is compared with the room left, not added to the offset, so a huge reservation
    // cannot overflow the test. With origin 1000 and size 100 (hex), 4 bytes at 10FC fit and 5 do
    // not.
    if (!memory.bytes || offset > memory.size || count > memory.size - offset) return nullptr;
    return memory.bytes + offset;
}

// ---------------------------------------------------------------------------
// Log, trace and messages. A missing stream writes nothing.

namespace {

// The beginning of the trace's steps, made again only when the host's state
// changes: it stays the same for all the steps of a run. Zero at first, and a
// header made is never empty.
struct headertext {
    uint32_t values[4];
    size_t length;
    // The fixed texts take 35 characters and the four numbers at most 8 hex digits each, 67 in
    // all.
    char text[80];
};

}  // namespace

textpiece traceheader(const assembler &a) {
    // One copy per thread serves every assembler object; it is keyed by the values shown, not by
    // the object. The piece returned points into it, so it must be used before a later call on the
    // thread rebuilds the text.
    static thread_local headertext header;
    const uint32_t values[4] = {hexof(a.globals.lastword),
                                static_cast<uint32_t>(a.globals.freespace.i),
                                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.out.f)),
                                static_cast<uint32_t>(a.out.p.i)};
    uint32_t changed = (values[0] ^ header.values[0]) | (values[1] ^ header.values[1]) |
                       (values[2] ^ header.values[2]) | (values[3] ^ header.values[3]);
    // The length test covers the first call with a host state of four zeros, which equals the
    // initial values although no text has been made yet.
    if (changed != 0 || header.length == 0) {
        textbuf<sizeof header.text> text;
        text << "lastword=" << hex(values[0]) << " freespace=" << hex(values[1])
             << " out.f=" << hex(values[2]) << " out.p=" << hex(values[3]) << ' ';
        std::memcpy(header.values, values, sizeof values);
        std::memcpy(header.text, text.s, text.n);
        header.length = text.n;
    }
    return {header.text, header.length};
}

void logheader(assembler &a) {
    // The lengths are bounded because a host may fill all 12 characters of a slot and leave no
    // NUL.
    logline(a, "Nom executable: <", textpiece{a.exename, strnlen(a.exename, namesize)}, ">\n");
    logline(a, "exenamea=<", textpiece{a.exenamea, strnlen(a.exenamea, namesize)}, ">\n");
}

void logfirstword(assembler &a, const instr *at) {
    uint32_t address = a.machineaddress(at);
    // An address outside the window is not read; the log then shows its word as 00000000.
    const unsigned char *p = at ? a.hostbytes(address, 4) : nullptr;
    logline(a, hex(address), ": ", hex(p ? loadword(p) : 0u, 8), '\n');
}

void sourceline::advance(const char *piece) {
    size_t n = std::strlen(piece);
    // getline ends a piece at a CR and hands out the LF of a CR LF pair as a piece of its own,
    // which must not count again: "A\r" moves the number from 1 to 2 and the following "\n" leaves
    // it there. This has to be worked out before aftercr is overwritten. A piece of an overlong
    // line has no line end and does not count either.
    bool lfofcrlf = aftercr && n == 1 && piece[0] == '\n';
    aftercr = n > 0 && piece[n - 1] == '\r';
    if (n > 0 && (piece[n - 1] == '\n' || aftercr) && !lfofcrlf) ++number;
}

namespace {

__attribute__((format(printf, 3, 4))) void message(assembler &a, const sourceline &where,
                                                   const char *format, ...) {
    if (!a.diag) return;
    std::fprintf(a.diag, "%s:%d: ", where.name, where.number);
    va_list args;
    va_start(args, format);
    std::vfprintf(a.diag, format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// The label table.

constexpr int maxname = static_cast<int>(sizeof arm_label{}.name) - 1;

int labelcount(const assembler &a) {
    // nl is a public field that the host can change, so it is clamped before it is used as an
    // index or a length.
    return a.nl < 0 ? 0 : (a.nl > max_arm_labels ? max_arm_labels : a.nl);
}

size_t namelength(const arm_label &l) { return strnlen(l.name, sizeof l.name); }

// A name is entered when it is not empty, fits the table's 31 characters and
// the table has room; otherwise it stays undefined.
void enterlabel(assembler &a, const char *name, size_t length, uint32_t at) {
    if (length == 0 || length > static_cast<size_t>(maxname)) return;
    if (labelcount(a) >= max_arm_labels) return;
    // Entries are appended without looking for the same name, so assembling a source again with
    // one object adds its labels a second time.
    arm_label &l = a.labels[labelcount(a)];
    std::memcpy(l.name, name, length);
    l.name[length] = '\0';
    l.adr = at;
    a.nl = labelcount(a) + 1;
}

void enterlabels(assembler &a, const char *line, uint32_t at) {
    // The names before the first colon, separated by commas, share one address: "A,B:" at 8000
    // enters both A and B as 8000. Blanks are kept as part of a name.
    const char *colon = std::strchr(line, ':');
    if (!colon) return;
    const char *name = line;
    for (;;) {
        const char *end = name;
        while (end < colon && *end != ',') ++end;
        enterlabel(a, name, static_cast<size_t>(end - name), at);
        if (end == colon) break;
        name = end + 1;
    }
}

}  // namespace

void indexlabels(const assembler &a, labelindex &names) { names.build(a.labels, labelcount(a)); }

void loglabels(assembler &a) {
    for (int i = 0; i < labelcount(a); ++i)
        logline(a, textpiece{a.labels[i].name, namelength(a.labels[i])}, '=', hex(a.labels[i].adr),
                '\n');
}

namespace {

// ---------------------------------------------------------------------------
// The passes over a file. Lines longer than 299 characters are read in pieces
// of 299, each a line.

bool filepass(assembler &a, FILE *source, const char *name, passkind kind) {
    char line[maxline];
    sourceline where{name};
    labelindex names;
    // The second pass enters no labels, so one index built at its start serves all its lines.
    if (kind != passkind::first) indexlabels(a, names);
    while (std::fgets(line, sizeof line, source)) {
        // The position is copied before it advances, so that a message names the line just read.
        // Advancing must come before secondpassline, which strips the line end that the count
        // depends on.
        sourceline here = where;
        where.advance(line);
        if (kind == passkind::first)
            firstpassline(a, line);
        else if (!secondpassline(a, names, line, here, kind))
            return false;
    }
    return true;
}

}  // namespace

bool assemblefile(assembler &a, const char *filename, uint32_t base, passkind kind) {
    FILE *source = std::fopen(filename, "r");
    if (!source) {
        logline(a, "Erreur ouverture <", filename, ">\n");
        a.status = outcome::cannotopen;
        return false;
    }
    logline(a, "Fichier ouvert\n");
    a.adr = iadr(base);
    filepass(a, source, filename, passkind::first);
    std::fclose(source);
    loglabels(a);
    source = std::fopen(filename, "r");
    if (!source) {
        logline(a, "Erreur 2eme ouverture <", filename, ">\n");
        a.status = outcome::cannotopen;
        return false;
    }
    logline(a, "Fichier ouvert\n");
    // Both passes must start at the same base, or the addresses entered for the labels would not
    // be those where the lines are stored.
    a.adr = iadr(base);
    bool whole = filepass(a, source, filename, kind);
    std::fclose(source);
    return whole;
}

// ---------------------------------------------------------------------------
// One line of each pass.

void firstpassline(assembler &a, const char *line) {
    if (skippedline(line)) return;
    // Labels are entered before the counter moves, so they name the start of their own line.
    enterlabels(a, line, uadr(a.adr));
    if (isstringline(line)) {
        int k = findstring(line).length;
        logline(a, "<k=", dec(k), '>');
        // The text and its NUL are rounded up to whole words: 3 characters take 4 bytes, 4
        // characters take 8.
        a.adr = iadr(uadr(a.adr) + stringbytes(k));
    } else {
        a.adr = iadr(uadr(a.adr) + static_cast<uint32_t>(wordlineextent(line)));
    }
}

// A line that would leave the memory stops the pass with an error; a line
// that fits no form is stored as the marker word with a warning.
bool secondpassline(assembler &a, const labelindex &names, char *line, const sourceline &where,
                    passkind kind) {
    removeterminator(line);
    if (skippedline(line)) return true;
    char line1[maxline];
    substitutelabels(a, names, line, line1);
    if (kind == passkind::traced) tracestep(a, "adr=", hex(uadr(a.adr)), " line1=<", line1, ">\n");
    if (kind == passkind::measure) {
        // The extent comes from the line with its labels replaced, through the same routines that
        // assembleline uses. The total has 64 bits and keeps counting where the 32-bit location
        // counter wraps.
        uint64_t bytes = lineextent(line1, uadr(a.adr));
        a.measured += bytes;
        a.adr = iadr(static_cast<uint32_t>(uadr(a.adr) + bytes));
        return true;
    }
    lineresult r = assembleline(a, line1, uadr(a.adr));
    if (!r.fits) {
        message(a, where, "error: %llX bytes at %X leave the memory from %X to %X: %s\n",
                static_cast<unsigned long long>(r.bytes), uadr(a.adr), a.memory.origin,
                static_cast<unsigned>(a.memory.origin + a.memory.size), line);
        a.status = outcome::leftmemory;
        return false;
    }
    // The marker is read back from where it was just stored, so the message must come before the
    // counter moves. For a line without a condition prefix it is EBADC0DE.
    if (r.marked)
        message(a, where, "warning: no instruction form, marker word %08X stored: %s\n",
                loadword(a.hostbytes(uadr(a.adr), 4)), line);
    a.adr = iadr(r.next);
    return true;
}

void removeterminator(char *line) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
}

void assembler::initf() {}

int assembler::loadasm1(instr *adr1, const char *filename) {
    status = outcome::done;
    out1 = std::fopen("outasm.txt", "w");
    bool logged = out1 != nullptr;
    logline(*this, "Debut\n");
    logheader(*this);
    // A null argument skips the assembly and is reported below as cannotopen.
    bool assembled =
        adr1 && filename && assemblefile(*this, filename, machineaddress(adr1), passkind::second);
    if (!adr1 || !filename) status = outcome::cannotopen;
    if (assembled) {
        logfirstword(*this, code ? code : adr1);
        // These are log texts only: nothing is called here, and the result shown is the constant
        // 0.
        logline(*this, "appel code...\n");
        logline(*this, "resultat=", hex(0), '\n');
    }
    // Closing writes out the buffered text, so a full disk may show up only here.
    if (out1 && std::fclose(out1) != 0) logged = false;
    out1 = nullptr;
    // A log failure is reported only for a run that assembled, so it does not hide an earlier
    // error; the end address is still returned.
    if (assembled && !logged) status = outcome::nolog;
    return assembled ? adr : 0;
}

long long assembler::measure(const char *filename, uint32_t base) {
    status = outcome::done;
    FILE *savedlog = out1, *savedtrace = ftrace, *saveddiag = diag;
    // With the streams null, the log, trace and message routines used by the passes write nothing.
    // The host's streams must be put back on success and failure alike.
    out1 = ftrace = diag = nullptr;
    measured = 0;
    bool whole = filename && assemblefile(*this, filename, base, passkind::measure);
    out1 = savedlog;
    ftrace = savedtrace;
    diag = saveddiag;
    return whole ? static_cast<long long>(measured) : -1;
}

// The line runs to its line end, the end of the text or the 299th character,
// each found within those 299 characters.
const char *getline(const char *ptr, char *line) {
    size_t n = strnlen(ptr, maxline - 1);
    if (const void *lf = std::memchr(ptr, '\n', n))
        n = static_cast<size_t>(static_cast<const char *>(lf) - ptr);
    // The search covers only what precedes the LF found above, so the earlier of the two line ends
    // wins.
    if (const void *cr = std::memchr(ptr, '\r', n))
        n = static_cast<size_t>(static_cast<const char *>(cr) - ptr);
    std::memcpy(line, ptr, n);
    ptr += n;
    // The line end is kept if there is room. After 299 characters it is left for the next call,
    // which returns it as a short piece.
    if (n < maxline - 1 && (*ptr == '\n' || *ptr == '\r')) line[n++] = *ptr++;
    line[n] = '\0';
    return ptr;
}

void assembler::substlabels(const char *line, char *line1) {
    labelindex names;
    indexlabels(*this, names);
    substitutelabels(*this, names, line, line1);
}

void substitutelabels(assembler &a, const labelindex &names, const char *line, char *line1) {
    tracestep(a, "substlabels <", line, "> nl=", dec(a.nl), '\n');
    size_t n = 0;
    auto append = [&](const char *text, size_t length) {
        // Text beyond 299 characters is dropped, which keeps line1 within maxline after names grow
        // into longer numbers.
        size_t room = maxline - 1 - n;
        if (length > room) length = room;
        std::memcpy(line1 + n, text, length);
        n += length;
    };
    const char *p = line;
    for (;;) {
        const char *run = p;  // the characters where no name begins
        p += names.run(p);
        append(run, static_cast<size_t>(p - run));
        if (*p == '\0') break;
        int found = names.find(p);
        if (found < 0) {
            append(p++, 1);
            continue;
        }
        p += namelength(a.labels[found]);
        // A "+" and hex digits right after a name are added to its address: with LOOP at 8010,
        // "GOTO LOOP+8" becomes "GOTO 8018".
        instr offset = 0;
        if (*p == '+') {
            for (++p; isd(*p); ++p)
                offset = offset * 16 + static_cast<instr>(*p <= '9' ? *p - '0' : *p - 'A' + 10);
        }
        // Eight characters hold any 32-bit number; there is no NUL, so the length goes along to
        // append.
        char number[8];
        int length = hexdigits(number, a.labels[found].adr + offset);
        append(number, static_cast<size_t>(length));
    }
    line1[n] = '\0';
}

}  // namespace asmdos
