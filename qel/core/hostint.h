// The operations whose result depends on the width of the host's `int`.
//
// The Linux build has a 32-bit `int`; the DOS build has a 16-bit `int` and
// far pointers whose address steps change only the 16-bit offset. Every such
// operation of the toolchain goes through this file, so that defining
// QEL_INT16 switches them all at once (the memory map that goes with the far
// pointers is in vmmem.h).
#pragma once
#include <cstdint>

#ifdef QEL_INT16
// The host's int: the type of the return-stack depth and of the assembler's
// counters, whose limits all fit in it.
typedef int16_t host_int;
// 16-bit host int: values printed and read in 16 bits, address steps modulo
// 65536 within the segment of the address.
inline int32_t host_int_arg(int32_t v) { return (int16_t)v; }      // argument passed
inline int32_t host_int_result(int32_t v) { return (int16_t)v; }   // result sign-extended
inline int32_t host_print_value(int32_t v) { return (int16_t)v; }  // " %d " of an int
inline uint32_t host_print_hex(int32_t v) { return (uint16_t)v; }  // " %X " of an int
inline uint32_t host_read_hex(uint32_t v) { return (uint16_t)v; }  // zero-extended
inline int32_t host_read_dec(int32_t v) { return (int16_t)v; }     // sign-extended
// A pointer argument of a host routine: a far pointer takes two int
// arguments, its offset and then its segment.
inline uint32_t host_pointer_arg(const int32_t *args) {
    return (uint32_t)(uint16_t)args[1] << 16 | (uint16_t)args[0];
}
inline uint32_t addr_step(uint32_t a, int32_t delta) {
    return (a & 0xFFFF0000u) | ((a + (uint32_t)delta) & 0xFFFFu);
}
inline int32_t addr_diff(uint32_t to, uint32_t from) { return (int16_t)(to - from); }
inline int32_t branch_delta(int32_t d) { return (int16_t)((uint32_t)d * 4u); }
#else
typedef int host_int;
inline int32_t host_int_arg(int32_t v) { return v; }
inline int32_t host_int_result(int32_t v) { return v; }
inline int32_t host_print_value(int32_t v) { return v; }
inline uint32_t host_print_hex(int32_t v) { return (uint32_t)v; }
inline uint32_t host_read_hex(uint32_t v) { return v; }
inline int32_t host_read_dec(int32_t v) { return v; }
inline uint32_t host_pointer_arg(const int32_t *args) { return (uint32_t)args[0]; }
inline uint32_t addr_step(uint32_t a, int32_t delta) { return a + (uint32_t)delta; }
inline int32_t addr_diff(uint32_t to, uint32_t from) { return (int32_t)(to - from); }
inline int32_t branch_delta(int32_t d) { return (int32_t)((uint32_t)d * 4u); }
#endif
