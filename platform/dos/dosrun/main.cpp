// dosrun: runs a DOS MZ executable on an emulated 8086 with the DOS services
// that generated programs use. Its exit status is the program's; 1 when
// standard output could not be written; 2 when dosrun cannot run the program
// or the program asks for something that dosrun does not provide; 3 when the
// step bound was reached.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "abort_guard.h"
#include "program.h"
#include "qel_toolkit_version.h"
#include "standard_console.h"

namespace {

using namespace dosrun;

constexpr int kStatusOutputFailed = 1;
const char kUsage[] = "usage: dosrun [--max-steps N] PROG.EXE\n";
const char kHelp[] = "Runs the DOS executable PROG.EXE on an emulated 8086 (1 MiB, real mode)\n"
                     "with the DOS services of interrupt 21h: functions 00h, 01h, 02h, 3Dh-40h\n"
                     "and 4Ch. Only files in the current directory and below can be opened.\n"
                     "\n"
                     "  --max-steps N  run at most N instructions\n"
                     "  -h, --help     show this help\n"
                     "  --version      show the version\n"
                     "\n"
                     "Exit status: the program's; 1 when standard output could not be written;\n"
                     "2 when the program cannot be loaded or run, or asks for something dosrun\n"
                     "does not provide (one line on standard error names it and its CS:IP);\n"
                     "3 when the step bound was reached.\n";
// Anything larger cannot be a program for 640 KiB of memory.
constexpr std::streamoff kMaxFileSize = 0x100000;

struct Options {
    bool help = false;
    bool version = false;
    uint64_t max_steps = 0;
    std::string program;
    std::string error;  // what is wrong with the command line
};

bool parseCount(const char *text, uint64_t &count) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0) return false;
    count = value;
    return true;
}

// False when the command line is not usable; options.error may say why.
bool parseOptions(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(arg, "--max-steps") == 0) {
            if (i + 1 >= argc || !parseCount(argv[++i], options.max_steps)) return false;
        } else if (arg[0] == '-') {
            options.error = std::string("unknown option ") + arg;
            return false;
        } else if (!options.program.empty() || arg[0] == '\0') {
            return false;
        } else {
            options.program = arg;
        }
    }
    return options.help || options.version || !options.program.empty();
}

int complain(const std::string &message) {
    const std::string line = complaintLine(message);
    std::fputs(line.c_str(), stderr);
    return kStatusFailure;
}

bool readFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    // A directory opens as a stream of unknown size; say what it is.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileSize) {
        error = size < 0 ? "cannot read" : "too large for DOS memory";
        return false;
    }
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char *>(bytes.data()), size);
    if (!in) {
        error = "cannot read";
        return false;
    }
    return true;
}

// Standard output that could not be written is a failure of its own.
int outputWritten() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return complain(std::string("cannot write standard output: ") + std::strerror(errno)),
               kStatusOutputFailed;
    return 0;
}

int showHelp() {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return outputWritten();
}

int showVersion() {
    std::fputs("dosrun " QEL_TOOLKIT_VERSION "\n", stdout);
    return outputWritten();
}

int run(const Options &options) {
    std::vector<uint8_t> file;
    std::string error;
    if (!readFile(options.program, file, error)) return complain(options.program + ": " + error);
    dos::StandardConsole console;
    guardEmulatorAborts(console);
    int status = runExecutable(file, options.program, options.max_steps, console, watchForAborts);
    console.flush();
    if (console.outputError() != 0) {
        complain(std::string("cannot write standard output: ") +
                 std::strerror(console.outputError()));
        return kStatusOutputFailed;
    }
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        if (!options.error.empty()) complain(options.error);
        std::fputs(kUsage, stderr);
        return kStatusFailure;
    }
    if (options.help) return showHelp();
    if (options.version) return showVersion();
    return run(options);
}
