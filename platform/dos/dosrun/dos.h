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

  // Writes "dosrun: " and the message as one line on standard error.
  void say(const std::string& message);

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
  void fail(const std::string& message);  // stops the run with status 2
  void report(const DosResult& result);
  std::string readName(uint16_t segment, uint16_t offset, bool& terminated) const;
  uint32_t linear(uint16_t segment, uint16_t offset) const;

  Cpu& cpu_;
  Console& console_;
  FileTable& files_;
  int status_ = 0;
  bool finished_ = false;
};

}  // namespace dosrun
