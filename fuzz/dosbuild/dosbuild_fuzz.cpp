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
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// What a byte is to the checks below: a line end or a printable ASCII
// character (0), a control character (kControl), or a byte from 80h up
// (kHigh), which messages may quote but NASM text may not hold.
enum : uint8_t { kControl = 1, kHigh = 2 };

constexpr std::array<uint8_t, 256> make_byte_kinds() {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0; c < 0x20; ++c) kinds[c] = kControl;
    kinds['\n'] = 0;
    kinds[0x7F] = kControl;
    for (int c = 0x80; c < 0x100; ++c) kinds[c] = kHigh;
    return kinds;
}

constexpr std::array<uint8_t, 256> kByteKinds = make_byte_kinds();

// The kinds of byte the text holds from start on, together; one pass, no
// test per byte.
uint8_t byte_kinds(const std::string &text, size_t start = 0) {
    uint8_t kinds = 0;
    for (size_t i = start; i < text.size(); ++i)
        kinds |= kByteKinds[static_cast<unsigned char>(text[i])];
    return kinds;
}

// The text from start on holds printable characters and line ends only.
bool printable_lines(const std::string &text, size_t start) {
    return (byte_kinds(text, start) & kControl) == 0;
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
    return byte_kinds(text) == 0;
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
