// File names that a DOS program passes to function 3Dh, mapped to host paths.
// A program reaches its folder (the current directory, or the folder its
// host names) and what lies below it, nothing else: absolute names, drive
// letters and ".." are refused with "access denied", and so is a name whose
// real path (after symbolic links) leaves the folder.
#pragma once

#include <string>

#include "dos_errors.h"

namespace dos {

// On success host_path holds the real path of the existing file. folder
// names the program's folder; empty, the current directory.
DosResult resolveDosName(const std::string &dos_name, const std::string &folder,
                         std::string &host_path);

}  // namespace dos
