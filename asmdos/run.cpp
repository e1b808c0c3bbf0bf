// asmdos: assembling a program's source and calling its code. The code runs
// where it was assembled, so this part needs an ARM host whose memory window
// is the identity (usememory without an origin).
#include <cstring>

#include "asmdos.h"
#include "driver.h"
#include "shared.h"

namespace asmdos {

// Returns EOF when the source cannot be opened or leaves the memory, so that
// a failure is never taken for the 0 that closing the log returns after a run.
int assembler::loadasm(FILE *fd) {
    initf();
    status = outcome::done;
    out1 = fd;
    logline(*this, "Debut\n");
    logheader(*this);
    char filename[namesize + 16];
    std::snprintf(filename, sizeof filename, "%.*s.asm.txt",
                  static_cast<int>(strnlen(exenamea, namesize)), exenamea);
    if (!code || !hostbytes(machineaddress(code), 0)) {
        status = outcome::leftmemory;
        return EOF;
    }
    if (!assemblefile(*this, filename, machineaddress(code), passkind::second)) return EOF;
    logfirstword(*this, code);
    logline(*this, "appel code...\n");
    int r = callcode(fd);
    logline(*this, "resultat=", hex(static_cast<uint32_t>(r)), '\n');
    out1 = nullptr;
    return fd ? std::fclose(fd) : 0;
}

int assembler::callcode(FILE *fd) {
    if (!code) return 0;
    char *begin = reinterpret_cast<char *>(code);
    uint32_t start = machineaddress(code);
    uint32_t end = uadr(adr) > start ? uadr(adr) : start + 4;
    __builtin___clear_cache(begin, begin + (end - start));
    auto entry = reinterpret_cast<int (*)(FILE *)>(code);
    return entry(fd);
}

}  // namespace asmdos
