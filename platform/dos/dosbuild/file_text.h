// Whole files read and written, and text cut into lines.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace dosbuild {

// Reads the file's bytes as they are; false when it cannot be opened or read
// (a folder cannot).
bool read_file(const std::string &path, std::string &text);

// Writes the bytes to the file, replacing what it held. On failure error says
// "cannot write PATH: reason" and no partial plain file is left
// behind.
bool write_file(const std::string &path, const void *data, size_t size, std::string &error);

// Removes the file if it is a plain file (an output left from an earlier run);
// a folder, a device or a missing name is left as it is.
void remove_plain_file(const std::string &path);

// The text's lines, cut at each LF, the LF left out; a last line without
// its LF counts too.
std::vector<std::string> split_lines(const std::string &text);

}  // namespace dosbuild
