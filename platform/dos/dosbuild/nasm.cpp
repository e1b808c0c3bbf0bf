#include "nasm.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_text.h"

#ifndef DOSBUILD_NASM_PATH
#define DOSBUILD_NASM_PATH "nasm"
#endif

namespace dosbuild {

namespace {

constexpr int kCannotRun = 127;  // the child's status when exec fails

// The NASM program: DOSBUILD_NASM from the environment, else the one found at build time.
std::string nasm_program() {
    const char *env = std::getenv("DOSBUILD_NASM");
    return env && *env ? env : DOSBUILD_NASM_PATH;
}

// Runs argv with its standard output and error in the file log; the exit
// status, or -1 when it could not be started or did not exit.
int run(const std::vector<std::string> &argv, const std::string &log) {
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) _exit(kCannotRun);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        execvp(args[0], args.data());
        _exit(kCannotRun);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The temporary folder that holds NASM's input, output and messages; it and
// everything in it go when the run ends.
struct TempFolder {
    std::string path;

    bool make(std::string &error) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dosbuild.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            error = "cannot make a temporary folder " + pattern + ": " + std::strerror(errno);
            return false;
        }
        path = name.data();
        return true;
    }

    std::string file(const char *name) const { return path + "/" + name; }

    ~TempFolder() {
        if (path.empty()) return;
        for (const char *name : {"in.asm", "out.bin", "nasm.log"}) unlink(file(name).c_str());
        rmdir(path.c_str());
    }
};

}  // namespace

NasmResult run_nasm(const std::string &text, bool strict, std::vector<uint8_t> &binary,
                    std::string &messages) {
    binary.clear();
    messages.clear();
    TempFolder tmp;
    if (!tmp.make(messages)) return NasmResult::failed;
    const std::string in = tmp.file("in.asm"), out = tmp.file("out.bin"),
                      log = tmp.file("nasm.log");
    if (!write_file(in, text.data(), text.size(), messages)) return NasmResult::failed;
    std::vector<std::string> argv = {nasm_program(), "-f", "bin", strict ? "-Werror" : "-w-all",
                                     "-o",           out,  in};
    int rc = run(argv, log);
    if (rc < 0 || rc == kCannotRun) {
        messages = "cannot run " + nasm_program();
        return NasmResult::failed;
    }
    if (!read_file(log, messages)) {
        messages = "cannot read nasm's messages in " + log;
        return NasmResult::failed;
    }
    if (rc != 0) return NasmResult::refused;
    std::string bin;
    if (!read_file(out, bin)) {
        messages = "cannot read nasm's output " + out;
        return NasmResult::failed;
    }
    binary.assign(bin.begin(), bin.end());
    return NasmResult::built;
}

}  // namespace dosbuild
