// Before an assembly writes anything: no output may be the source or another
// output, by any name (same_file compares devices and inodes), since writing
// it would destroy what the user gave.
#include "core/machine.h"
#include "same_file.h"

namespace {

struct named_output {
    const char *what;  // how the message calls it
    const char *file;
};

}  // namespace

void machine::check_apart(const char *source, const assembly_outputs &o) {
    const named_output outputs[] = {
        {"the TASM text", o.tasm},   {"the Intel text", o.intel}, {"the AT&T text", o.att},
        {"the bytes text", o.bytes}, {"the listing", o.listing},
    };
    const int n = sizeof outputs / sizeof outputs[0];
    // Each name looked up once.
    file_identity found[n] = {};
    for (int i = 0; i < n; i++)
        if (outputs[i].file) found[i] = identify_file(outputs[i].file);
    const file_identity source_found = source ? identify_file(source) : file_identity{};
    for (int i = 0; i < n; i++) {
        const named_output &out = outputs[i];
        if (!out.file) continue;
        if (source && same_file(found[i], source_found)) {
            diagnose(severity::error, "%s '%s' would overwrite the source '%s'", out.what, out.file,
                     source);
            finish(status_usage);
        }
        for (int k = 0; k < i; k++) {
            if (!outputs[k].file || !same_file(found[i], found[k])) continue;
            diagnose(severity::error, "%s '%s' would overwrite %s '%s'", out.what, out.file,
                     outputs[k].what, outputs[k].file);
            finish(status_usage);
        }
    }
}
