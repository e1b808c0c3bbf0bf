// The translator of VM code to x86-64 machine code behind "qel r".
//
// run_translated runs the program loaded in m from the start of code memory,
// as machine::interp_debug('r') does, with the same output, statuses and
// messages, but runs code that runs again as host code. It returns false,
// having done nothing, when this host or build has no translator (or the
// address space it needs cannot be reserved); the caller then interprets.
#pragma once

struct machine;

bool run_translated(machine &m);
