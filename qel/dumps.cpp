// Code dumps of the "dumpcode" instruction and the debugger.
#include "vmmem.h"

void dmpcode() {}
void dmpcodeadrlen(int32_t, int32_t) {}
