// dosbuild -o PROG.EXE PROG.ASM [RTLIB.ASM ...]
// Assembles TASM text (tiny model) and links it into one DOS executable.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "diag.h"
#include "link.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: dosbuild -o PROG.EXE [--nasm FILE] PROG.ASM [MORE.ASM ...]\n"
               "  assembles the TASM files into one tiny-model DOS executable;\n"
               "  --nasm FILE also writes the NASM translation to FILE\n");
  return 2;
}

bool write_file(const std::string& path, const void* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(f);
}

}  // namespace

namespace dosbuild {

std::string format(const Diagnostic& d) {
  if (d.file.empty()) return d.message;
  if (d.line == 0) return d.file + ": " + d.message;
  return d.file + ":" + std::to_string(d.line) + ": " + d.message;
}

}  // namespace dosbuild

int main(int argc, char** argv) {
  std::string output, nasm_copy;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "-o" || a == "--nasm") && i + 1 < argc) {
      (a == "-o" ? output : nasm_copy) = argv[++i];
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      inputs.push_back(a);
    }
  }
  if (output.empty() || inputs.empty()) return usage();

  dosbuild::Diagnostics diag;
  dosbuild::LinkOutput out;
  bool ok = dosbuild::link(inputs, out, diag);
  if (!nasm_copy.empty() && !out.nasm_text.empty())
    write_file(nasm_copy, out.nasm_text.data(), out.nasm_text.size());
  if (!ok) {
    for (const dosbuild::Diagnostic& d : diag.all())
      std::fprintf(stderr, "dosbuild: %s\n", dosbuild::format(d).c_str());
    std::remove(output.c_str());
    return 1;
  }
  std::vector<uint8_t> exe = dosbuild::make_exe(out.layout);
  if (!write_file(output, exe.data(), exe.size())) {
    std::fprintf(stderr, "dosbuild: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
