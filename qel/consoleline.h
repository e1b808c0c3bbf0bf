// One line of standard input, as the debugger and the code dumps read it.
#pragma once
#include <cstdio>
#include <cstring>

constexpr int console_line_size = 100;   // 99 characters and a NUL

// Reads one line of standard input into line: its first 99 characters,
// without the line end; the rest of a longer line is read and dropped.
// Standard output is flushed first, so that a prompt shows before the wait.
// False at the end of standard input (line is then empty).
inline bool read_console_line(char (&line)[console_line_size]) {
    std::fflush(stdout);
    line[0] = 0;
    if (!std::fgets(line, console_line_size, stdin)) {
        line[0] = 0;
        return false;
    }
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[n - 1] = 0;
    } else {
        int c;
        while ((c = std::getc(stdin)) != EOF && c != '\n') {
        }
    }
    return true;
}
