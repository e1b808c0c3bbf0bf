// dosbuild's checker and translator on one input text, taken as an .ASM file:
// alone, and when it declares externals, linked with a second file that gives
// the thirteen routines of rtlib as public labels (rtlib's own text is fixed,
// so only the names it shares with the input matter here, and the stand-in is
// much faster to read). Everything runs in process and touches no file; NASM
// is not run.
//
// Beyond not crashing: a text that translates must give NASM text that says
// only what dosbuild meant, printable characters and line ends, and no NASM
// preprocessor line but the %line marks that dosbuild writes itself; one that
// does not gives messages, each of printable characters and line ends; and
// the same text translated again gives the same result.
//
// The inputs in corpus/ (named by their SHA-1, as libFuzzer names what it
// adds) are qel's TASM text of sample/sample.qel, the first 400 lines of its
// text of kernel/kernel.qel with its last two, the templates fixture of the
// dosbuild tests in qel's frame, and that folder's two-file link (prog.asm,
// lib.asm).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "diag.h"
#include "file_text.h"
#include "link.h"
#include "module.h"

namespace {

const char *const kRtlibNames[] = {"_scanhex", "_printhex", "_sscandec", "_printdec", "_getword",
                                   "_f_fopen", "_f_fclose", "_f_fgetc",  "_f_fputc",  "_fillmem",
                                   "_dmpcode", "_initqel",  "_getsva"};

const std::string &rtlib_stand_in() {
    static const std::string text = [] {
        std::string publics, labels;
        for (const char *name : kRtlibNames) {
            publics += "public " + std::string(name) + "\n";
            labels += std::string(name) + ":\n";
        }
        return ".model tiny\n" + publics + ".code\n" + labels +
               " ret\n.data?\nroom db 16 dup (?)\nend\n";
    }();
    return text;
}

// The stand-in as loaded, the second file of a link: the same text every
// time, so it is read once.
const dosbuild::Module &rtlib_stand_in_module() {
    static const dosbuild::Module module = [] {
        dosbuild::Module loaded;
        dosbuild::Diagnostics diag;
        dosbuild::load_module("rtlib.asm", rtlib_stand_in(), 2, loaded, diag);
        if (diag.any()) std::abort();
        return loaded;
    }();
    return module;
}

// The bytes the checks below refuse, as sets for strcspn: the control
// characters but the line end, and for NASM text the bytes from 80h up as
// well, which messages may quote. strcspn stops at a NUL too, which is a
// control character, and finds any of them without a test per byte.
struct ByteSet {
    char bytes[160];  // the bytes, then NUL
};

constexpr ByteSet make_refused(bool with_high_bytes) {
    ByteSet set{};
    size_t count = 0;
    for (int c = 1; c < 0x20; ++c)
        if (c != '\n') set.bytes[count++] = static_cast<char>(c);
    set.bytes[count++] = 0x7F;
    if (with_high_bytes)
        for (int c = 0x80; c < 0x100; ++c) set.bytes[count++] = static_cast<char>(c);
    return set;
}

constexpr ByteSet kControls = make_refused(false);
constexpr ByteSet kNotInNasmText = make_refused(true);

// The text from start on holds no byte of the set.
bool holds_none(const std::string &text, size_t start, const ByteSet &set) {
    return std::strcspn(text.c_str() + start, set.bytes) == text.size() - start;
}

// The text from start on holds printable characters and line ends only.
bool printable_lines(const std::string &text, size_t start) {
    return holds_none(text, start, kControls);
}

// Read in place, line by line: a copy of every line cost more than the check.
bool plain_nasm_text(const std::string &text) {
    size_t start = 0;
    while (start < text.size()) {
        // "%line " holds no line end, so the compare never passes one.
        if (text[start] == '%' && text.compare(start, 6, "%line ") != 0) return false;
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return holds_none(text, 0, kNotInNasmText);
}

// The NASM text and the messages of one translation, as one text, once its
// result passed the checks.
std::string checked_result(bool ok, std::string nasm_text, const dosbuild::Diagnostics &diag) {
    if (ok == diag.any()) std::abort();  // success exactly when nothing was refused
    if (ok && !plain_nasm_text(nasm_text)) std::abort();
    std::string result = std::move(nasm_text);
    for (const dosbuild::Diagnostic &d : diag.all()) {
        if (d.message.empty()) std::abort();
        result += '\n';
        const size_t message_start = result.size();
        dosbuild::append_formatted(result, d);
        if (!printable_lines(result, message_start)) std::abort();
    }
    return result;
}

std::string translate(const std::vector<dosbuild::Source> &sources) {
    dosbuild::LinkOutput out;
    dosbuild::Diagnostics diag;
    const bool ok = dosbuild::translate_sources(sources, out, diag);
    return checked_result(ok, std::move(out.nasm_text), diag);
}

// The files, each loaded without errors, linked.
std::string translate(const std::vector<const dosbuild::Module *> &modules) {
    dosbuild::LinkOutput out;
    dosbuild::Diagnostics diag;
    const bool ok = dosbuild::translate_modules(modules, out, diag);
    return checked_result(ok, std::move(out.nasm_text), diag);
}

}  // namespace

// The text is translated alone twice: once loaded here, as translate_sources
// loads it, and once by translate_sources itself. The linked translation
// takes the file as loaded the first time, since loading it again gives the
// same (the two translations alone show it). A text that does not load
// gives the same messages linked as alone, since a link stops once a file
// is refused and the stand-in loads without any, so it is linked only when
// it loads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<dosbuild::Source> alone{
        {"fuzz.asm", std::string(reinterpret_cast<const char *>(data), size)}};
    dosbuild::Module input;
    dosbuild::Diagnostics load_diag;
    dosbuild::load_module(alone[0].path, alone[0].text, 1, input, load_diag);
    const bool loaded = !load_diag.any();
    const std::string first =
        loaded ? translate({&input}) : checked_result(false, std::string(), load_diag);
    // The same text gives the same result every time: nothing of a run stays.
    if (first != translate(alone)) std::abort();
    if (loaded && alone[0].text.find("extrn") != std::string::npos)
        translate({&input, &rtlib_stand_in_module()});
    return 0;
}
