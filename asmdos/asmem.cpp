// asmdos: assembling a text in memory, with a trace step before every step,
// and one line into a scratch area.
#include <cstring>

#include "asmdos.h"
#include "driver.h"
#include "shared.h"

namespace asmdos {

namespace {

constexpr const char *textname = "<text>";  // how messages name a text in memory

// The trace steps that end a line of either pass: true when the text ends here.
bool endofpass(assembler &a, const char *ptr) {
    if (*ptr == '\0') {
        tracestep(a, "fin\n");
        return true;
    }
    tracestep(a, "fin boucle\n");
    return false;
}

void firstpass(assembler &a, const char *asmcode, uint32_t base) {
    const char *ptr = asmcode;
    a.adr = iadr(base);
    tracestep(a, "avant boucle\n");
    char line[maxline];
    do {
        tracestep(a, "debut boucle\n");
        ptr = getline(ptr, line);
        tracestep(a, "ptr=", hex(hexof(ptr)), " line=<", line, ">\n");
        tracestep(a, "test ligne\n");
        if (!skippedline(line)) {
            tracestep(a, "ligne a traiter\n");
            firstpassline(a, line);
            tracestep(a, "fin traitement ligne\n");
        }
    } while (!endofpass(a, ptr));
}

bool secondpass(assembler &a, const char *asmcode, uint32_t base) {
    const char *ptr = asmcode;
    a.adr = iadr(base);
    tracestep(a, "avant boucle\n");
    char line[maxline];
    sourceline where{textname};
    labelindex names;
    indexlabels(a, names);
    do {
        tracestep(a, "debut boucle\n");
        ptr = getline(ptr, line);
        tracestep(a, "line=<", line, ">\n");
        tracestep(a, "traitement\n");
        sourceline here = where;
        where.advance(line);
        tracestep(a, "test\n");
        if (!skippedline(line)) {  // secondpassline takes off the line end
            tracestep(a, "substlabels\n");
            if (!secondpassline(a, names, line, here, passkind::traced)) return false;
            tracestep(a, "adr=", hex(uadr(a.adr)), '\n');
        }
    } while (!endofpass(a, ptr));
    return true;
}

}  // namespace

int assembler::asmem(instr *adr1, const char *asmcode) {
    status = adr1 ? outcome::done : outcome::leftmemory;
    if (!adr1) return 0;
    if (!asmcode) asmcode = "";
    out1 = ftrace;
    tracestep(*this, "asmem\n");
    tracestep(*this, "Debut\n");
    logheader(*this);
    uint32_t base = machineaddress(adr1);
    firstpass(*this, asmcode, base);
    tracestep(*this, "apres boucle\n");
    loglabels(*this);
    tracestep(*this, "2eme passe\n");
    if (!secondpass(*this, asmcode, base)) return 0;
    tracestep(*this, "apres boucle\n");
    tracestep(*this, "end asmem adr=", hex(uadr(adr)), '\n');
    return adr;
}

// PC-relative forms are computed against the scratch area itself, the only
// location this routine knows; a line that does not fit the area stores
// nothing and leaves the status at leftmemory.
instr assembler::codeasm(const char *line) {
    region saved = memory;
    std::memset(scratch, 0, sizeof scratch);
    usememory(scratch, sizeof scratch);
    status = outcome::done;
    asmbl(line ? line : "", iadr(memory.origin));
    memory = saved;
    return scratch[0];
}

}  // namespace asmdos
