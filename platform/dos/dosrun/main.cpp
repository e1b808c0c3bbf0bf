// dosrun: runs a DOS MZ executable on an emulated 8086 with the DOS services
// that generated programs use. Its exit status is the program's; 2 when
// dosrun cannot run the program or the program asks for something that
// dosrun does not provide, 3 when the step bound was reached.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "console.h"
#include "cpu.h"
#include "dos.h"
#include "file_table.h"
#include "mz_loader.h"

namespace {

using namespace dosrun;

constexpr int kStatusFailure = 2;
constexpr int kStatusStepLimit = 3;
const char kUsage[] = "usage: dosrun [--max-steps N] PROG.EXE\n";
// Anything larger cannot be a program for 640 KiB of memory.
constexpr std::streamoff kMaxFileSize = 0x100000;

struct Options {
  uint64_t max_steps = 0;
  std::string program;
};

bool parseCount(const char* text, uint64_t& count) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0) return false;
  count = value;
  return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--max-steps") == 0) {
    if (i + 1 >= argc || !parseCount(argv[i + 1], options.max_steps)) return false;
    i += 2;
  }
  if (i + 1 != argc || argv[i][0] == '-' || argv[i][0] == '\0') return false;
  options.program = argv[i];
  return true;
}

int complain(const std::string& message) {
  std::string line = "dosrun: " + message + "\n";
  std::fputs(line.c_str(), stderr);
  return kStatusFailure;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  // A directory opens as a stream of unknown size; say what it is.
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxFileSize) {
    error = size < 0 ? "cannot read" : "too large for DOS memory";
    return false;
  }
  in.seekg(0);
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (!in) {
    error = "cannot read";
    return false;
  }
  return true;
}

void setStartRegisters(Cpu& cpu, const ProgramStart& start) {
  const Reg zeroed[] = {Reg::ax, Reg::bx, Reg::cx, Reg::dx, Reg::si, Reg::di, Reg::bp};
  for (Reg reg : zeroed) cpu.set(reg, 0);
  cpu.set(Reg::ds, start.psp);
  cpu.set(Reg::es, start.psp);
  cpu.set(Reg::ss, start.ss);
  cpu.set(Reg::sp, start.sp);
  cpu.set(Reg::cs, start.cs);
  cpu.set(Reg::ip, start.ip);
  cpu.set(Reg::flags, 0x0202);  // interrupts enabled, direction up
}

std::string where(const Cpu& cpu) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", cpu.get(Reg::cs), cpu.get(Reg::ip));
  return text;
}

// The exit status for the way the run ended, with its message if any.
int conclude(RunEnd end, Cpu& cpu, Dos& dos, uint64_t max_steps) {
  char text[96];
  switch (end) {
    case RunEnd::stopped:
      return dos.status();
    case RunEnd::step_limit:
      std::snprintf(text, sizeof text, "stopped after %llu instruction%s",
                    static_cast<unsigned long long>(max_steps), max_steps == 1 ? "" : "s");
      dos.say(text + (" at " + where(cpu)));
      return kStatusStepLimit;
    case RunEnd::halted:
      // IP is past the one-byte HLT; a real machine would wait there forever.
      cpu.set(Reg::ip, static_cast<uint16_t>(cpu.get(Reg::ip) - 1));
      dos.say("the program halted (HLT) at " + where(cpu));
      break;
    case RunEnd::invalid_instruction:
      dos.say("invalid instruction at " + where(cpu));
      break;
    case RunEnd::memory_fault:
      std::snprintf(text, sizeof text, "memory access outside the 1 MiB address space (%llXh)",
                    static_cast<unsigned long long>(cpu.faultAddress()));
      dos.say(text);
      break;
    case RunEnd::emulator_error:
      dos.say("emulator failure: " + cpu.emulatorMessage());
      break;
  }
  return kStatusFailure;
}

int run(const Options& options) {
  std::vector<uint8_t> file;
  std::string error;
  if (!readFile(options.program, file, error)) return complain(options.program + ": " + error);
  Cpu cpu;
  if (!cpu.ready()) return complain("cannot start the emulator: " + cpu.error());
  ProgramStart start{};
  error = loadExecutable(file, cpu.memory(), start);
  if (!error.empty()) return complain(options.program + ": " + error);
  setStartRegisters(cpu, start);

  Console console;
  FileTable files(console);
  Dos dos(cpu, console, files);
  RunEnd end = cpu.run([&dos](unsigned number) { dos.interrupt(number); }, options.max_steps);
  int status = conclude(end, cpu, dos, options.max_steps);
  console.flush();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return kStatusFailure;
  }
  return run(options);
}
