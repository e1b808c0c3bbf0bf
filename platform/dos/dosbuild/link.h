// Links the files into one tiny-model segment:
//   0000            the first file's code (start-up, save slots, main, ...),
//                   then each further file's code, word aligned,
//                   then every file's initialised data (.data);
//   ...             the stack's room, which code and data must stay out of;
//   stack top       (".stack", 7000h for qel's programs) every file's
//                   uninitialised data (.data?), which must end within 64 KiB.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "diag.h"
#include "module.h"
#include "mz.h"

namespace dosbuild {

// Bytes below the stack top that the stack may use; code and data must end below them.
constexpr uint32_t kStackRoom = 0x800;

struct LinkOutput {
    ExeLayout layout;
    std::string nasm_text;  // the translation handed to NASM
};

// One file's text; path names it in messages.
struct Source {
    std::string path;
    std::string text;
};

// Checks the sources and translates them, in their order, into one NASM text:
// out.nasm_text, and out.layout.stack_top. False with the errors in diag.
// Runs no program and touches no file.
bool translate_sources(const std::vector<Source> &sources, LinkOutput &out, Diagnostics &diag);

// The same for files loaded before, each without errors (load_module, the
// i-th with index i + 1): what translate_sources does once it has loaded
// them. The files are only read, so one loaded file can take part in
// several links.
bool translate_modules(const std::vector<const Module *> &modules, LinkOutput &out,
                       Diagnostics &diag);

// Assembles out.nasm_text with NASM into out.layout; false with the errors in diag.
bool assemble(LinkOutput &out, Diagnostics &diag);

// Reads the files, translates and assembles them.
bool link(const std::vector<std::string> &paths, LinkOutput &out, Diagnostics &diag);

}  // namespace dosbuild
