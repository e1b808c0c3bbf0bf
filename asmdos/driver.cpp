// asmdos: the assembly driver. Two passes over a source text (a file or a text
// in memory): the first measures every line and enters the labels, the second
// replaces label names by their addresses and assembles each line.
#include <cstdarg>
#include <cstring>

#include "asmdos.h"
#include "shared.h"

namespace asmdos {

instr *code = nullptr;
int adr = 0;
int nl = 0;
FILE *out1 = nullptr;
FILE *ftrace = nullptr;
char exename[namesize] = "ProgramName";
char exenamea[namesize] = "ProgramName";
hoststate globals;
}  // namespace asmdos
arm_label labels[max_arm_labels];
namespace asmdos {
channel out;

namespace {

constexpr int maxname = static_cast<int>(sizeof labels[0].name) - 1;

// ---------------------------------------------------------------------------
// Log and trace. A missing stream writes nothing.

void vwrite(FILE *fd, const char *format, va_list args) {
    if (fd) std::vfprintf(fd, format, args);
}

__attribute__((format(printf, 1, 2))) void logline(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vwrite(out1, format, args);
    va_end(args);
}

__attribute__((format(printf, 1, 2))) void tracestep(const char *format, ...) {
    if (!ftrace) return;
    std::fprintf(ftrace, "lastword=%X freespace=%X out.f=%X out.p=%X ",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(globals.lastword)),
                 static_cast<unsigned>(globals.freespace.i),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(out.f)),
                 static_cast<unsigned>(out.p.i));
    va_list args;
    va_start(args, format);
    vwrite(ftrace, format, args);
    va_end(args);
    std::fflush(ftrace);
}

void logheader() {
    logline("Nom executable: <%.*s>\n", static_cast<int>(strnlen(exename, namesize)), exename);
    logline("exenamea=<%.*s>\n", static_cast<int>(strnlen(exenamea, namesize)), exenamea);
}

