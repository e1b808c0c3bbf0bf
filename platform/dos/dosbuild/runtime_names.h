// The routines of the runtime library (rtlib/rtlib.asm) that the programs
// of qel call, so that a link that lacks the library can say so.
#pragma once
#include <string>

namespace dosbuild {

// True when name is the link name of one of rtlib's routines (_scanhex, ...).
bool is_runtime_routine(const std::string &name);

}  // namespace dosbuild
