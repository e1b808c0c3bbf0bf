// Core-library process services: start a program, wait for it, take its
// exit code, close its handles. The command processor "\windows\cmd.exe"
// with a command line "/c <command>" runs <command> in the host's shell.
#pragma once
#include "system_types.h"

extern "C" {
BOOL CreateProcessW(LPCWSTR image, LPWSTR command_line, LPVOID process_security,
                    LPVOID thread_security, BOOL inherit_handles, DWORD creation_flags,
                    LPVOID environment, LPCWSTR current_directory, LPVOID startup_info,
                    PROCESS_INFORMATION *process);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
DWORD GetCurrentProcessId(void);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL CloseHandle(HANDLE object);
}

namespace wince_process {

// The handles CreateProcessW makes, for the layer's generic handle calls.
bool owns(HANDLE object);
DWORD wait(HANDLE object, DWORD milliseconds);
BOOL close(HANDLE object);

}  // namespace wince_process
