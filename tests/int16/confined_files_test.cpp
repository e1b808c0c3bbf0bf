// The DOS file services of "intbios 21" keep to the folder a host gives
// with qel_confine_files: the same name opens the file there, never the one
// in the host's working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "qelvm.h"

namespace {

// Opens victim.txt for writing (3Dh, AL = 2) and prints the handle or the
// error code; on handle 5 writes "EVIL" over its start (40h) and prints the
// count written.
const char *const overwrite_victim =
    " r1=@name\n r0=3D02\n intbios 21\n printhex\n r1=FFFFFFFB\n r0=r0+r1\n bz @write\n r0=0\n "
    "exit\n"
    ":write\n r0=5\n rB=r0\n r0=4\n r2=r0\n r1=@text\n r0=4000\n intbios 21\n printhex\n r0=0\n"
    " exit\n:name\nascii victim.txt\n:text\nascii EVIL\n";

std::string contents(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string &path, const char *text) { std::ofstream(path) << text; }

// Runs the program confined to folder (none: unconfined) in the working
// directory work; its output.
std::string run_in(const std::string &work, const char *folder) {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here) || chdir(work.c_str()) != 0) return "no working directory";
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    qel_machine *m = qel_open();
    qel_set_streams(m, nullptr, out);
    qel_set_messages(m, nullptr);
    qel_confine_files(m, folder);
    EXPECT_EQ(qel_assemble_text(m, "victim", overwrite_victim), 0);
    EXPECT_EQ(qel_run(m), 0);
    qel_close(m);
    std::fclose(out);
    const std::string printed(text, size);
    std::free(text);
    EXPECT_EQ(chdir(here), 0);
    return printed;
}

TEST(ConfinedDosFiles, OpenOnlyInTheFolderTheHostGives) {
    char made[] = "/tmp/qel16-confined.XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string work = made, folder = work + "/files";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    put(work + "/victim.txt", "precious");

    // The folder has no victim.txt: the open fails with "file not found".
    EXPECT_EQ(run_in(work, folder.c_str()), " 2 ");
    EXPECT_EQ(contents(work + "/victim.txt"), "precious");

    // With one there, that one is written.
    put(folder + "/victim.txt", "harmless");
    EXPECT_EQ(run_in(work, folder.c_str()), " 5  4 ");
    EXPECT_EQ(contents(folder + "/victim.txt"), "EVILless");
    EXPECT_EQ(contents(work + "/victim.txt"), "precious");

    // Unconfined, the working directory's file is the program's.
    EXPECT_EQ(run_in(work, nullptr), " 5  4 ");
    EXPECT_EQ(contents(work + "/victim.txt"), "EVILious");

    for (const std::string &f : {folder + "/victim.txt", work + "/victim.txt"})
        std::remove(f.c_str());
    rmdir(folder.c_str());
    rmdir(made);
}

}  // namespace