unsigned hexof(const void *p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// ---------------------------------------------------------------------------
// The label table.

int labelcount() { return nl < 0 ? 0 : (nl > max_arm_labels ? max_arm_labels : nl); }

size_t namelength(const arm_label &l) { return strnlen(l.name, sizeof l.name); }

// A name is entered when it is not empty, fits the table's 31 characters and
// the table has room; otherwise it stays undefined.
void enterlabel(const char *name, size_t length, uint32_t at) {
    if (length == 0 || length > static_cast<size_t>(maxname)) return;
    if (labelcount() >= max_arm_labels) return;
    arm_label &l = labels[labelcount()];
    std::memcpy(l.name, name, length);
    l.name[length] = '\0';
    l.adr = at;
    nl = labelcount() + 1;
}

void enterlabels(const char *line, uint32_t at) {
    const char *colon = std::strchr(line, ':');
    if (!colon) return;
    const char *name = line;
    for (;;) {
        const char *end = name;
        while (end < colon && *end != ',') ++end;
        enterlabel(name, static_cast<size_t>(end - name), at);
        if (end == colon) break;
        name = end + 1;
    }
}

void loglabels() {
    for (int i = 0; i < labelcount(); ++i)
        logline("%.*s=%X\n", static_cast<int>(namelength(labels[i])), labels[i].name, labels[i].adr);
}

// The first entry whose name begins the text at `p`, or -1.
int labelat(const char *p) {
    for (int i = 0; i < labelcount(); ++i) {
        size_t length = namelength(labels[i]);
        if (length > 0 && std::strncmp(p, labels[i].name, length) == 0) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The passes, one line at a time.

void firstpassline(const char *line) {
    if (skippedline(line)) return;
    enterlabels(line, uadr(adr));
    if (isstringline(line)) {
        int k = findstring(line).length;
        logline("<k=%d>", k);
        adr = iadr(uadr(adr) + stringbytes(k));
    } else {
        adr = iadr(uadr(adr) + static_cast<uint32_t>(linesize(line)));
    }
}

void removeterminator(char *line) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
}

void secondpassline(char *line) {
    removeterminator(line);
    if (skippedline(line)) return;
    char line1[maxline];
    substlabels(line, line1);
    adr = asmbl(line1, adr);
}

// Lines longer than 299 characters are read in pieces of 299, each a line.
void filepass(FILE *source, void (*step)(char *)) {
    char line[maxline];
    while (std::fgets(line, sizeof line, source)) step(line);
}

void firstpassstep(char *line) { firstpassline(line); }

// Both passes over a file at `base`; false when it cannot be opened.
bool assemblefile(const char *filename, uint32_t base) {
    FILE *source = std::fopen(filename, "r");
    if (!source) {
        logline("Erreur ouverture <%s>\n", filename);
        return false;
    }
    logline("Fichier ouvert\n");
    adr = iadr(base);
    filepass(source, firstpassstep);
    std::fclose(source);
    loglabels();
    source = std::fopen(filename, "r");
    if (!source) {
        logline("Erreur 2eme ouverture <%s>\n", filename);
        return false;
    }
    logline("Fichier ouvert\n");
    adr = iadr(base);
    filepass(source, secondpassline);
    std::fclose(source);
    return true;
}

void logfirstword(const instr *at) {
    logline("%X: %08X\n", hexof(at), at ? *at : 0u);
}

}  // namespace

void initf() {}

// Returns EOF when the source cannot be opened, so that a failure is never
// taken for the 0 that closing the log returns after a run.
int loadasm(FILE *fd) {
    initf();
    out1 = fd;
    logline("Debut\n");
    logheader();
    char filename[namesize + 16];
    std::snprintf(filename, sizeof filename, "%.*s.asm.txt", static_cast<int>(strnlen(exenamea, namesize)),
                  exenamea);
    if (!code || !assemblefile(filename, hexof(code))) return EOF;
    logfirstword(code);
    logline("appel code...\n");
    int r = callcode(fd);
    logline("resultat=%X\n", static_cast<unsigned>(r));
    out1 = nullptr;
    return fd ? std::fclose(fd) : 0;
}

int loadasm1(instr *adr1, const char *filename) {
    out1 = std::fopen("outasm.txt", "w");
    logline("Debut\n");
    logheader();
    bool assembled = adr1 && filename && assemblefile(filename, hexof(adr1));
    if (assembled) {
        logfirstword(code ? code : adr1);
        logline("appel code...\n");
        logline("resultat=%X\n", 0u);
    }
    if (out1) std::fclose(out1);
    out1 = nullptr;
    return assembled ? adr : 0;
}

const char *getline(const char *ptr, char *line) {
    int n = 0;
    while (n < maxline - 1 && !endofline(*ptr)) line[n++] = *ptr++;
    if (n < maxline - 1 && (*ptr == '\n' || *ptr == '\r')) line[n++] = *ptr++;
    line[n] = '\0';
    return ptr;
}

void substlabels(const char *line, char *line1) {
    tracestep("substlabels <%s> nl=%d\n", line, nl);
    size_t n = 0;
    auto append = [&](const char *text, size_t length) {
        for (size_t i = 0; i < length && n < maxline - 1; ++i) line1[n++] = text[i];
    };
    const char *p = line;
    while (*p) {
        int found = labelat(p);
        if (found < 0) {
            append(p++, 1);
            continue;
        }
        p += namelength(labels[found]);
        instr offset = 0;
        if (*p == '+') {
            for (++p; isd(*p); ++p) offset = offset * 16 + static_cast<instr>(*p <= '9' ? *p - '0' : *p - 'A' + 10);
        }
        char number[12];
        int length = std::snprintf(number, sizeof number, "%X", labels[found].adr + offset);
        append(number, static_cast<size_t>(length));
    }
    line1[n] = '\0';
}

int asmem(instr *adr1, const char *asmcode) {
    if (!adr1) return 0;
    if (!asmcode) asmcode = "";
    out1 = ftrace;
    tracestep("asmem\n");
    tracestep("Debut\n");
    logheader();
    const char *ptr = asmcode;
    adr = iadr(hexof(adr1));
    tracestep("avant boucle\n");
    char line[maxline];
    for (;;) {
        tracestep("debut boucle\n");
        ptr = getline(ptr, line);
        tracestep("ptr=%X line=<%s>\n", hexof(ptr), line);
        tracestep("test ligne\n");
        if (!skippedline(line)) {
            tracestep("ligne a traiter\n");
            firstpassline(line);
            tracestep("fin traitement ligne\n");
        }
        if (*ptr == '\0') {
            tracestep("fin\n");
            break;
        }
        tracestep("fin boucle\n");
    }
    tracestep("apres boucle\n");
    loglabels();
    tracestep("2eme passe\n");
    ptr = asmcode;
    adr = iadr(hexof(adr1));
    tracestep("avant boucle\n");
    for (;;) {
        tracestep("debut boucle\n");
        ptr = getline(ptr, line);
        tracestep("line=<%s>\n", line);
        tracestep("traitement\n");
        removeterminator(line);
        tracestep("test\n");
        if (!skippedline(line)) {
            tracestep("substlabels\n");
            char line1[maxline];
            substlabels(line, line1);
            tracestep("adr=%X line1=<%s>\n", uadr(adr), line1);
            adr = asmbl(line1, adr);
            tracestep("adr=%X\n", uadr(adr));
        }
        if (*ptr == '\0') {
            tracestep("fin\n");
            break;
        }
        tracestep("fin boucle\n");
    }
    tracestep("apres boucle\n");
    tracestep("end asmem adr=%X\n", uadr(adr));
    return adr;
}

// PC-relative forms are computed against the scratch area itself, the only
// location this routine knows; the area bounds what a line may store.
instr codeasm(const char *line) {
    static instr scratch[scratchwords];
    std::memset(scratch, 0, sizeof scratch);
    uint32_t base = hexof(scratch);
    assembleline(line ? line : "", base, base + sizeof scratch);
    return scratch[0];
}

int callcode(FILE *fd) {
    if (!code) return 0;
    char *begin = reinterpret_cast<char *>(code);
    uint32_t end = uadr(adr) > hexof(code) ? uadr(adr) : hexof(code) + 4;
    __builtin___clear_cache(begin, reinterpret_cast<char *>(static_cast<uintptr_t>(end)));
    auto entry = reinterpret_cast<int (*)(FILE *)>(code);
    return entry(fd);
}

}  // namespace asmdos
