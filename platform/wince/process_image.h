// What CreateProcessW runs on the host: the program path and its arguments.
#pragma once
#include <string>
#include <vector>
#include "win32types.h"

namespace wince_process {

struct HostCommand {
    std::string program;
    std::vector<std::string> arguments;  // argument 0 included
};

// False (with the platform's last error set) when the image cannot run.
bool host_command(LPCWSTR image, LPCWSTR command_line, HostCommand *command);

}  // namespace wince_process
