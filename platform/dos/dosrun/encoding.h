// Encodings that the CPU emulator cannot run. For most of these its
// translator ends the whole process ("tcg fatal error") or runs them with an
// operand left over from an earlier instruction, instead of raising the
// invalid-opcode exception as the processor does. dosrun stops a program at
// such an instruction as at any other invalid opcode:
//   - FF /3 and FF /5 (far call and far jump through memory) with a
//     register operand, which has no valid form;
//   - LOCK on an instruction that cannot be locked and that the emulator
//     does not refuse itself: CMP with a memory operand (38h, 39h, 80h-83h
//     /7), CMPS (A6h, A7h), and BT, BTS, BTR, BTC with a register operand
//     (0Fh A3h, ABh, B3h, BBh, BAh /4-/7);
//   - MOV to a debug register (0Fh 23h): a breakpoint enabled in DR7 (or
//     DR5, its alias) ends the emulator with a segmentation fault, and
//     dosrun has no debug exceptions to offer a program anyway.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosrun {

// The longest instruction the processor accepts.
constexpr size_t kMaxInstructionLength = 15;

// True when an instruction starting at code[0] is one of the above. count is
// the number of bytes available (at most kMaxInstructionLength are read).
bool emulatorCannotRun(const uint8_t *code, size_t count);

// False when no such instruction starts with this byte (each starts with a
// prefix, FFh or 0Fh): a quick test before the whole one.
bool mayStartUnrunnable(uint8_t first);

}  // namespace dosrun
