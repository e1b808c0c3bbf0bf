// Child processes: fork and execv of the host command; the child is an
// object of the handle table, waited for and reaped through waitpid.
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include "files_path.h"
#include "handles.h"
#include "lasterror.h"
#include "process_api.h"
#include "process_image.h"
#include "threadctl.h"

namespace wince_process {

namespace {

class ChildProcess : public wce::KernelObject {
public:
    ~ChildProcess() override {
        if (pid_ <= 0) return;
        const DWORD caller_error = GetLastError();
        Poll(false);  // reap it if it has ended; never block here
        SetLastError(caller_error);
    }
    void Started(pid_t pid) { pid_ = pid; }
    DWORD Wait(DWORD milliseconds) override;
    bool ExitCode(DWORD *exit_code);

private:
    // Reaps the child when it has ended (waiting for that if asked to);
    // false with the last error set when it cannot be asked.
    bool Poll(bool block, bool *exited = nullptr);

    std::mutex lock_;
    pid_t pid_ = 0;
    bool exited_ = false;
    DWORD exit_code_ = STILL_ACTIVE;
};

// The child's main thread: it ends when the child does.
class ChildThread : public wce::KernelObject {
public:
    explicit ChildThread(std::shared_ptr<ChildProcess> process) : process_(std::move(process)) {}
    DWORD Wait(DWORD milliseconds) override { return process_->Wait(milliseconds); }

private:
    std::shared_ptr<ChildProcess> process_;
};

bool ChildProcess::Poll(bool block, bool *exited) {
    std::lock_guard<std::mutex> guard(lock_);
    if (exited != nullptr) *exited = exited_;
    if (exited_) return true;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        wince_files::set_error_from_host(errno);
        return false;
    }
    if (result == pid_) {
        exited_ = true;
        exit_code_ =
            WIFEXITED(status) ? (DWORD)WEXITSTATUS(status) : 128u + (DWORD)WTERMSIG(status);
        if (exited != nullptr) *exited = true;
    }
    return true;
}

DWORD ChildProcess::Wait(DWORD milliseconds) {
    if (milliseconds == INFINITE) return Poll(true) ? WAIT_OBJECT_0 : WAIT_FAILED;
    for (DWORD waited = 0;; ++waited) {
        bool exited = false;
        if (!Poll(false, &exited)) return WAIT_FAILED;
        if (exited) return WAIT_OBJECT_0;
        if (waited >= milliseconds) return WAIT_TIMEOUT;
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

bool ChildProcess::ExitCode(DWORD *exit_code) {
    if (!Poll(false)) return false;
    std::lock_guard<std::mutex> guard(lock_);
    *exit_code = exit_code_;
    return true;
}

}  // namespace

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
    // The handles exist before the child does, so that a full table leaves
    // no child behind.
    auto child = std::make_shared<ChildProcess>();
    const HANDLE process_handle = wce::InsertHandle(child);
    if (process_handle == nullptr) return FALSE;
    const HANDLE thread_handle = wce::InsertHandle(std::make_shared<ChildThread>(child));
    if (thread_handle == nullptr) {
        CloseHandle(process_handle);
        return FALSE;
    }
    std::vector<char *> argv;  // everything the child needs is built before the fork
    for (std::string &argument : command.arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        const int fork_error = errno;
        CloseHandle(thread_handle);
        CloseHandle(process_handle);
        wince_files::set_error_from_host(fork_error);
        return FALSE;
    }
    if (pid == 0) {
        execv(command.program.c_str(), argv.data());
        _exit(127);
    }
    child->Started(pid);
    process->hProcess = process_handle;
    process->hThread = thread_handle;
    process->dwProcessId = (DWORD)pid;
    process->dwThreadId = (DWORD)pid;
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    const auto child = wce::LookupHandleAs<ChildProcess>(process);
    if (!child || exit_code == nullptr) {
        SetLastError(!child ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return child->ExitCode(exit_code) ? TRUE : FALSE;
}

DWORD GetCurrentProcessId(void) { return (DWORD)getpid(); }
