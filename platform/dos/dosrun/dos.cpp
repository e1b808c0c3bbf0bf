#include "dos.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace dosrun {
namespace {

constexpr unsigned kDosInterrupt = 0x21;
constexpr int kStatusUnsupported = 2;
constexpr uint8_t kIntOpcode = 0xCD;
constexpr uint8_t kInt3Opcode = 0xCC;
constexpr uint8_t kIntoOpcode = 0xCE;
constexpr size_t kMaxNameLength = 128;  // a DOS path, its NUL included

std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
  return text;
}

// Interrupts that the processor raises itself, by number.
const char* const kExceptionNames[] = {
    "divide error", "single step", nullptr, "breakpoint", "overflow", "bound range exceeded",
};

// What the stop message calls an interrupt other than 21h.
std::string describeInterrupt(unsigned number, bool software) {
  std::string name = "interrupt " + hex2(number);
  if (!software && number < std::size(kExceptionNames) && kExceptionNames[number])
    return kExceptionNames[number] + (" (" + name + ")");
  return "unsupported " + name;
}

}  // namespace

const Dos::Function Dos::kFunctions[] = {
    {0x00, &Dos::terminate},     {0x01, &Dos::readWithEcho}, {0x02, &Dos::writeCharacter},
    {0x3D, &Dos::openFile},      {0x3E, &Dos::closeFile},    {0x3F, &Dos::readFile},
    {0x40, &Dos::writeFile},     {0x4C, &Dos::exitWithStatus},
};

Dos::Dos(Cpu& cpu, Console& console, FileTable& files)
    : cpu_(cpu), console_(console), files_(files) {}

uint32_t Dos::linear(uint16_t segment, uint16_t offset) const {
  return (uint32_t{segment} << 4) + offset;
}

void Dos::finish(int status) {
  finished_ = true;
  status_ = status;
  cpu_.stop();
}

void Dos::say(const std::string& message) {
  std::string line = "dosrun: " + message + "\n";
  console_.writeError(reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

void Dos::fail(const std::string& message) {
  say(message);
  finish(kStatusUnsupported);
}

void Dos::interrupt(unsigned number) {
  if (finished_) return;  // a fault raised while the run is being stopped
  uint16_t cs = cpu_.get(Reg::cs);
  uint16_t ip = cpu_.get(Reg::ip);
  // A software interrupt leaves IP behind its two-byte INT instruction, and
  // so do the one-byte INT3 and INTO behind theirs; a processor exception
  // (divide error and the like) leaves it on the faulting instruction.
  uint8_t previous = cpu_.peek(linear(cs, static_cast<uint16_t>(ip - 1)));
  bool software = cpu_.peek(linear(cs, static_cast<uint16_t>(ip - 2))) == kIntOpcode &&
                  previous == number;
  bool one_byte = !software && ((number == 3 && previous == kInt3Opcode) ||
                                (number == 4 && previous == kIntoOpcode));
  uint16_t site = static_cast<uint16_t>(ip - (software ? 2 : one_byte ? 1 : 0));
  std::string where = " at " + hex4(cs) + ":" + hex4(site);
  if (number != kDosInterrupt) {
    fail(describeInterrupt(number, software) + where);
    return;
  }
  uint8_t function = cpu_.high(Reg::ax);
  for (const Function& f : kFunctions) {
    if (f.number == function) {
      (this->*f.run)();
      return;
    }
  }
  fail("unsupported DOS function " + hex2(function) + " of interrupt 21h" + where);
}

// 00h: end the program with status 0, whatever CS holds.
void Dos::terminate() { finish(0); }

// 01h: read a byte from standard input into AL and echo it to standard
// output. The byte is passed on as it comes, a line end from a file or a
// pipe being LF; the echo is that same byte. At the end of the input the
// program waits for a key that never comes: it ends with status 0.
void Dos::readWithEcho() {
  int byte = console_.readByte();
  if (byte < 0) {
    finish(0);
    return;
  }
  console_.writeByte(static_cast<uint8_t>(byte));
  cpu_.setLow(Reg::ax, static_cast<uint8_t>(byte));
}

// 02h: write DL to standard output; AL is left holding it, as DOS does.
void Dos::writeCharacter() {
  uint8_t byte = cpu_.low(Reg::dx);
  console_.writeByte(byte);
  cpu_.setLow(Reg::ax, byte);
}

// Sets carry and AX as DOS reports an outcome.
void Dos::report(const DosResult& result) {
  cpu_.set(Reg::ax, result.value);
  cpu_.setCarry(!result.ok);
}

std::string Dos::readName(uint16_t segment, uint16_t offset, bool& terminated) const {
  std::string name;
  for (size_t i = 0; i < kMaxNameLength; ++i) {
    char c = static_cast<char>(cpu_.peek(linear(segment, offset) + i));
    if (c == '\0') {
      terminated = true;
      return name;
    }
    name += c;
  }
  terminated = false;
  return name;
}

// 3Dh: open the existing file named at DS:DX; AL's low three bits give the
// access (0 read, 1 write, 2 both), its sharing bits are not used.
void Dos::openFile() {
  bool terminated = false;
  std::string name = readName(cpu_.get(Reg::ds), cpu_.get(Reg::dx), terminated);
  if (!terminated) {
    report(DosResult::failure(kPathNotFound));
    return;
  }
  uint8_t access = cpu_.low(Reg::ax) & 0x0F;
  report(files_.open(name, access));
}

// 3Eh: close handle BX.
void Dos::closeFile() { report(files_.close(cpu_.get(Reg::bx))); }

// 3Fh: read CX bytes from handle BX to DS:DX.
void Dos::readFile() {
  std::vector<uint8_t> buffer(cpu_.get(Reg::cx));
  DosResult result = files_.read(cpu_.get(Reg::bx), buffer.data(),
                                 static_cast<uint16_t>(buffer.size()));
  if (result.ok) cpu_.poke(linear(cpu_.get(Reg::ds), cpu_.get(Reg::dx)), buffer.data(), result.value);
  report(result);
}

// 40h: write CX bytes from DS:DX to handle BX.
void Dos::writeFile() {
  uint16_t count = cpu_.get(Reg::cx);
  uint32_t from = linear(cpu_.get(Reg::ds), cpu_.get(Reg::dx));
  std::vector<uint8_t> buffer(count);
  for (uint16_t i = 0; i < count; ++i) buffer[i] = cpu_.peek(from + i);
  report(files_.write(cpu_.get(Reg::bx), buffer.data(), count));
}

// 4Ch: end the program with status AL.
void Dos::exitWithStatus() { finish(cpu_.low(Reg::ax)); }

}  // namespace dosrun
