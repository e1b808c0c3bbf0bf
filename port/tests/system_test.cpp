// system and _wsystem run commands in the platform's command processor,
// which the layer maps to the host's shell; getenv finds nothing.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "files_test_port.h"
#include "files_test_text.h"

namespace {

TEST(System, ReturnsTheExitCode) {
    EXPECT_EQ(0, crt::system(nullptr));
    EXPECT_EQ(0, crt::_wsystem(nullptr));
    EXPECT_EQ(0, crt::system("true"));
    EXPECT_EQ(3, crt::system("exit 3"));
    EXPECT_EQ(7, crt::_wsystem(wide(std::u16string(u"exit 7")).data()));
}

bool file_exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(System, RunsTheWholeCommandLine) {
    const std::string path = "/tmp/port_system_" + std::to_string(getpid());
    EXPECT_EQ(0, crt::system(("echo made > " + path + " && test -s " + path).c_str()));
    EXPECT_TRUE(file_exists(path));
    unlink(path.c_str());
}

// "/c ", the command and its 0 must fit in 260 characters.
TEST(System, CommandLinesBeyondTheLimitAreNotRun) {
    const std::string path = "/tmp/port_system_long_" + std::to_string(getpid());
    const std::string touch = "touch " + path + " #";
    const std::string longest = touch + std::string(256 - touch.size(), 'x');
    ASSERT_EQ(256u, longest.size());
    EXPECT_EQ(0, crt::system((longest + "x; exit 4").c_str()));
    EXPECT_EQ(0, crt::_wsystem(wide(longest + "x").data()));
    EXPECT_FALSE(file_exists(path));
    EXPECT_EQ(0, crt::system(longest.c_str()));
    EXPECT_TRUE(file_exists(path));
    unlink(path.c_str());
}

TEST(GetEnv, FindsNothing) {
    EXPECT_EQ(nullptr, crt::getenv("PATH"));
    EXPECT_EQ(nullptr, crt::getenv(""));
}

}  // namespace
