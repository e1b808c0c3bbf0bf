// The program's DOS handles. Handles 0, 1 and 2 are standard input, output
// and error; 3 and 4 (AUX and PRN on DOS) are not open; files opened by
// function 3Dh get the lowest free handle from 5 up, as on DOS, up to 19.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console.h"
#include "dos_errors.h"

namespace dos {

class FileTable {
public:
    // folder: where the program's files are (dos_names.h); empty, the
    // current directory.
    FileTable(Console &console, std::string folder);
    ~FileTable();  // closes the files the program left open
    FileTable(const FileTable &) = delete;
    FileTable &operator=(const FileTable &) = delete;

    // access: 0 read, 1 write, 2 read and write. Opens an existing file only;
    // writing starts over the old contents at the start of the file.
    DosResult open(const std::string &dos_name, uint8_t access);
    DosResult close(uint16_t handle);
    // Result: the number of bytes read; 0 at the end of the file.
    DosResult read(uint16_t handle, uint8_t *to, uint16_t count);
    // Result: the number of bytes written. A count of 0 cuts a file at its
    // current position, as DOS does.
    DosResult write(uint16_t handle, const uint8_t *from, uint16_t count);

private:
    enum class Kind { closed, standard_input, standard_output, standard_error, file };
    struct Entry {
        Kind kind = Kind::closed;
        int fd = -1;
        bool readable = false;
        bool writable = false;
    };
    static constexpr size_t kHandles = 20;
    static constexpr size_t kFirstFileHandle = 5;

    Entry *find(uint16_t handle);

    Console &console_;
    std::string folder_;
    std::array<Entry, kHandles> entries_;
};

}  // namespace dos
