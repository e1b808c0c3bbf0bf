#include "abort_guard.h"

#include <csignal>
#include <unistd.h>

namespace dosrun {
namespace {

dos::StandardConsole* guarded_console = nullptr;
const Cpu* watched_cpu = nullptr;
constexpr int kStatusFailure = 2;

// Formats without the C library, which is not safe in a signal handler.
char* putHex4(char* at, unsigned value) {
  const char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) *at++ = digits[(value >> shift) & 0xF];
  return at;
}

char* putText(char* at, const char* text) {
  while (*text) *at++ = *text++;
  return at;
}

extern "C" void reportAbort(int) {
  if (guarded_console) guarded_console->flush();
  char line[96];
  char* end = putText(line, "dosrun: the emulator failed");
  if (watched_cpu) {
    // The translator was reading the code at the last address it read.
    unsigned cs = watched_cpu->get(Reg::cs);
    unsigned ip = static_cast<unsigned>(watched_cpu->lastCodeRead() - (cs << 4)) & 0xFFFF;
    end = putText(end, " on the code at ");
    end = putHex4(end, cs);
    *end++ = ':';
    end = putHex4(end, ip);
  }
  *end++ = '\n';
  ssize_t ignored = write(STDERR_FILENO, line, static_cast<size_t>(end - line));
  (void)ignored;
  _exit(kStatusFailure);
}

}  // namespace

void guardEmulatorAborts(dos::StandardConsole& console) {
  guarded_console = &console;
  std::signal(SIGABRT, reportAbort);
}

void watchForAborts(const Cpu* cpu) { watched_cpu = cpu; }

}  // namespace dosrun
