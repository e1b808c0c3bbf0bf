// Child processes: fork and execv of the host command, a fixed table of the
// children started, waits and exit codes through waitpid.
#include <cerrno>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include "files_api.h"
#include "files_path.h"
#include "process_api.h"
#include "process_image.h"

namespace wince_process {

namespace {

struct Child {
  bool used;
  bool exited;
  pid_t pid;
  DWORD exit_code;
  char thread;  // its address is the child's thread handle
};

constexpr size_t child_limit = 32;
Child children[child_limit];

Child *child_of_process(HANDLE object) {
  for (Child &child : children)
    if (child.used && object == (HANDLE)&child) return &child;
  return nullptr;
}

bool is_thread_handle(HANDLE object) {
  for (Child &child : children)
    if (object == (HANDLE)&child.thread) return true;
  return false;
}

Child *free_child() {
  for (Child &child : children)
    if (!child.used) return &child;
  return nullptr;
}

void record_status(Child *child, int status) {
  child->exited = true;
  child->exit_code = WIFEXITED(status) ? (DWORD)WEXITSTATUS(status)
                                       : 128u + (DWORD)WTERMSIG(status);
}

// Reaps the child if it has ended (blocking when asked to); false on error.
bool poll_child(Child *child, bool block) {
  if (child->exited) return true;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(child->pid, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    wince_files::set_error_from_host(errno);
    return false;
  }
  if (result == child->pid) record_status(child, status);
  return true;
}

void pause_one_millisecond() {
  struct timespec pause = {0, 1000000};
  nanosleep(&pause, nullptr);
}

}  // namespace

bool owns(HANDLE object) {
  return child_of_process(object) != nullptr || is_thread_handle(object);
}

DWORD wait(HANDLE object, DWORD milliseconds) {
  Child *child = child_of_process(object);
  if (child == nullptr) {
    if (is_thread_handle(object)) return WAIT_OBJECT_0;
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (milliseconds == INFINITE) return poll_child(child, true) ? WAIT_OBJECT_0 : WAIT_FAILED;
  for (DWORD waited = 0;; ++waited) {
    if (!poll_child(child, false)) return WAIT_FAILED;
    if (child->exited) return WAIT_OBJECT_0;
    if (waited >= milliseconds) return WAIT_TIMEOUT;
    pause_one_millisecond();
  }
}

BOOL close(HANDLE object) {
  Child *child = child_of_process(object);
  if (child != nullptr) {
    poll_child(child, false);
    *child = Child{};
    return TRUE;
  }
  if (is_thread_handle(object)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace wince_process

using namespace wince_process;

BOOL CreateProcessW(LPCWSTR image, LPWSTR command_line, LPVOID, LPVOID, BOOL, DWORD, LPVOID,
                    LPCWSTR, LPVOID, PROCESS_INFORMATION *process) {
  HostCommand command;
  if (process == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!host_command(image, command_line, &command)) return FALSE;
  Child *child = free_child();
  if (child == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // Everything the child needs is built before the fork.
  std::vector<char *> argv;
  for (std::string &argument : command.arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    wince_files::set_error_from_host(errno);
    return FALSE;
  }
  if (pid == 0) {
    execv(command.program.c_str(), argv.data());
    _exit(127);
  }
  *child = Child{true, false, pid, STILL_ACTIVE, 0};
  process->hProcess = (HANDLE)child;
  process->hThread = (HANDLE)&child->thread;
  process->dwProcessId = (DWORD)pid;
  process->dwThreadId = (DWORD)pid;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE object, LPDWORD exit_code) {
  Child *child = child_of_process(object);
  if (child == nullptr || exit_code == nullptr) {
    SetLastError(child == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!poll_child(child, false)) return FALSE;
  *exit_code = child->exit_code;
  return TRUE;
}

DWORD GetCurrentProcessId(void) { return (DWORD)getpid(); }
