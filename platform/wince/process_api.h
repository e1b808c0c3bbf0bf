// Core-library process services: start a program, take its exit code, the
// own process identifier. The command processor "\windows\cmd.exe" with a
// command line "/c <command>" runs <command> in the host's shell. Waiting
// and closing go through the handle table (handles.h).
#pragma once
#include "handles.h"
#include "system_types.h"
#include "threadctl.h"  // STILL_ACTIVE

extern "C" {
BOOL CreateProcessW(LPCWSTR image, LPWSTR command_line, LPVOID process_security,
                    LPVOID thread_security, BOOL inherit_handles, DWORD creation_flags,
                    LPVOID environment, LPCWSTR current_directory, LPVOID startup_info,
                    PROCESS_INFORMATION *process);
// STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
DWORD GetCurrentProcessId(void);
}
