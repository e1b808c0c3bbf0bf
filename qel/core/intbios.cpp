// "intbios n": a software interrupt with the VM's registers as the register
// block. The Linux build has none and does nothing. The DOS build serves
// interrupt 21h with the DOS services that dosrun gives DOS programs
// (platform/dos/services); function 00h and 4Ch end the run with their
// status, and any other interrupt or function stops it with one line on
// standard error, status 2.
#include "core/machine.h"

#ifndef QEL_INT16

void machine::intbios(uint32_t) {}
void machine::end_bios() {}

#else

#include <cstdio>
#include <string>
#include "services.h"

namespace {

// The modelled real-mode memory, by segment and offset: the byte i of an
// access at linear address segment x 16 + offset + i. Writes drop the
// interpreter's decoding of the words they touch.
class vm_memory : public dos::Memory {
public:
    explicit vm_memory(machine &m) : m_(m) {}
    bool read(uint16_t segment, uint16_t offset, uint8_t *to, size_t count) const override {
        uint32_t at;
        if (!locate(segment, offset, count, at)) return false;
        std::memcpy(to, m_.arena + at, count);
        return true;
    }
    bool write(uint16_t segment, uint16_t offset, const uint8_t *from, size_t count) override {
        uint32_t at;
        if (!locate(segment, offset, count, at)) return false;
        std::memcpy(m_.arena + at, from, count);
        m_.forget_decoded(at, (uint32_t)count);
        return true;
    }

private:
    static bool locate(uint16_t segment, uint16_t offset, size_t count, uint32_t &at) {
        at = (uint32_t)segment * 16 + offset;
        return at <= arena_size && count <= arena_size - at;
    }
    machine &m_;
};

// The program's standard streams are the machine's: input from its console
// (standard input on the command line), output to its output stream, so
// that what the interrupts write keeps its place among what the other
// instructions write.
class vm_console : public dos::Console {
public:
    explicit vm_console(machine &m) : m_(m) {}
    int readByte() override {
        std::fflush(m_.out);
        int c = std::fgetc(m_.console);
        return c == EOF ? -1 : c;
    }
    // Up to count bytes, up to and including a line end.
    size_t read(uint8_t *to, size_t count) override {
        size_t n = 0;
        while (n < count) {
            int c = readByte();
            if (c < 0) break;
            to[n++] = (uint8_t)c;
            if (c == '\n') break;
        }
        return n;
    }
    void write(const uint8_t *bytes, size_t count) override {
        std::fwrite(bytes, 1, count, m_.out);
    }
    void writeError(const uint8_t *bytes, size_t count) override {
        std::fflush(m_.out);
        std::fwrite(bytes, 1, count, stderr);
    }

private:
    machine &m_;
};

constexpr uint32_t dos_interrupt = 0x21;

}  // namespace

// What the services keep from one interrupt to the next: the open files.
struct bios_state {
    // Its files are in the machine's folder for them, when the host named one.
    explicit bios_state(machine &m) : memory(m), console(m), services(console, m.file_dir) {}
    vm_memory memory;
    vm_console console;
    dos::Services services;
};

void machine::end_bios() {
    delete bios;
    bios = nullptr;
}

void machine::intbios(uint32_t n) {
    if (!bios) bios = new bios_state(*this);
    char where[16];
    std::snprintf(where, sizeof where, "%04X:%04X", fault_ip >> 16, fault_ip & 0xFFFF);
    if (n != dos_interrupt) {
        char text[64];
        std::snprintf(text, sizeof text, "unsupported interrupt %02Xh", n);
        stop_unsupported(text, where);
    }
    dos::Registers regs;
    regs.ax = (uint16_t)reg[R0].u;
    regs.bx = (uint16_t)reg[RB].u;
    regs.cx = (uint16_t)reg[R2].u;
    regs.dx = (uint16_t)reg[R1].u;
    regs.si = (uint16_t)reg[RA].u;
    regs.di = (uint16_t)reg[RC].u;
    regs.ds = regs.es = (uint16_t)data_segment;
    const dos::Outcome outcome = bios->services.interrupt21(regs, bios->memory);
    reg[R0].u = regs.ax;
    reg[RB].u = regs.bx;
    reg[R2].u = regs.cx;
    reg[R1].u = regs.dx;
    reg[RA].u = regs.si;
    reg[RC].u = regs.di;
    switch (outcome.next) {
        case dos::Outcome::Next::resume: return;
        case dos::Outcome::Next::end: finish(outcome.status);
        case dos::Outcome::Next::unsupported: stop_unsupported(outcome.message.c_str(), where);
    }
}

void machine::stop_unsupported(const char *what, const char *where) {
    const std::string line = "qel16: " + std::string(what) + " at " + where + "\n";
    bios->console.writeError((const uint8_t *)line.data(), line.size());
    finish(dos::kStatusUnsupported);
}

#endif
