// _splitpath and _makepath, narrow and wide, from one table each.
#include <gtest/gtest.h>
#include <string>
#include "files_test_port.h"
#include "files_test_text.h"

namespace {

// Drives the path splitting and joining functions through two tables, each row run once with
// narrow and once with wide text and compared with the same expected strings. Wide input is made
// with wide, and wide results come back through narrow_of so that one set of literals serves both.
// Two further tests cover what the split table can't show: null output pointers and parts too long
// for their buffers.
struct SplitCase {
    const char *path, *dir, *fname, *ext;
};

// The directory runs through the last separator of either kind, and the extension starts at the
// last dot after it. So "a.b\c" has no extension, and "/x/y.tar.gz" splits into "y.tar" and ".gz".
const SplitCase split_cases[] = {
    {"\\dir\\sub\\name.ext", "\\dir\\sub\\", "name", ".ext"},
    {"a.b\\c", "a.b\\", "c", ""},
    {"name", "", "name", ""},
    {"/x/y.tar.gz", "/x/", "y.tar", ".gz"},
    {"d/e\\f.g", "d/e\\", "f", ".g"},
    {"dir\\", "dir\\", "", ""},
    {".profile", "", "", ".profile"},
    {"name.", "", "name", "."},
    {"", "", "", ""},
};

// Keeps only the low byte of each unit, which is enough for the ASCII text of the tables.
std::string narrow_of(const WCHAR *text) {
    std::string out;
    for (; *text != 0; ++text) out.push_back((char)*text);
    return out;
}

TEST(SplitPath, NarrowAndWide) {
    for (const SplitCase &c : split_cases) {
        // The "?" shows that an empty drive was really written and not just left alone.
        char drive[260] = "?", dir[260], fname[260], ext[260];
        crt::_splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ("", drive) << c.path;
        EXPECT_STREQ(c.dir, dir) << c.path;
        EXPECT_STREQ(c.fname, fname) << c.path;
        EXPECT_STREQ(c.ext, ext) << c.path;

        WCHAR wdrive[260] = {'?', 0}, wdir[260], wfname[260], wext[260];
        // The temporary vector lives until the end of the full call, so its data pointer stays
        // valid throughout.
        crt::_wsplitpath(wide(std::string(c.path)).data(), wdrive, wdir, wfname, wext);
        EXPECT_EQ("", narrow_of(wdrive)) << c.path;
        EXPECT_EQ(c.dir, narrow_of(wdir)) << c.path;
        EXPECT_EQ(c.fname, narrow_of(wfname)) << c.path;
        EXPECT_EQ(c.ext, narrow_of(wext)) << c.path;
    }
}

TEST(SplitPath, NullOutputsAreSkipped) {
    char fname[260];
    crt::_splitpath("\\dir\\name.ext", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ("name", fname);
}

TEST(SplitPath, PartsAreCutAt259Characters) {
    const std::string long_dir(300, 'd'), long_name(300, 'n');
    const std::string path = long_dir + "\\" + long_name + ".e";
    // The directory part is 301 characters with its separator. A cut part fills indexes 0 to 258
    // and its 0 takes 259, so index 260 must still hold "#".
    std::string dir(400, '#'), fname(400, '#');
    crt::_splitpath(path.c_str(), nullptr, &dir[0], &fname[0], nullptr);
    EXPECT_EQ(std::string(259, 'd'), dir.c_str());
    EXPECT_EQ(std::string(259, 'n'), fname.c_str());
    EXPECT_EQ('#', dir[260]);  // nothing written past the 0
    EXPECT_EQ('#', fname[260]);
}

struct MakeCase {
    const char *dir, *fname, *ext, *path;
};

// A separator is added only when a non-empty directory lacks one, and a dot only when a non-empty
// extension lacks one. Null and "" both leave a part out.
const MakeCase make_cases[] = {
    {"\\tmp", "x", "txt", "\\tmp\\x.txt"},
    {"\\tmp", "x", ".txt", "\\tmp\\x.txt"},
    {"\\tmp", "x", nullptr, "\\tmp\\x"},
    {"\\tmp\\", "x", "txt", "\\tmp\\x.txt"},
    {"/tmp/", "x", "", "/tmp/x"},
    {nullptr, "x", "c", "x.c"},
    {"", "x", nullptr, "x"},
    {"\\dir", nullptr, "ext", "\\dir\\.ext"},
    {nullptr, nullptr, nullptr, ""},
};

// A vector can't stand for a null argument, so the flag tells the caller to pass nullptr in place
// of the data.
std::vector<WCHAR> wide_or_empty(const char *text, bool *given) {
    *given = text != nullptr;
    return wide(std::string(text != nullptr ? text : ""));
}

TEST(MakePath, NarrowAndWide) {
    for (const MakeCase &c : make_cases) {
        // Old text in the buffer matters for the row of nulls, where the function must still write
        // an empty string.
        char path[260] = "garbage";
        crt::_makepath(path, "ignored:", c.dir, c.fname, c.ext);
        EXPECT_STREQ(c.path, path);

        bool has_dir, has_fname, has_ext;
        std::vector<WCHAR> dir = wide_or_empty(c.dir, &has_dir);
        std::vector<WCHAR> fname = wide_or_empty(c.fname, &has_fname);
        std::vector<WCHAR> ext = wide_or_empty(c.ext, &has_ext);
        WCHAR wpath[260] = {'g', 0};
        crt::_wmakepath(wpath, nullptr, has_dir ? dir.data() : nullptr,
                        has_fname ? fname.data() : nullptr, has_ext ? ext.data() : nullptr);
        EXPECT_EQ(c.path, narrow_of(wpath));
    }
}

}  // namespace
