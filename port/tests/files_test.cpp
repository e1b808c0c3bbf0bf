// rename, remove, _unlink and _mktemp with their wide forms, on files in a
// fresh host directory; platform paths with "\" reach the host with "/".
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "files_test_port.h"
#include "files_test_text.h"

namespace {

// Runs the library's rename, delete and _mktemp functions on real files. Every Files test gets its
// own directory from mkdtemp; names go to the calls under test through platform_path, while
// host_path and exists use the host's form to create, record and look up the same files. The
// recorded paths in made_ are what TearDown deletes, so a file that is missing from the list keeps
// the directory from being removed. The _mktemp tests work out the expected digits from the
// process ID.
class Files : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/port_files_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        dir_ = name;
    }
    // Results are ignored because tests rename or delete some recorded files themselves. The files
    // must go first, since rmdir removes only an empty directory.
    void TearDown() override {
        for (const std::string &path : made_) unlink(path.c_str());
        rmdir(dir_.c_str());
    }
    // The platform's form of a path in the directory: "\" separators.
    std::string platform_path(const std::string &name) const {
        std::string path = dir_ + "/" + name;
        for (char &c : path)
            if (c == '/') c = '\\';
        return path;
    }
    // Records the path whether or not a file exists there yet, so it also serves for names that
    // the call under test will create.
    std::string host_path(const std::string &name) {
        made_.push_back(dir_ + "/" + name);
        return made_.back();
    }
    // A failed ASSERT_NE leaves only this helper, before fclose could get a null pointer; the
    // calling test goes on.
    void make_file(const std::string &name) {
        FILE *file = fopen(host_path(name).c_str(), "w");
        ASSERT_NE(nullptr, file);
        fclose(file);
    }
    bool exists(const std::string &name) {
        struct stat info;
        return stat((dir_ + "/" + name).c_str(), &info) == 0;
    }
    std::string dir_;
    std::vector<std::string> made_;
};

TEST_F(Files, RenameMovesAndNeverReplaces) {
    make_file("a");
    // Called only to record "b", which the rename below brings into being.
    host_path("b");
    EXPECT_EQ(0, crt::rename(platform_path("a").c_str(), platform_path("b").c_str()));
    EXPECT_FALSE(exists("a"));
    EXPECT_TRUE(exists("b"));
    make_file("c");
    // Both names exist here, a case where the host's own rename would replace "b" silently.
    EXPECT_EQ(-1, crt::rename(platform_path("c").c_str(), platform_path("b").c_str()));
    EXPECT_EQ(17, *crt::_errno());
    EXPECT_EQ(
        -1, crt::_wrename(wide(platform_path("missing")).data(), wide(platform_path("d")).data()));
    EXPECT_EQ(2, *crt::_errno());
}

TEST_F(Files, RemoveAndUnlinkInAllForms) {
    const char *names[] = {"r", "u", "wr", "wu"};
    for (const char *name : names) make_file(name);
    EXPECT_EQ(0, crt::remove(platform_path("r").c_str()));
    EXPECT_EQ(0, crt::_unlink(platform_path("u").c_str()));
    EXPECT_EQ(0, crt::_wremove(wide(platform_path("wr")).data()));
    EXPECT_EQ(0, crt::_wunlink(wide(platform_path("wu")).data()));
    for (const char *name : names) EXPECT_FALSE(exists(name)) << name;
    EXPECT_EQ(-1, crt::remove(platform_path("r").c_str()));
    EXPECT_EQ(2, *crt::_errno());
    EXPECT_EQ(-1, crt::_unlink(dir_.c_str()));  // a directory is no file
    EXPECT_EQ(13, *crt::_errno());
}

TEST_F(Files, PathsBeyondTheConversionLimitFailCleanly) {
    const std::string long_path = platform_path(std::string(300, 'n'));
    EXPECT_EQ(-1, crt::remove(long_path.c_str()));
    EXPECT_EQ(-1, crt::_unlink(long_path.c_str()));
    make_file("short");
    EXPECT_EQ(-1, crt::rename(platform_path("short").c_str(), long_path.c_str()));
    EXPECT_TRUE(exists("short"));
    // Ends in six X like a valid template, so the length alone is the reason for null; the buffer
    // must come back unchanged.
    std::string name_template = long_path + "XXXXXX";
    const std::string before = name_template;
    EXPECT_EQ(nullptr, crt::_mktemp(&name_template[0]));
    EXPECT_EQ(before, name_template);
}

// The last five decimal digits of the process ID, padded with zeros: 1234 gives "01234" and
// 1234567 gives "34567".
std::string five_digits_of_process() {
    char digits[8];
    snprintf(digits, sizeof digits, "%05u", (unsigned)(getpid() % 100000));
    return digits;
}

TEST_F(Files, MkTempTriesLettersUntilTheNameIsFree) {
    const std::string digits = five_digits_of_process();
    std::string name_template = platform_path("fileXXXXXX");
    // The result is the caller's own buffer, edited in place: XXXXXX becomes one letter and five
    // digits.
    EXPECT_EQ(&name_template[0], crt::_mktemp(&name_template[0]));
    EXPECT_EQ(platform_path("filea" + digits), name_template);

    make_file("filea" + digits);
    make_file("fileb" + digits);
    name_template = platform_path("fileXXXXXX");
    EXPECT_NE(nullptr, crt::_mktemp(&name_template[0]));
    EXPECT_EQ(platform_path("filec" + digits), name_template);

    // Expects the letter c again, because the narrow call only chose that name and left no file
    // behind.
    std::vector<WCHAR> wide_template = wide(platform_path("fileXXXXXX"));
    EXPECT_EQ(wide_template.data(), crt::_wmktemp(wide_template.data()));
    EXPECT_EQ(wide(platform_path("filec" + digits)), wide_template);
}

TEST_F(Files, MkTempGivesNullWhenAllLettersAreTaken) {
    const std::string digits = five_digits_of_process();
    for (char letter = 'a'; letter <= 'z'; ++letter)
        make_file("t" + std::string(1, letter) + digits);
    std::string name_template = platform_path("tXXXXXX");
    EXPECT_EQ(nullptr, crt::_mktemp(&name_template[0]));
    EXPECT_EQ(platform_path("tz" + digits), name_template);  // digits stay
}

TEST(MkTemp, NeedsSixTrailingX) {
    const std::string digits = five_digits_of_process();
    // With five X the digits replace all of them, and the character before them is "e" instead of
    // a sixth X, so the result is null with the buffer already changed.
    char five[] = "nameXXXXX";
    EXPECT_EQ(nullptr, crt::_mktemp(five));
    EXPECT_EQ("name" + digits, std::string(five));  // the digits stay
    char inner[] = "XXXXXXa";
    EXPECT_EQ(nullptr, crt::_mktemp(inner));
    EXPECT_STREQ("XXXXXXa", inner);
    char only_x[] = "XXXXX";
    EXPECT_EQ(nullptr, crt::_mktemp(only_x));
    EXPECT_EQ(nullptr, crt::_mktemp(nullptr));
}

}  // namespace
