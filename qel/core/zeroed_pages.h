// Memory that the system hands out already zero: a block of pages that
// costs only where it is touched, each of its parts behind a page that no
// access may reach, so that a run past a part's end faults at once.
#pragma once
#include <cstddef>

// The parts of one block, each `sizes[i]` bytes, or false when the memory
// cannot be had (then parts is unchanged). Every byte of every part is zero.
bool map_zeroed_parts(const size_t *sizes, void **parts, size_t count);
// Gives back the block whose first part is `first` (as map_zeroed_parts
// gave it, with the same sizes); null gives back nothing.
void unmap_zeroed_parts(void *first, const size_t *sizes, size_t count);
