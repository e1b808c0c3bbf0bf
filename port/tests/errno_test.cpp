// The error cell behind _errno, fed from the platform's last-error value,
// and the texts of perror and _wperror.
#include <gtest/gtest.h>
#include "lasterror.h"
#include "files_test_port.h"
#include "files_test_text.h"

namespace {

int errno_after(DWORD platform_error) {
    SetLastError(platform_error);
    return *crt::_errno();
}

std::string perror_output(const char *message) {
    testing::internal::CaptureStderr();
    crt::perror(message);
    return testing::internal::GetCapturedStderr();
}

// Platform errors that the header of the layer does not name.
constexpr DWORD kWriteProtect = 19, kSharingViolation = 32, kDiskFull = 112,
                kDirectoryNotEmpty = 145, kBadExeFormat = 193, kOperationAborted = 995;

// What a program must learn from errno after a failed platform call, told by
// the text perror gives for it: each platform error by its meaning, the two
// ranges by one member each, and a code the run-time has no number for.
TEST(Errno, APlatformErrorBecomesTheErrorOfTheSameMeaning) {
    const struct {
        DWORD platform_error;
        const char *text;
    } cases[] = {
        {ERROR_SUCCESS, "No error"},
        {ERROR_FILE_NOT_FOUND, "No such file or directory"},
        {ERROR_PATH_NOT_FOUND, "No such file or directory"},
        {ERROR_ACCESS_DENIED, "Permission denied"},
        {ERROR_INVALID_HANDLE, "Bad file descriptor"},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough space"},
        {ERROR_ALREADY_EXISTS, "File exists"},
        {kDiskFull, "No space left on device"},
        {kDirectoryNotEmpty, "Directory not empty"},
        {kOperationAborted, "Interrupted function call"},
        {kWriteProtect, "Permission denied"},  // the protection and sharing errors
        {kSharingViolation, "Permission denied"},
        {kBadExeFormat, "Exec format error"},              // the program image errors
        {ERROR_CALL_NOT_IMPLEMENTED, "Invalid argument"},  // no number of its own
        {0xFFFFFFFEu, "Invalid argument"},
    };
    for (const auto &c : cases) {
        SetLastError(c.platform_error);
        EXPECT_EQ(std::string("x: ") + c.text + "\n", perror_output("x")) << c.platform_error;
    }
    EXPECT_EQ(13, errno_after(ERROR_ACCESS_DENIED));  // EACCES of the platform's run-time
}

TEST(Errno, KeepsTheLatestErrorUntilANewOne) {
    EXPECT_EQ(13, errno_after(5));
    EXPECT_EQ(0xFFFFFFFFu, GetLastError());  // taken
    EXPECT_EQ(13, *crt::_errno());
    EXPECT_EQ(crt::_errno(), crt::_errno());
    SetLastError(2);
    EXPECT_EQ(2, *crt::_errno());
}

TEST(Perror, WritesMessageAndErrorText) {
    SetLastError(2);
    EXPECT_EQ("open: No such file or directory\n", perror_output("open"));
    EXPECT_EQ("No such file or directory\n", perror_output(""));
    EXPECT_EQ("No such file or directory\n", perror_output(nullptr));
    const struct {
        int error_number;
        const char *text;
    } texts[] = {{0, "No error"},           {13, "Permission denied"},     {16, "Resource device"},
                 {38, "Filename too long"}, {42, "Illegal byte sequence"}, {43, "Unknown error"},
                 {99, "Unknown error"},     {-5, "Unknown error"}};
    for (const auto &t : texts) {
        *crt::_errno() = t.error_number;
        EXPECT_EQ(std::string("x: ") + t.text + "\n", perror_output("x")) << t.error_number;
    }
}

TEST(Perror, WideMessage) {
    SetLastError(5);
    testing::internal::CaptureStderr();
    crt::_wperror(wide(std::u16string(u"d\u00e9j\u00e0")).data());
    EXPECT_EQ("d\xc3\xa9j\xc3\xa0: Permission denied\n", testing::internal::GetCapturedStderr());
}

}  // namespace
