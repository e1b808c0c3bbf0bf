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

TEST(Errno, MapsPlatformErrors) {
  const struct {
    DWORD platform_error;
    int error_number;
  } cases[] = {
      {0, 0},     {1, 22},   {2, 2},     {3, 2},     {4, 24},   {5, 13},   {6, 9},
      {7, 12},    {8, 12},   {9, 12},    {10, 7},    {11, 8},   {12, 22},  {13, 22},
      {15, 2},    {16, 13},  {17, 18},   {18, 2},    {33, 13},  {53, 2},   {65, 13},
      {67, 2},    {80, 17},  {82, 13},   {83, 13},   {87, 22},  {89, 11},  {108, 13},
      {109, 32},  {112, 28}, {114, 9},   {128, 10},  {129, 10}, {130, 9},  {131, 22},
      {132, 13},  {145, 41}, {158, 13},  {161, 2},   {164, 11}, {167, 13}, {183, 17},
      {206, 2},   {215, 11}, {995, 4},   {1816, 12},
      // not in the table: two ranges, then invalid argument
      {14, 22},   {19, 13},  {20, 13},   {36, 13},   {37, 22},  {187, 22}, {188, 8},
      {195, 8},   {202, 8},  {203, 22},  {1815, 22}, {0xFFFFFFFE, 22},
  };
  for (const auto &c : cases) EXPECT_EQ(c.error_number, errno_after(c.platform_error)) << c.platform_error;
}

TEST(Errno, KeepsTheLatestErrorUntilANewOne) {
  EXPECT_EQ(13, errno_after(5));
  EXPECT_EQ(0xFFFFFFFFu, GetLastError());  // taken
  EXPECT_EQ(13, *crt::_errno());
  EXPECT_EQ(crt::_errno(), crt::_errno());
  SetLastError(2);
  EXPECT_EQ(2, *crt::_errno());
}

std::string perror_output(const char *message) {
  testing::internal::CaptureStderr();
  crt::perror(message);
  return testing::internal::GetCapturedStderr();
}

TEST(Perror, WritesMessageAndErrorText) {
  SetLastError(2);
  EXPECT_EQ("open: No such file or directory\n", perror_output("open"));
  EXPECT_EQ("No such file or directory\n", perror_output(""));
  EXPECT_EQ("No such file or directory\n", perror_output(nullptr));
  const struct {
    int error_number;
    const char *text;
  } texts[] = {{0, "No error"},          {13, "Permission denied"},  {16, "Resource device"},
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
