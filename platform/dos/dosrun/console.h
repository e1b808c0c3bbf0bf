// The standard streams of the running program: buffered reading of standard
// input, shared by function 01h and handle 0, and buffered writing of
// standard output, flushed whenever input is awaited and at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "terminal.h"

namespace dosrun {

class Console {
 public:
  Console();
  ~Console();  // flushes standard output
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The next input byte, or -1 at the end of the input.
  int readByte();
  // Up to count bytes; waits for the first one only. 0 at the end of input.
  size_t read(uint8_t* to, size_t count);

  void write(const uint8_t* bytes, size_t count);
  void writeByte(uint8_t byte) { write(&byte, 1); }
  // Standard error, written after the output so far, so that both keep
  // their order on a shared terminal.
  void writeError(const uint8_t* bytes, size_t count);
  void flush();

 private:
  bool fillInput();

  KeyboardMode keyboard_;
  std::vector<uint8_t> input_;
  size_t input_pos_ = 0;
  bool input_ended_ = false;
  std::vector<uint8_t> output_;
  bool output_is_terminal_ = false;
};

}  // namespace dosrun
