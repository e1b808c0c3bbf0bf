// The DOS services of interrupt 21h that generated programs use, and the
// verdict on every other interrupt: the program stops with a message.
#pragma once

#include <string>

#include "console.h"
#include "cpu.h"
#include "file_table.h"

namespace dosrun {

class Dos {
 public:
  Dos(Cpu& cpu, Console& console, FileTable& files);

  // The processor's interrupt hook.
  void interrupt(unsigned number);

  // The exit status once the processor has stopped through a handler.
  int status() const { return status_; }

  // Ends the run with a one-line message on standard error.
  void fail(const std::string& message, int status);

 private:
  struct Function {
    uint8_t number;
    void (Dos::*run)();
  };
  static const Function kFunctions[];

  void terminate();
  void readWithEcho();
  void writeCharacter();
  void openFile();
  void closeFile();
  void readFile();
  void writeFile();
  void exitWithStatus();

  void finish(int status);
  void report(const DosResult& result);
  std::string readName(uint16_t segment, uint16_t offset, bool& terminated) const;
  uint32_t linear(uint16_t segment, uint16_t offset) const;

  Cpu& cpu_;
  Console& console_;
  FileTable& files_;
  int status_ = 0;
};

}  // namespace dosrun
