// A folder of its own for each test, with the files a session needs, and
// the command line's run of the same program to compare with.
#pragma once
#include <string>

struct test_folder {
    std::string path;
    test_folder();
    ~test_folder();
    // Writes the file name in the folder; its full path.
    std::string write(const std::string &name, const std::string &text) const;
};

// What "qel r --no-jit" prints and ends with.
struct command_run {
    std::string out, err;
    int status = -1;
};
// Runs qel r on the source (a full path) in folder, with input (a full path, or "").
command_run run_qel(const test_folder &folder, const std::string &source, const std::string &input);
