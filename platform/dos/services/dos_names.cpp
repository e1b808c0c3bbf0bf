#include "dos_names.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace dos {
namespace {

// Refuses names that point above or beside the current directory.
bool staysBelow(const std::string &name) {
    if (name.find(':') != std::string::npos) return false;  // drive or device
    if (name[0] == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

DosError errorFor(int host_errno) {
    switch (host_errno) {
        case ENOENT: return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return kPathNotFound;
        default: return kAccessDenied;
    }
}

std::string realPath(const std::string &path, int &host_errno) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    host_errno = resolved ? 0 : errno;
    return resolved ? std::string(resolved.get()) : std::string();
}

bool inside(const std::string &path, const std::string &directory) {
    if (directory == "/") return true;
    return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
           path[directory.size()] == '/';
}

// The error for a name that does not resolve. The deepest directory on its
// way that exists decides: one that a link puts outside refuses the name
// like any name there, so that nothing is learnt about the host's files; a
// missing file in a missing directory is "path not found", as on DOS.
// name is the host path: the program's name in its folder.
DosResult missingName(const std::string &name, size_t name_start, const std::string &here,
                      int host_errno) {
    bool parent_exists = true;
    for (size_t cut = name.rfind('/'); cut != std::string::npos && cut >= name_start;
         cut = cut == 0 ? std::string::npos : name.rfind('/', cut - 1)) {
        int parent_errno = 0;
        std::string parent = realPath(name.substr(0, cut + 1), parent_errno);
        if (!parent.empty()) {
            if (parent != here && !inside(parent, here)) return DosResult::failure(kAccessDenied);
            break;
        }
        parent_exists = false;
    }
    if (host_errno == ENOENT && !parent_exists) return DosResult::failure(kPathNotFound);
    return DosResult::failure(errorFor(host_errno));
}

}  // namespace

DosResult resolveDosName(const std::string &dos_name, const std::string &folder,
                         std::string &host_path) {
    if (dos_name.empty()) return DosResult::failure(kFileNotFound);
    std::string name = dos_name;
    for (char &c : name)
        if (c == '\\') c = '/';
    if (!staysBelow(name)) return DosResult::failure(kAccessDenied);

    int host_errno = 0;
    std::string here = realPath(folder.empty() ? "." : folder, host_errno);
    if (here.empty()) return DosResult::failure(kAccessDenied);
    const std::string prefix = folder.empty() ? "" : folder + "/";
    std::string target = realPath(prefix + name, host_errno);
    if (target.empty()) return missingName(prefix + name, prefix.size(), here, host_errno);
    if (!inside(target, here)) return DosResult::failure(kAccessDenied);
    host_path = target;
    return DosResult::success(0);
}

}  // namespace dos
