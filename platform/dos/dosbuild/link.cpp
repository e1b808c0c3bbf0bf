/*
 * Turns several TASM sources into one 16-bit program image. link reads the files,
 * translate_sources loads each into a Module numbered from 1, and translate_modules has a Linker
 * check publics, stack and entry point before it writes a single NASM text for all files. assemble
 * then runs NASM on that text and cuts a trailer off the output to learn the layout. Symbols of
 * different files are kept apart by a prefix, not by object files. A stage starts only if diag,
 * the shared list of errors, is still empty after the one before.
 */
#include "link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "file_text.h"
#include "module.h"
#include "nasm.h"
#include "runtime_names.h"
#include "translate.h"
#include "value.h"

namespace dosbuild {

namespace {

// Names of the link's own marks in the NASM text; no file's name can take
// this form, since every file's names get the prefix mN_.
const char *const kImageEnd = "dosbuild_image_end";
// Stands behind the last uninitialised data, so its address is where the program's memory ends.
const char *const kUdataEnd = "dosbuild_udata_end";
constexpr size_t kTrailerBytes = 12;  // image end, uninitialised end, entry: 32 bits each

// The name start in the second file becomes m2_start, so two files may use one name for different
// things.
std::string nasm_name(int module, const std::string &name) {
    std::string text;
    text.reserve(name.size() + 4);
    text += 'm';
    append_decimal(text, static_cast<uint32_t>(module));
    text += '_';
    text += name;
    return text;
}

// A file's path as NASM's %line directive may hold it: on one line.
std::string line_directive_name(const std::string &path) {
    std::string name = path;
    // A line feed in the path would end the directive early and leave the rest as NASM text. Only
    // this copy changes; diagnostics keep the real path.
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return name;
}

// The state of one link, over modules that the caller keeps alive. publics must be complete before
// any text is made, since the resolver looks externs up there, and unknown_uses reaches diag only
// after the last segment.
struct Linker {
    // The module with index n stands at position n - 1, which collect_publics relies on to name
    // the other file.
    const std::vector<const Module *> &modules;
    Diagnostics &diag;
    std::map<std::string, int> publics;  // name -> module index
    uint32_t stack_top = 0;
    // A name that a file uses but nobody defines is reported once, at its
    // first use: the name the last translation could not find, if any, and
    // the first use of each such name by (module index, name).
    std::string unknown;
    std::map<std::pair<int, std::string>, Diagnostic> unknown_uses;

    void collect_publics() {
        for (const Module *m : modules)
            for (const auto &p : m->publics) {
                // The first file to make a name public keeps it; a later one is reported at its
                // own line.
                auto found = publics.find(p.first);
                if (found != publics.end())
                    diag.error(m->path, p.second,
                               "'" + p.first + "' is public in " +
                                   modules[found->second - 1]->path + " too");
                else
                    publics[p.first] = m->index;
            }
    }

    void find_stack() {
        for (const Module *m : modules) {
            // Zero means that the file gives no .stack. Several files may give one as long as the
            // values agree.
            if (!m->stack_top) continue;
            if (stack_top && stack_top != m->stack_top)
                diag.error(m->path, m->stack_line, ".stack differs from the one given before");
            stack_top = m->stack_top;
        }
        if (!stack_top) diag.error("", 0, "no file gives .stack");
    }

    std::string entry_text() {
        std::string entry;
        for (const Module *module : modules) {
            const Module &m = *module;
            if (m.entry.empty()) continue;
            if (!entry.empty())
                diag.error(m.path, m.entry_line, "a second entry point");
            else if (!m.has_label(m.entry))
                diag.error(m.path, m.entry_line,
                           "the entry '" + m.entry + "' is not a label of this file");
            else
                entry = nasm_name(m.index, m.entry);
        }
        // Left out when another error stands, since a rejected entry leaves the text empty too.
        if (entry.empty() && !diag.any())
            diag.error("", 0, "no file names an entry point after end");
        return entry;
    }

    // Makes the lookup that segment_text hands to translate: the file's own symbols first, then
    // its externs among the publics. The result refers to this Linker and to m, so both must
    // outlive it.
    Resolver resolver(const Module &m) {
        return [this, &m](const std::string &name, Resolved &r, std::string &error) {
            auto local = m.symbols.find(name);
            if (local != m.symbols.end()) {
                r.constant = local->second.kind == SymKind::constant;
                r.value = local->second.value;
                r.nasm = nasm_name(m.index, name);
                return true;
            }
            if (m.externs.count(name)) {
                auto pub = publics.find(name);
                if (pub == publics.end()) {
                    // Tells refuse that the statement failed for want of this name; segment_text
                    // clears it before each statement.
                    unknown = name;
                    error = joined({"undefined external '", name, "'"});
                    if (is_runtime_routine(name))
                        error += " (a routine of the runtime library: give rtlib/rtlib.asm as "
                                 "an input too, or --rtlib)";
                    return false;
                }
                // The prefix is that of the defining file: an extern put that the third file makes
                // public becomes m3_put.
                r.nasm = nasm_name(pub->second, name);
                return true;
            }
            unknown = name;
            error = joined({"undefined symbol '", name, "'"});
            return false;
        };
    }

