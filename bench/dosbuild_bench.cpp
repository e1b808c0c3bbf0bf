// dosbuild_bench [--dump] [--lib LIB.asm] [--seconds S] FILE...: translates
// each TASM file with dosbuild's checker and translator (in process, no NASM
// run, as the fuzz target does), alone or, when it declares externals and
// --lib is given, linked with LIB.asm. For each file it prints the source
// lines translated per second over at least S seconds (default 1) of
// repeated translation, then the figure over all files.
//
// --dump prints each file's NASM text and messages instead, once, so that
// two builds' translations can be compared byte for byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "diag.h"
#include "file_text.h"
#include "link.h"

namespace {

struct Options {
    bool dump = false;
    double seconds = 1.0;
    std::string lib_path, lib_text;
    std::vector<std::string> files;
};

bool parse_options(int argc, char **argv, Options &opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dump") {
            opt.dump = true;
        } else if (arg == "--lib" && i + 1 < argc) {
            opt.lib_path = argv[++i];
            if (!dosbuild::read_file(opt.lib_path, opt.lib_text)) {
                std::fprintf(stderr, "cannot read %s\n", opt.lib_path.c_str());
                return false;
            }
        } else if (arg == "--seconds" && i + 1 < argc) {
            opt.seconds = std::atof(argv[++i]);
        } else {
            opt.files.push_back(arg);
        }
    }
    return !opt.files.empty();
}

size_t line_count(const std::string &text) { return dosbuild::split_lines(text).size(); }

// The sources of one file's translation: the file, and the library when the
// file needs it.
std::vector<dosbuild::Source> sources_of(const std::string &path, const std::string &text,
                                         const Options &opt) {
    std::vector<dosbuild::Source> sources{{path, text}};
    if (!opt.lib_path.empty() && text.find("extrn") != std::string::npos)
        sources.push_back({opt.lib_path, opt.lib_text});
    return sources;
}

void dump(const std::string &path, const std::vector<dosbuild::Source> &sources) {
    dosbuild::LinkOutput out;
    dosbuild::Diagnostics diag;
    const bool ok = dosbuild::translate_sources(sources, out, diag);
    std::printf("=== %s: %s\n%s", path.c_str(), ok ? "translated" : "refused",
                out.nasm_text.c_str());
    for (const dosbuild::Diagnostic &d : diag.all())
        std::printf("--- %s\n", dosbuild::format(d).c_str());
}

// Translates the sources again and again for at least the given time;
// returns the translations per second.
double translations_per_second(const std::vector<dosbuild::Source> &sources, double seconds) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    long runs = 0;
    double elapsed = 0;
    do {
        for (int i = 0; i < 10; ++i) {
            dosbuild::LinkOutput out;
            dosbuild::Diagnostics diag;
            dosbuild::translate_sources(sources, out, diag);
        }
        runs += 10;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    } while (elapsed < seconds);
    return static_cast<double>(runs) / elapsed;
}

}  // namespace

int main(int argc, char **argv) {
    Options opt;
    if (!parse_options(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: dosbuild_bench [--dump] [--lib LIB.asm] [--seconds S] FILE...\n");
        return 2;
    }
    double total_lines = 0, total_seconds = 0;
    for (const std::string &path : opt.files) {
        std::string text;
        if (!dosbuild::read_file(path, text)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<dosbuild::Source> sources = sources_of(path, text, opt);
        if (opt.dump) {
            dump(path, sources);
            continue;
        }
        size_t lines = 0;
        for (const dosbuild::Source &s : sources) lines += line_count(s.text);
        const double rate = translations_per_second(sources, opt.seconds);
        std::printf("%s: %zu lines, %.0f translations/s, %.0f lines/s\n", path.c_str(), lines, rate,
                    rate * static_cast<double>(lines));
        total_lines += static_cast<double>(lines);
        total_seconds += 1.0 / rate;
    }
    if (!opt.dump && total_seconds > 0)
        std::printf("all files: %.0f lines/s\n", total_lines / total_seconds);
    return 0;
}
