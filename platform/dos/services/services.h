// The DOS services of interrupt 21h that generated programs use, for any host
// that runs such a program: the caller passes the registers of the call and
// the program's memory, and gets back what the program does next.
//
//   AH   service
//   00h  end, status 0
//   01h  read a byte of standard input into AL and echo it; at the end of the
//        input the program ends with status 0
//   02h  write DL to standard output (AL = DL)
//   3Dh  open the existing file named at DS:DX (NUL-terminated); AL = 0 read,
//        1 write (over the old contents, from the start), 2 both; AX = handle
//   3Eh  close handle BX
//   3Fh  read CX bytes from handle BX to DS:DX; AX = bytes read
//   40h  write CX bytes from DS:DX to handle BX (0 bytes: cut a file at its
//        position); AX = bytes written
//   4Ch  end, status AL
//
// Errors come back as DOS gives them: carry set, AX = the code of
// dos_errors.h. File names are confined to the program's folder (the
// current directory, or one the host names) and what lies below it
// (dos_names.h); handles are those of file_table.h. Any other function is
// unsupported: the caller stops the program with one line naming the
// outcome's message and the place of the call, status 2.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "console.h"
#include "file_table.h"
#include "memory.h"

namespace dos {

// The registers that the services read and set.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    bool carry = false;

    uint8_t al() const { return ax & 0xFF; }
    uint8_t ah() const { return ax >> 8; }
    uint8_t dl() const { return dx & 0xFF; }
    void setAl(uint8_t value) { ax = static_cast<uint16_t>((ax & 0xFF00) | value); }
};

// The status with which a host stops a program that asks for something that
// it does not provide.
constexpr int kStatusUnsupported = 2;

struct Outcome {
    enum class Next {
        resume,       // the program goes on after the call
        end,          // the program has ended with status
        unsupported,  // stop with message and status kStatusUnsupported
    };
    Next next = Next::resume;
    int status = 0;
    std::string message;  // unsupported: e.g. "unsupported DOS function 2Ah of interrupt 21h"

    static Outcome resume() { return {}; }
    static Outcome end(int status) { return {Next::end, status, {}}; }
    static Outcome unsupported(std::string message) {
        return {Next::unsupported, kStatusUnsupported, std::move(message)};
    }
};

class Services {
public:
    // folder: where the program's files are, empty for the current directory.
    explicit Services(Console &console, std::string folder = "");

    // One call of interrupt 21h with the registers as the program left them;
    // they come back as the program finds them after the call.
    Outcome interrupt21(Registers &registers, Memory &memory);

    Console &console() { return console_; }

private:
    Console &console_;
    FileTable files_;
};

}  // namespace dos
