// system and _wsystem: the command runs in the platform's command processor
// "\windows\cmd.exe" with the command line "/c <command>".
#include "files_wide.h"
#include "process_api.h"
#include "system_crt.h"

namespace {

const WCHAR command_processor[] = {'\\', 'w', 'i', 'n', 'd', 'o', 'w', 's', '\\',
                                   'c',  'm', 'd', '.', 'e', 'x', 'e', 0};
const WCHAR run_switch[] = {'/', 'c', ' '};
constexpr size_t switch_length = sizeof run_switch / sizeof run_switch[0];

}  // namespace

// A command line that does not fit in 260 characters is not run (result 0).
int _wsystem(const WCHAR *command) {
    if (command == nullptr) return 0;
    const size_t length = port_files::text_length(command);
    if (switch_length + length + 1 > (size_t)port_files::path_limit) return 0;
    WCHAR command_line[port_files::path_limit];
    for (size_t i = 0; i < switch_length; ++i) command_line[i] = run_switch[i];
    for (size_t i = 0; i <= length; ++i) command_line[switch_length + i] = command[i];
    PROCESS_INFORMATION process;
    if (!CreateProcessW(command_processor, command_line, nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, nullptr, &process))
        return 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);  // the thread handle is of no use here either
    CloseHandle(process.hProcess);
    return (int)exit_code;
}

int crt_system(const char *command) {
    if (command == nullptr) return 0;
    port_files::WidePath wide;
    if (!port_files::widen(command, &wide)) return 0;
    return _wsystem(wide.text);
}
