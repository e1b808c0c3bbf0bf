#include "dos.h"

#include <cstdio>
#include <iterator>

namespace dosrun {
namespace {

constexpr unsigned kDosInterrupt = 0x21;
constexpr uint8_t kIntOpcode = 0xCD;
constexpr uint8_t kInt3Opcode = 0xCC;
constexpr uint8_t kIntoOpcode = 0xCE;
constexpr uint16_t kCarryFlag = 0x0001;

uint32_t linearOf(uint16_t segment, uint16_t offset) { return (uint32_t{segment} << 4) + offset; }

std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// The place of an interrupt in messages: " at CS:IP".
std::string at(uint16_t cs, uint16_t ip) { return " at " + hex4(cs) + ":" + hex4(ip); }

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
    return text;
}

// Interrupts that the processor raises itself, by number.
const char *const kExceptionNames[] = {
    "divide error", "single step", nullptr, "breakpoint", "overflow", "bound range exceeded",
};

// What the stop message calls an interrupt other than 21h.
std::string describeInterrupt(unsigned number, bool software) {
    std::string name = "interrupt " + hex2(number);
    if (!software && number < std::size(kExceptionNames) && kExceptionNames[number])
        return kExceptionNames[number] + (" (" + name + ")");
    return "unsupported " + name;
}

// The program's memory for the DOS services: the emulator's 1 MiB, where
// addresses wrap as on the 8086, so no access lies outside.
class ProcessorMemory : public dos::Memory {
public:
    explicit ProcessorMemory(Cpu &cpu) : cpu_(cpu) {}
    bool read(uint16_t segment, uint16_t offset, uint8_t *to, size_t count) const override {
        uint32_t from = linearOf(segment, offset);
        for (size_t i = 0; i < count; ++i) to[i] = cpu_.peek(from + static_cast<uint32_t>(i));
        return true;
    }
    bool write(uint16_t segment, uint16_t offset, const uint8_t *from, size_t count) override {
        cpu_.poke(linearOf(segment, offset), from, count);
        return true;
    }

private:
    Cpu &cpu_;
};

// Where each register of a DOS call is in its batch (Dos::call_).
enum CallRegister : size_t { kAx, kBx, kCx, kDx, kSi, kDi, kDs, kEs, kFlags };

dos::Registers registersOf(const Cpu::RegisterBatch &batch) {
    dos::Registers r;
    r.ax = batch.value(kAx);
    r.bx = batch.value(kBx);
    r.cx = batch.value(kCx);
    r.dx = batch.value(kDx);
    r.si = batch.value(kSi);
    r.di = batch.value(kDi);
    r.ds = batch.value(kDs);
    r.es = batch.value(kEs);
    r.carry = (batch.value(kFlags) & kCarryFlag) != 0;
    return r;
}

// Every register goes back as the services left it; of the flags only the
// carry changes.
void setRegisters(Cpu::RegisterBatch &batch, const dos::Registers &r) {
    const uint16_t flags = batch.value(kFlags);
    batch.setValue(kAx, r.ax);
    batch.setValue(kBx, r.bx);
    batch.setValue(kCx, r.cx);
    batch.setValue(kDx, r.dx);
    batch.setValue(kSi, r.si);
    batch.setValue(kDi, r.di);
    batch.setValue(kDs, r.ds);
    batch.setValue(kEs, r.es);
    batch.setValue(kFlags, r.carry ? (flags | kCarryFlag) : (flags & ~kCarryFlag));
}

}  // namespace

Dos::Dos(Cpu &cpu, dos::Services &services) : cpu_(cpu), services_(services) {}

void Dos::finish(int status) {
    finished_ = true;
    status_ = status;
    cpu_.stop();
}

void Dos::say(const std::string &message) {
    std::string line = "dosrun: " + message + "\n";
    services_.console().writeError(reinterpret_cast<const uint8_t *>(line.data()), line.size());
}

void Dos::fail(const std::string &message) {
    say(message);
    finish(dos::kStatusUnsupported);
}

void Dos::interrupt(unsigned number) {
    if (finished_) return;  // a fault raised while the run is being stopped
    cpu_.read(place_);
    uint16_t cs = place_.value(0), ip = place_.value(1);
    // A software interrupt leaves IP behind its two-byte INT instruction, and
    // so do the one-byte INT3 and INTO behind theirs; a processor exception
    // (divide error and the like) leaves it on the faulting instruction.
    uint8_t previous = cpu_.peek(linearOf(cs, static_cast<uint16_t>(ip - 1)));
    bool software =
        cpu_.peek(linearOf(cs, static_cast<uint16_t>(ip - 2))) == kIntOpcode && previous == number;
    bool one_byte = !software && ((number == 3 && previous == kInt3Opcode) ||
                                  (number == 4 && previous == kIntoOpcode));
    uint16_t site = static_cast<uint16_t>(ip - (software ? 2 : one_byte ? 1 : 0));
    if (number != kDosInterrupt) {
        fail(describeInterrupt(number, software) + at(cs, site));
        return;
    }
    callDos(cs, site);
}

// The place is written into a message only when there is one: a program
// makes many DOS calls, and formatting it for each was a large part of a run.
void Dos::callDos(uint16_t cs, uint16_t site) {
    cpu_.read(call_);
    dos::Registers registers = registersOf(call_);
    ProcessorMemory memory(cpu_);
    dos::Outcome outcome = services_.interrupt21(registers, memory);
    setRegisters(call_, registers);
    cpu_.write(call_);
    switch (outcome.next) {
        case dos::Outcome::Next::resume: return;
        case dos::Outcome::Next::end: finish(outcome.status); return;
        case dos::Outcome::Next::unsupported:
            say(outcome.message + at(cs, site));
            finish(outcome.status);
            return;
    }
}

}  // namespace dosrun
