// dosbuild's command line as a routine that a program or a test calls in
// process, as often as it likes: it never ends the process.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace dosbuild {

// Runs "dosbuild ARGS..." (args without the program's name): builds the
// executable and writes the outputs. Usage goes to out for --help, every
// message to err. The result is the exit status: 0 built, or help given;
// 1 a refusal of the text, or an output that could not be written (then no
// executable is left under the output's name); 2 a wrong command line.
int run_command(const std::vector<std::string> &args, std::FILE *out, std::FILE *err);

}  // namespace dosbuild
