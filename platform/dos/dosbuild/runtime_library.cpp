/*
 * Looks for rtlib.asm in folders relative to the running program, then in the data folder set at
 * build time, and returns the first path that is a regular file or a link to one.
 */
#include "runtime_library.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#ifndef DOSBUILD_BINDIR_TO_DATADIR
#define DOSBUILD_BINDIR_TO_DATADIR "../share"
#endif
#ifndef DOSBUILD_DATADIR
#define DOSBUILD_DATADIR "/usr/local/share"
#endif

namespace dosbuild {

namespace {

const char kInDataFolder[] = "/qel/rtlib/rtlib.asm";

// The folder of the running program, or "" when the system does not say.
std::string program_folder() {
    char path[PATH_MAX];
    // readlink adds no closing NUL, so the string below is made from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string folder(path, static_cast<size_t>(n));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? "" : folder.substr(0, slash);
}

bool is_file(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string runtime_library_path() {
    std::vector<std::string> candidates;
    const std::string folder = program_folder();
    if (!folder.empty()) {
        candidates.push_back(folder + "/" DOSBUILD_BINDIR_TO_DATADIR + kInDataFolder);
        candidates.push_back(folder + "/share" + kInDataFolder);
    }
    candidates.push_back(DOSBUILD_DATADIR + std::string(kInDataFolder));
    for (const std::string &path : candidates)
        if (is_file(path)) return path;
    // The data folder's path is added in every case, so the list has a front even when the
    // program's folder is unknown.
    return candidates.front();
}

}  // namespace dosbuild
