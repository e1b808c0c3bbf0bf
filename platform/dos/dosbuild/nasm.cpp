#include "nasm.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "file_text.h"

#ifndef DOSBUILD_NASM_PATH
#define DOSBUILD_NASM_PATH "nasm"
#endif

namespace dosbuild {

namespace {

// The NASM program: DOSBUILD_NASM from the environment, else the one found at build time.
std::string nasm_program() {
  const char* env = std::getenv("DOSBUILD_NASM");
  return env && *env ? env : DOSBUILD_NASM_PATH;
}

int run(const std::vector<std::string>& argv, const std::string& log) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool run_nasm(const std::string& text, bool strict, std::vector<uint8_t>& binary,
              std::string& messages) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dosbuild.XXXXXX";
  std::vector<char> dir(pattern.begin(), pattern.end());
  dir.push_back('\0');
  if (!mkdtemp(dir.data())) {
    messages = "cannot make a temporary folder";
    return false;
  }
  std::string base(dir.data());
  std::string in = base + "/in.asm", out = base + "/out.bin", log = base + "/nasm.log";
  {
    std::ofstream f(in, std::ios::binary);
    f << text;
  }
  std::vector<std::string> argv = {nasm_program(), "-f", "bin", strict ? "-Werror" : "-w-all",
                                   "-o", out, in};
  int rc = run(argv, log);
  read_file(log, messages);
  std::string bin;
  bool ok = rc == 0 && read_file(out, bin);
  if (rc == 127) messages = "cannot run " + nasm_program() + "\n";
  binary.assign(bin.begin(), bin.end());
  unlink(in.c_str());
  unlink(out.c_str());
  unlink(log.c_str());
  rmdir(base.c_str());
  return ok;
}

}  // namespace dosbuild
