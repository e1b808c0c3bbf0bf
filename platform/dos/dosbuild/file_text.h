// Whole files read as text, and text cut into lines.
#pragma once
#include <string>
#include <vector>

namespace dosbuild {

// Reads the file's bytes as they are; false when it cannot be opened.
bool read_file(const std::string& path, std::string& text);

// The text's lines, cut at each LF, the LF left out; a last line without
// its LF counts too.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace dosbuild
