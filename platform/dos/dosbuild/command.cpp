#include "command.h"

#include <cstdio>
#include <cstring>

#include "diag.h"
#include "file_text.h"
#include "link.h"
#include "qel_toolkit_version.h"
#include "runtime_library.h"
#include "same_file.h"

namespace dosbuild {

namespace {

// The bytes that a message writes as \xNN: the control characters but the
// line end, and DEL. NUL, which ends this text, is one of them too.
constexpr char kEscaped[] =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17"
    "\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F";

// Appends the text with those bytes written as \xNN, so that a message
// quoting the input cannot steer the terminal; runs of plain characters are
// found by strcspn, which stops at a NUL as at any byte of kEscaped, and
// appended whole.
void append_printable(std::string &out, const std::string &text) {
    size_t from = 0;
    while (from < text.size()) {
        const size_t plain = std::strcspn(text.c_str() + from, kEscaped);
        out.append(text, from, plain);
        from += plain;
        if (from == text.size()) break;
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(text[from]));
        out += code;
        ++from;
    }
}

}  // namespace

void append_formatted(std::string &text, const Diagnostic &d) {
    if (!d.file.empty()) {
        append_printable(text, d.file);
        if (d.line != 0) {
            text += ':';
            text += std::to_string(d.line);
        }
        text += ": ";
    }
    append_printable(text, d.message);
}

std::string format(const Diagnostic &d) {
    std::string text;
    text.reserve(d.file.size() + d.message.size() + 16);
    append_formatted(text, d);
    return text;
}

namespace {

const char *const kUsage = "usage: dosbuild -o PROG.EXE [--nasm FILE] PROG.ASM [MORE.ASM ...]\n"
                           "  assembles the TASM files into one tiny-model DOS executable;\n"
                           "  --nasm FILE also writes the NASM translation to FILE;\n"
                           "  --rtlib also links the toolkit's runtime library rtlib.asm;\n"
                           "  -h, --help shows this help; --version shows the version\n";

struct Options {
    std::string output, nasm_copy;
    std::vector<std::string> inputs;
    bool help = false;
    bool version = false;
    bool runtime_library = false;  // --rtlib: rtlib.asm is one more input
};

bool same_file(const std::string &a, const std::string &b) {
    return ::same_file(a.c_str(), b.c_str());
}

// The command line's options; false with the reason when it is wrong.
bool parse(const std::vector<std::string> &args, Options &o, std::string &error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "-h" || a == "--help") {
            o.help = true;
            return true;
        }
        if (a == "--version") {
            o.version = true;
            return true;
        }
        if (a == "--rtlib") {
            o.runtime_library = true;
            continue;
        }
        if (a == "-o" || a == "--nasm") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a file name";
                return false;
            }
            (a == "-o" ? o.output : o.nasm_copy) = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option '" + a + "'";
            return false;
        } else if (a.empty()) {
            error = "an empty file name";
            return false;
        } else {
            o.inputs.push_back(a);
        }
    }
    if (o.runtime_library) o.inputs.push_back(runtime_library_path());
    if (o.output.empty())
        error = "no executable named with -o";
    else if (o.inputs.empty())
        error = "no input file";
    return error.empty();
}

// An output must not overwrite an input or the other output.
bool outputs_apart(const Options &o, std::string &error) {
    std::vector<std::string> others = o.inputs;
    if (!o.nasm_copy.empty()) others.push_back(o.nasm_copy);
    for (const std::string &other : others)
        if (same_file(o.output, other)) {
            error = "the executable " + o.output + " would overwrite " + other;
            return false;
        }
    for (const std::string &input : o.inputs)
        if (!o.nasm_copy.empty() && same_file(o.nasm_copy, input)) {
            error = "the NASM copy " + o.nasm_copy + " would overwrite " + input;
            return false;
        }
    return true;
}

// The NASM copy holds this run's translation, even of a text that was
// refused, so that it can be read; a run that made none leaves none.
void write_nasm_copy(const std::string &path, const std::string &text, Diagnostics &diag) {
    if (text.empty()) {
        remove_plain_file(path);
        return;
    }
    std::string error;
    if (!write_file(path, text.data(), text.size(), error)) diag.error("", 0, error);
}

void report(const Diagnostics &diag, std::FILE *err) {
    for (const Diagnostic &d : diag.all()) std::fprintf(err, "dosbuild: %s\n", format(d).c_str());
}

}  // namespace

int run_command(const std::vector<std::string> &args, std::FILE *out, std::FILE *err) {
    Options o;
    std::string error;
    if (!parse(args, o, error) || (!(o.help || o.version) && !outputs_apart(o, error))) {
        // The error may quote an argument: its control characters are escaped.
        std::string shown;
        append_printable(shown, error);
        std::fprintf(err, "dosbuild: %s\n%s", shown.c_str(), kUsage);
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, out);
        std::fprintf(out, "the runtime library: %s\n", runtime_library_path().c_str());
        return 0;
    }
    if (o.version) {
        std::fputs("dosbuild " QEL_TOOLKIT_VERSION "\n", out);
        return 0;
    }
    Diagnostics diag;
    LinkOutput result;
    const bool built = link(o.inputs, result, diag);
    if (!o.nasm_copy.empty()) write_nasm_copy(o.nasm_copy, result.nasm_text, diag);
    if (!built || diag.any()) {
        report(diag, err);
        remove_plain_file(o.output);
        return 1;
    }
    std::vector<uint8_t> exe = make_exe(result.layout);
    if (!write_file(o.output, exe.data(), exe.size(), error)) {
        std::fprintf(err, "dosbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace dosbuild
