// Test folders and the command line's runs.
#include "dap_files.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Gives each test a temporary folder that lives as long as its object, and runs the command line
// program there for comparison. A run goes through the shell with its output sent to two files in
// the folder, which are read back and then removed.
test_folder::test_folder() {
    char name[] = "/tmp/qel-dap-test-XXXXXX";
    if (mkdtemp(name)) path = name;
}

test_folder::~test_folder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
}

std::string test_folder::write(const std::string &name, const std::string &text) const {
    const std::string full = path + "/" + name;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(full, std::ios::binary) << text;
    return full;
}

namespace {

std::string contents(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

command_run run_qel(const test_folder &folder, const std::string &source,
                    const std::string &input) {
    const std::string out = folder.path + "/qel.out", err = folder.path + "/qel.err";
    // Without an input file the program reads /dev/null and meets the end at once, instead of
    // waiting on the test's own input.
    const std::string command = "cd '" + folder.path + "' && '" QEL_PATH "' r --no-jit '" + source +
                                "' < '" + (input.empty() ? "/dev/null" : input) + "' > '" + out +
                                "' 2> '" + err + "'";
    const int status = std::system(command.c_str());
    command_run run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = contents(out);
    run.err = contents(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}