    // A statement that did not translate: its error, or the first use of an
    // unknown name.
    void refuse(const Module &m, int line, const std::string &error) {
        if (unknown.empty()) {
            diag.error(m.path, line, error);
            return;
        }
        auto key = std::make_pair(m.index, unknown);
        auto found = unknown_uses.find(key);
        if (found == unknown_uses.end() || line < found->second.line)
            unknown_uses[key] = Diagnostic{m.path, line, error};
    }

    // The unknown names, each at its first use, in file and line order.
    void report_unknown() {
        std::vector<std::pair<std::pair<int, int>, Diagnostic>> uses;
        for (const auto &u : unknown_uses)
            uses.push_back({{u.first.first, u.second.line}, u.second});
        // The map is ordered by file and name, so it is sorted again by file and line. Names on
        // the same line keep the map's order.
        std::stable_sort(uses.begin(), uses.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &u : uses) diag.error(u.second.file, u.second.line, u.second.message);
    }

    // Appends the NASM text of one segment of every file, in file order.
    void segment_text(Segment seg, std::string &text) {
        NasmLines lines;
        std::string error;
        for (const Module *module : modules) {
            const Module &m = *module;
            Resolver resolve = resolver(m);
            const std::string path_mark = " " + line_directive_name(m.path) + "\n";
            bool first = true;
            for (const Placed &p : m.statements) {
                if (p.seg != seg) continue;
                // Code of the first file starts at offset 0, which is even already.
                if (first && seg == Segment::code && m.index > 1) text += " align 2\n";
                // Without db 0, NASM's align would pad with nop instructions instead of zero
                // bytes.
                if (first && seg == Segment::data) text += " align 2, db 0\n";
                first = false;
                lines.clear();
                error.clear();
                unknown.clear();
                if (!translate(p.st, seg, resolve, lines, error)) {
                    // The loop goes on after a refusal, so one run can report several statements;
                    // translate_modules fails afterwards.
                    refuse(m, p.st.line, error);
                    continue;
                }
                text += "%line ";
                append_decimal(text, static_cast<uint32_t>(p.st.line));
                text += "+0";
                text += path_mark;
                text += lines.text();
            }
        }
    }

