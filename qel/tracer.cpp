// The tracer step of the modes "d" and "t".
#include "vmmem.h"

bool tracer_step(codeptr) { return true; }
