// What the VM code after an instruction does, read ahead by the emitter
// (emit.cpp) to choose how to translate the instruction. The answers only
// choose among translations that are all correct: a wrong guess costs time,
// never a result.
#pragma once
#include <cstdint>

// A routine at arena offset off that a block may run through instead of
// calling it: a straight run of a few instructions of the kinds a block
// translates itself, up to its return, with no branch, call or instruction
// for the interpreter, so that nothing in it can return from it but its own
// return.
bool inlinable(const unsigned char *arena, uint32_t off);

// Where the next store through the same register lands beside the word a
// store wrote, in the VM code from arena offset off on: -4 (the word below),
// +4 (the word above) or 0 (none seen). Through rB (through_rb) for a push,
// else through rA with the displacement disp. The walk follows a straight
// run, and routines a block would run through, until the register changes
// in another way or the run ends.
int32_t neighbour_store(const unsigned char *arena, uint32_t off, bool through_rb, int32_t disp);

// The word just pushed is popped again soon, in the VM code from arena
// offset off on, with no store between but pushes into other words.
bool popped_soon(const unsigned char *arena, uint32_t off);

// The word just pushed is pushed into again soon, in the VM code from arena
// offset off on, popped at most once before, with only register arithmetic,
// pushes, pops and branches on r0 between.
bool pushed_again(const unsigned char *arena, uint32_t off);
