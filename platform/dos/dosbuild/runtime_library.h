// Where dosbuild finds the runtime library that --rtlib links.
#pragma once
#include <string>

namespace dosbuild {

// The runtime library rtlib.asm: the first of these that exists, else the
// first (so that the error of reading it names where it belongs):
//   PROGRAM_DIR/../share/qel/rtlib/rtlib.asm, as the toolkit is installed
//     (the folder from the program's bin folder to the data folder);
//   PROGRAM_DIR/share/qel/rtlib/rtlib.asm, in the build tree;
//   DATADIR/qel/rtlib/rtlib.asm, the data folder the build was made for.
std::string runtime_library_path();

}  // namespace dosbuild
