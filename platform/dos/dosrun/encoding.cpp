#include "encoding.h"

namespace dosrun {
namespace {

constexpr uint8_t kLockPrefix = 0xF0;
constexpr uint8_t kTwoByteEscape = 0x0F;
constexpr uint8_t kMoveToDebugRegister = 0x23;  // behind 0Fh

bool isPrefix(uint8_t byte) {
    switch (byte) {
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:  // segment overrides
        case 0x64:
        case 0x65:  // FS, GS
        case 0x66:
        case 0x67:  // operand and address size
        case 0xF0:
        case 0xF2:
        case 0xF3:  // LOCK, REPNE, REP
            return true;
        default: return false;
    }
}

struct ModRm {
    unsigned mod, reg;
    explicit ModRm(uint8_t byte) : mod(byte >> 6), reg((byte >> 3) & 7) {}
    bool registerOperand() const { return mod == 3; }
};

// FF /3 and FF /5 name a far pointer in memory; a register cannot hold one.
bool farThroughRegister(uint8_t opcode, ModRm modrm) {
    return opcode == 0xFF && modrm.registerOperand() && (modrm.reg == 3 || modrm.reg == 5);
}

bool lockedCompare(uint8_t opcode, ModRm modrm) {
    if (modrm.registerOperand()) return false;  // refused by the emulator itself
    if (opcode == 0x38 || opcode == 0x39) return true;
    return opcode >= 0x80 && opcode <= 0x83 && modrm.reg == 7;
}

bool lockedBitTest(uint8_t opcode, ModRm modrm) {
    if (!modrm.registerOperand()) return false;
    switch (opcode) {
        case 0xA3:
        case 0xAB:
        case 0xB3:
        case 0xBB: return true;
        case 0xBA: return modrm.reg >= 4;
        default: return false;
    }
}

}  // namespace

bool emulatorCannotRun(const uint8_t *code, size_t count) {
    if (count > kMaxInstructionLength) count = kMaxInstructionLength;
    size_t at = 0;
    bool locked = false;
    while (at < count && isPrefix(code[at])) locked |= code[at++] == kLockPrefix;
    if (at >= count) return false;
    uint8_t opcode = code[at++];
    bool escaped = opcode == kTwoByteEscape;
    if (escaped) {
        if (at >= count) return false;
        opcode = code[at++];
    }
    // CMPS has no ModR/M byte; every other case has one.
    if (!escaped && locked && (opcode == 0xA6 || opcode == 0xA7)) return true;
    if (at >= count) return false;
    ModRm modrm(code[at]);
    if (escaped) return opcode == kMoveToDebugRegister || (locked && lockedBitTest(opcode, modrm));
    return farThroughRegister(opcode, modrm) || (locked && lockedCompare(opcode, modrm));
}

bool mayStartUnrunnable(uint8_t first) {
    return isPrefix(first) || first == 0xFF || first == kTwoByteEscape;
}

}  // namespace dosrun
