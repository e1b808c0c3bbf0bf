/*
 * Tells whether a link name is one of a fixed list, by exact comparison, so letter case and the
 * leading underscore both count.
 */
#include "runtime_names.h"

namespace dosbuild {

namespace {

const char *const kRoutines[] = {
    "_scanhex", "_printhex", "_sscandec", "_printdec", "_getword", "_f_fopen", "_f_fclose",
    "_f_fgetc", "_f_fputc",  "_fillmem",  "_dmpcode",  "_initqel", "_getsva",
};

}  // namespace

bool is_runtime_routine(const std::string &name) {
    for (const char *routine : kRoutines)
        if (name == routine) return true;
    return false;
}

}  // namespace dosbuild
