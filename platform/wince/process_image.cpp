// The platform's command processor maps to the host shell: "/c <command>"
// becomes sh -c <command>. Any other image is the host program at the
// mapped path, given the blank-separated words of the command line.
#include "process_image.h"
#include <cerrno>
#include <unistd.h>
#include "files_api.h"
#include "lasterror.h"
#include "files_path.h"

namespace wince_process {

namespace {

const char command_processor[] = "/windows/cmd.exe";
const char host_shell[] = "/bin/sh";

bool same_ignoring_case(const std::string &a, const char *b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? (char)(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return i == a.size() && b[i] == 0;
}

std::vector<std::string> words_of(const std::string &line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

bool host_command(LPCWSTR image, LPCWSTR command_line, HostCommand *command) {
    if (image == nullptr || image[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string program = wince_files::host_path(image);
    const std::string line = wince_files::utf8_of(command_line);
    if (same_ignoring_case(program, command_processor)) {
        if (line.size() < 3 || line[0] != '/' || (line[1] | 0x20) != 'c' || line[2] != ' ') {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        command->program = host_shell;
        command->arguments = {"sh", "-c", line.substr(3)};
        return true;
    }
    if (access(program.c_str(), X_OK) != 0) {
        wince_files::set_error_from_host(errno);
        return false;
    }
    command->program = program;
    command->arguments = words_of(line);
    command->arguments.insert(command->arguments.begin(), program);
    return true;
}

}  // namespace wince_process
