#include "services.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace dos {
namespace {

constexpr size_t kMaxNameLength = 128;  // a DOS path, its NUL included

// What one call works on.
struct Call {
    Registers &regs;
    Memory &memory;
    Console &console;
    FileTable &files;
};

// Sets carry and AX as DOS reports an outcome.
Outcome report(Call &call, const DosResult &result) {
    call.regs.ax = result.value;
    call.regs.carry = !result.ok;
    return Outcome::resume();
}

// 00h: end the program with status 0, whatever CS holds.
Outcome terminate(Call &) { return Outcome::end(0); }

// 01h: read a byte from standard input into AL and echo it to standard
// output. The byte is passed on as it comes, a line end from a file or a
// pipe being LF; the echo is that same byte. At the end of the input the
// program waits for a key that never comes: it ends with status 0.
Outcome readWithEcho(Call &call) {
    int byte = call.console.readByte();
    if (byte < 0) return Outcome::end(0);
    call.console.writeByte(static_cast<uint8_t>(byte));
    call.regs.setAl(static_cast<uint8_t>(byte));
    return Outcome::resume();
}

// 02h: write DL to standard output; AL is left holding it, as DOS does.
Outcome writeCharacter(Call &call) {
    uint8_t byte = call.regs.dl();
    call.console.writeByte(byte);
    call.regs.setAl(byte);
    return Outcome::resume();
}

// The address i bytes past segment:offset, as the same linear address: past
// offset FFFFh it goes on in the segment 1000h above.
void advance(uint16_t &segment, uint16_t &offset, size_t count) {
    uint32_t at = uint32_t{offset} + static_cast<uint32_t>(count);
    segment = static_cast<uint16_t>(segment + ((at >> 16) << 12));
    offset = static_cast<uint16_t>(at);
}

// The NUL-terminated name at DS:DX; false when it has no NUL within a DOS
// path's length or leaves the memory.
bool readName(const Call &call, std::string &name) {
    uint16_t segment = call.regs.ds, offset = call.regs.dx;
    for (size_t i = 0; i < kMaxNameLength; ++i, advance(segment, offset, 1)) {
        uint8_t c = 0;
        if (!call.memory.read(segment, offset, &c, 1)) return false;
        if (c == 0) return true;
        name += static_cast<char>(c);
    }
    return false;
}

// 3Dh: open the existing file named at DS:DX; AL's low three bits give the
// access (0 read, 1 write, 2 both), its sharing bits are not used.
Outcome openFile(Call &call) {
    std::string name;
    if (!readName(call, name)) return report(call, DosResult::failure(kPathNotFound));
    uint8_t access = call.regs.al() & 0x0F;
    return report(call, call.files.open(name, access));
}

// 3Eh: close handle BX.
Outcome closeFile(Call &call) { return report(call, call.files.close(call.regs.bx)); }

// The bytes a call moves: in the object when few (most calls move a byte or
// a line, and a program makes many), from the heap otherwise.
class CallBuffer {
public:
    explicit CallBuffer(size_t count) : count_(count) {
        if (count > sizeof few_) many_.resize(count);
    }
    uint8_t *data() { return count_ > sizeof few_ ? many_.data() : few_; }
    size_t size() const { return count_; }

private:
    size_t count_;
    uint8_t few_[256];
    std::vector<uint8_t> many_;
};

// 3Fh: read CX bytes from handle BX to DS:DX. A buffer that leaves the
// memory is refused before anything is read.
Outcome readFile(Call &call) {
    CallBuffer buffer(call.regs.cx);
    if (!call.memory.read(call.regs.ds, call.regs.dx, buffer.data(), buffer.size()))
        return report(call, DosResult::failure(kAccessDenied));
    DosResult result = call.files.read(call.regs.bx, buffer.data(), call.regs.cx);
    if (result.ok) call.memory.write(call.regs.ds, call.regs.dx, buffer.data(), result.value);
    return report(call, result);
}

// 40h: write CX bytes from DS:DX to handle BX.
Outcome writeFile(Call &call) {
    CallBuffer buffer(call.regs.cx);
    if (!call.memory.read(call.regs.ds, call.regs.dx, buffer.data(), buffer.size()))
        return report(call, DosResult::failure(kAccessDenied));
    return report(call, call.files.write(call.regs.bx, buffer.data(), call.regs.cx));
}

// 4Ch: end the program with status AL.
Outcome exitWithStatus(Call &call) { return Outcome::end(call.regs.al()); }

struct Function {
    uint8_t number;
    Outcome (*run)(Call &);
};

const Function kFunctions[] = {
    {0x00, terminate}, {0x01, readWithEcho}, {0x02, writeCharacter}, {0x3D, openFile},
    {0x3E, closeFile}, {0x3F, readFile},     {0x40, writeFile},      {0x4C, exitWithStatus},
};

}  // namespace

Services::Services(Console &console, std::string folder)
    : console_(console), files_(console, std::move(folder)) {}

Outcome Services::interrupt21(Registers &registers, Memory &memory) {
    Call call{registers, memory, console_, files_};
    uint8_t function = registers.ah();
    for (const Function &f : kFunctions)
        if (f.number == function) return f.run(call);
    char text[64];
    std::snprintf(text, sizeof text, "unsupported DOS function %02Xh of interrupt 21h", function);
    return Outcome::unsupported(text);
}

}  // namespace dos
