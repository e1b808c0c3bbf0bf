// Process start, wait and exit codes: the platform's command processor runs
// commands in the host's shell, other images are host programs.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>
#include "lasterror.h"
#include "process_api.h"

namespace {

std::vector<WCHAR> wide(const std::string &ascii) {
    std::vector<WCHAR> out(ascii.begin(), ascii.end());
    out.push_back(0);
    return out;
}

// Runs the image with the command line to its end: the exit code, or -1
// when it did not start.
int64_t run(const std::string &image, const std::string &command_line) {
    std::vector<WCHAR> image_text = wide(image), line = wide(command_line);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(image_text.data(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, nullptr, &process))
        return -1;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hThread, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 0));
    DWORD exit_code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &exit_code));
    EXPECT_TRUE(CloseHandle(process.hThread));
    EXPECT_TRUE(CloseHandle(process.hProcess));
    EXPECT_FALSE(CloseHandle(process.hProcess));
    return exit_code;
}

TEST(Process, CommandProcessorRunsTheHostShell) {
    EXPECT_EQ(5, run("\\windows\\cmd.exe", "/c exit 5"));
    EXPECT_EQ(0, run("\\Windows\\CMD.EXE", "/c test 2 -gt 1 && true"));
    EXPECT_EQ(128 + 9, run("\\windows\\cmd.exe", "/c kill -9 $$"));
}

TEST(Process, CommandProcessorNeedsARunSwitch) {
    EXPECT_EQ(-1, run("\\windows\\cmd.exe", "exit 5"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(Process, OtherImagesAreHostPrograms) {
    EXPECT_EQ(0, run("\\bin\\test", "-d /tmp"));
    EXPECT_EQ(1, run("\\bin\\test", "-d /nonexistent/dir"));
    EXPECT_EQ(-1, run("\\no\\such\\program", ""));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(Process, ExitCodeOfARunningChildIsStillActive) {
    int pipe_ends[2];
    ASSERT_EQ(0, pipe(pipe_ends));
    // The child reads from a pipe whose writing end only the test holds (it
    // is closed in the child on exec): it cannot end before the test closes it.
    ASSERT_EQ(0, fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC));
    std::vector<WCHAR> image = wide("\\windows\\cmd.exe");
    std::vector<WCHAR> line = wide("/c read line <&" + std::to_string(pipe_ends[0]));
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(image.data(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, nullptr, &process));
    DWORD exit_code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &exit_code));
    EXPECT_EQ(STILL_ACTIVE, exit_code);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process.hProcess, 0));
    close(pipe_ends[1]);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, INFINITE));
    close(pipe_ends[0]);
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &exit_code));
    EXPECT_EQ(1u, exit_code);  // read found the end of its input
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST(Process, CurrentProcessIdentifier) { EXPECT_EQ((DWORD)getpid(), GetCurrentProcessId()); }

}  // namespace