    // The order matters: the trailer must be the last bytes of the output, where split_output
    // looks for it, so only uninitialised data, which takes no bytes, may follow.
    std::string program_text(const std::string &entry) {
        std::string text = "bits 16\ncpu 8086\n";
        segment_text(Segment::code, text);
        segment_text(Segment::data, text);
        text += "%line 0+0 dosbuild\n";
        text += std::string(kImageEnd) + ":\n";
        // kUdataEnd is defined further down; NASM fills in such a forward reference in a later
        // pass.
        text += " dd " + std::string(kImageEnd) + "," + kUdataEnd + "," + entry + "\n";
        // After absolute, NASM counts addresses without writing bytes. The uninitialised data thus
        // starts right at the top of the stack.
        text += "absolute " + hex(stack_top) + "\n";
        segment_text(Segment::udata, text);
        text += "%line 0+0 dosbuild\n";
        text += std::string(kUdataEnd) + ":\n";
        // This waits for all three segments, since the first use of a name may be in any of them.
        report_unknown();
        return text;
    }
};

// NASM reports some errors once per pass; each line is kept once.
std::string unique_lines(const std::string &text) {
    std::string out;
    std::set<std::string> seen;
    for (const std::string &line : split_lines(text)) {
        // insert tells whether the line is new; the lines kept stay in the order of their first
        // appearance.
        if (line.empty() || !seen.insert(line).second) continue;
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

// Reads a little-endian value; at + 3 must lie inside b. The top byte is made unsigned before its
// shift, as 80h shifted by 24 does not fit a signed int.
uint32_t read32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Splits NASM's output into the image and the marks behind it.
bool split_output(const std::vector<uint8_t> &bin, std::vector<uint8_t> &image, uint32_t &udata_end,
                  uint32_t &entry) {
    if (bin.size() < kTrailerBytes) return false;
    size_t at = bin.size() - kTrailerBytes;
    // The text has no org, so addresses count from 0 and the image end equals the trailer's own
    // place. With 1000 bytes of code and data the output has 1012, at is 1000, and the first mark
    // must say 1000.
    if (read32(bin, at) != at) return false;
    udata_end = read32(bin, at + 4);
    entry = read32(bin, at + 8);
    image.assign(bin.begin(), bin.begin() + static_cast<long>(at));
    return true;
}

// The clear refusals of a layout that does not fit the segment.
bool check_layout(uint32_t image_end, uint32_t udata_end, uint32_t stack_top, Diagnostics &diag) {
    // An end of exactly 10000h is allowed: it is a full segment of 64 KiB.
    if (udata_end > 0x10000 || image_end > 0x10000) {
        diag.error("", 0,
                   "the program passes 64 KiB: its segment would end at " +
                       hex(image_end > udata_end ? image_end : udata_end));
        return false;
    }
    if (image_end + kStackRoom > stack_top) {
        // For a stack top below the room's size the unsigned difference would wrap to a huge
        // address, so the message shows 0.
        const uint32_t room = stack_top > kStackRoom ? stack_top - kStackRoom : 0;
        diag.error("", 0,
                   "code and data end at " + hex(image_end) + " and reach into the stack's room (" +
                       hex(room) + " to " + hex(stack_top) + ")");
        return false;
    }
    return true;
}

}  // namespace

bool translate_sources(const std::vector<Source> &sources, LinkOutput &out, Diagnostics &diag) {
    // Sized once and never grown, so the pointers kept in loaded stay valid.
    std::vector<Module> modules(sources.size());
    std::vector<const Module *> loaded(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        load_module(sources[i].path, sources[i].text, static_cast<int>(i + 1), modules[i], diag);
        loaded[i] = &modules[i];
    }
    if (diag.any()) return false;
    return translate_modules(loaded, out, diag);
}

bool translate_modules(const std::vector<const Module *> &modules, LinkOutput &out,
                       Diagnostics &diag) {
    Linker linker{modules, diag, {}, 0, {}, {}};
    linker.collect_publics();
    linker.find_stack();
    std::string entry = linker.entry_text();
    // Errors in publics, stack and entry are gathered first and stop the link here, because
    // program_text puts the stack top and the entry name straight into its text.
    if (diag.any()) return false;
    out.nasm_text = linker.program_text(entry);
    out.layout.stack_top = static_cast<uint16_t>(linker.stack_top);
    return !diag.any();
}

bool assemble(LinkOutput &out, Diagnostics &diag) {
    std::vector<uint8_t> bin;
    std::string messages;
    NasmResult built = run_nasm(out.nasm_text, true, bin, messages);
    if (built == NasmResult::failed) {
        diag.error("", 0, messages);
        return false;
    }
    const uint32_t stack_top = out.layout.stack_top;
    if (built == NasmResult::refused) {
        // A program too big for the segment gets its own message rather than
        // NASM's complaints about addresses that overflow.
        std::vector<uint8_t> loose, image;
        std::string ignored;
        uint32_t udata_end = 0, start = 0;
        // The image of this second run is only measured, then dropped. If it cannot be built, or
        // fits after all, the first run's messages are reported.
        if (run_nasm(out.nasm_text, false, loose, ignored) == NasmResult::built &&
            split_output(loose, image, udata_end, start) &&
            !check_layout(static_cast<uint32_t>(image.size()), udata_end, stack_top, diag))
            return false;
        diag.error("", 0, "nasm refused the translation:\n" + unique_lines(messages));
        return false;
    }
    uint32_t udata_end = 0, start = 0;
    std::vector<uint8_t> image;
    if (!split_output(bin, image, udata_end, start)) {
        diag.error("", 0, "nasm's output lacks the link marks");
        return false;
    }
    if (!check_layout(static_cast<uint32_t>(image.size()), udata_end, stack_top, diag))
        return false;
    // The image, entry and memory end are set only after every check has passed; on failure they
    // keep what they held.
    out.layout.image = image;
    out.layout.entry = static_cast<uint16_t>(start);
    out.layout.memory_end = udata_end;
    return true;
}

bool link(const std::vector<std::string> &paths, LinkOutput &out, Diagnostics &diag) {
    std::vector<Source> sources(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        sources[i].path = paths[i];
        // The loop goes on after a failure, so all unreadable files are reported in one run.
        if (!read_file(paths[i], sources[i].text))
            diag.error(paths[i], 0, std::string("cannot read the file: ") + std::strerror(errno));
    }
    return !diag.any() && translate_sources(sources, out, diag) && assemble(out, diag);
}

}  // namespace dosbuild
