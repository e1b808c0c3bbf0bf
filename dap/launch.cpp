// The start of a session: initialize, launch (assembling the source with
// its diagnostics as output), breakpoints and configurationDone; and the
// program's input and output.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include "adapter.h"
#include "values.h"

namespace {

std::string absolute_path(const std::string &path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string base_name(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why the file cannot be read as a source or an input, or "".
std::string unreadable(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a file";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

// The cookie of a stream that turns what is written into output events.
struct output_cookie {
    std::function<void(const char *, size_t)> write;
};

ssize_t cookie_write(void *cookie, const char *bytes, size_t n) {
    static_cast<output_cookie *>(cookie)->write(bytes, n);
    return (ssize_t)n;
}

int cookie_close(void *cookie) {
    delete static_cast<output_cookie *>(cookie);
    return 0;
}

}  // namespace

void adapter::output(const char *category, const std::string &text) {
    if (!text.empty()) event("output", {{"category", category}, {"output", text}});
}

// The diagnostics go out as they come; the last whole line is kept for the
// description of a fault.
FILE *adapter::output_stream(const char *category) {
    auto *cookie = new output_cookie;
    const bool diagnostics = std::strcmp(category, "stderr") == 0;
    cookie->write = [this, category, diagnostics](const char *bytes, size_t n) {
        const std::string text(bytes, n);
        if (diagnostics) {
            partial_diagnostic_ += text;
            size_t end = partial_diagnostic_.rfind('\n');
            if (end != std::string::npos) {
                size_t start = partial_diagnostic_.rfind('\n', end - 1);
                start = start == std::string::npos || end == 0 ? 0 : start + 1;
                last_diagnostic_ = partial_diagnostic_.substr(start, end - start);
                partial_diagnostic_.erase(0, end + 1);
            }
        }
        output(category, text);
    };
    FILE *f = fopencookie(cookie, "w", {nullptr, cookie_write, nullptr, cookie_close});
    if (!f) delete cookie;
    return f;
}

void adapter::flush_outputs() {
    for (FILE *f : {messages_, diagnostics_})
        if (f) std::fflush(f);
}

// "qelin.txt" of the folder first, as the command line reads it, then the
// launch's input file; none is an input at its end.
int adapter::read_input(void *self) {
    adapter *a = static_cast<adapter *>(self);
    for (FILE **f : {&a->qelin_, &a->input_}) {
        if (!*f) continue;
        const int c = std::fgetc(*f);
        if (c != EOF) return c;
        std::fclose(*f);
        *f = nullptr;
    }
    return -1;
}

void adapter::write_program_output(void *self, const char *bytes, size_t n) {
    static_cast<adapter *>(self)->output("stdout", std::string(bytes, n));
}

void adapter::on_initialize(const json &request) {
    respond(request, {{"supportsConfigurationDoneRequest", true},
                      {"supportsReadMemoryRequest", true},
                      {"supportsSetVariable", true},
                      {"supportsEvaluateForHovers", true},
                      {"supportsTerminateRequest", true}});
}

bool adapter::open_launch_files(const json &request, const json &args) {
    const json program = args.value("program", json());
    if (!program.is_string() || program.get<std::string>().empty()) {
        fail(request, "launch: \"program\" must name the VM source to debug");
        return false;
    }
    const json cwd = args.value("cwd", json());
    if (cwd.is_string() && chdir(cwd.get<std::string>().c_str()) != 0) {
        fail(request, "launch: cannot change to the folder '" + cwd.get<std::string>() +
                          "': " + std::strerror(errno));
        return false;
    }
    program_ = program.get<std::string>();
    if (std::string why = unreadable(program_); !why.empty()) {
        fail(request, "launch: cannot open the program '" + program_ + "': " + why);
        return false;
    }
    program_ = absolute_path(program_);
    const json input = args.value("input", json());
    if (input.is_string()) {
        const std::string path = input;
        std::string why = unreadable(path);
        if (why.empty() && !(input_ = std::fopen(path.c_str(), "r"))) why = std::strerror(errno);
        if (!why.empty()) {
            fail(request, "launch: cannot open the input '" + path + "': " + why);
            return false;
        }
    }
    qelin_ = std::fopen("qelin.txt", "r");
    return true;
}

void adapter::on_launch(const json &request) {
    if (phase_ != phase::idle) return fail(request, "a program is already launched");
    const json none = json::object();
    const json &args = request.contains("arguments") ? request["arguments"] : none;
    if (!open_launch_files(request, args)) return;
    stop_on_entry_ = args.value("stopOnEntry", false);
    m_ = qel_open();
    messages_ = output_stream("console");
    diagnostics_ = output_stream("stderr");
    const qel_io io = {this, read_input, write_program_output};
    if (!m_ || !messages_ || !diagnostics_ || qel_set_io(m_, &io) != 0)
        return fail(request, "launch: out of memory");
    qel_set_messages(m_, messages_);
    qel_set_diagnostics(m_, diagnostics_);
    const int status = qel_assemble_file(m_, program_.c_str(), nullptr);
    flush_outputs();
    std::string problem;
    if (status != 0)
        problem = "the assembly of " + base_name(program_) + " ended with status " +
                  std::to_string(status);
    else if (int n = qel_errors(m_))
        problem = base_name(program_) + ": " + std::to_string(n) + " invalid line" +
                  (n == 1 ? "" : "s") + "; the program is not run (see the diagnostics)";
    if (problem.empty() && qel_debug_start(m_) != QEL_STOP_ENTRY) problem = "nothing to run";
    if (!problem.empty()) {
        fail(request, problem);
        phase_ = phase::ended;
        event("terminated");
        return;
    }
    phase_ = phase::launched;
    respond(request);
    event("initialized");
}

void adapter::on_set_breakpoints(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::running, phase::halted})) return;
    const json &args = request.at("arguments");
    const json source = args.value("source", json::object());
    const std::string path = source.value("path", "");
    const bool ours = absolute_path(path) == program_;
    json lines = json::array();
    if (args.contains("breakpoints"))
        for (const json &b : args["breakpoints"]) lines.push_back(b.at("line"));
    else if (args.contains("lines"))
        lines = args["lines"];
    // The set replaces the breakpoints of the source.
    if (ours) {
        qel_debug_clear_breaks(m_);
        breakpoint_ids_.clear();
    }
    json result = json::array();
    for (const json &l : lines) {
        const int asked = l.get<int>();
        unsigned long address = 0;
        const int line = ours ? qel_debug_line_code(m_, asked, &address) : 0;
        json b = {{"id", next_breakpoint_id_++}, {"line", line ? line : asked}};
        b["verified"] = line != 0 && qel_debug_break_at(m_, address) == 0;
        if (b["verified"]) {
            b["source"] = {{"name", base_name(program_)}, {"path", program_}};
            b["instructionReference"] = memory_ref((uint32_t)address);
            breakpoint_ids_[(uint32_t)address].push_back(b["id"]);
        } else {
            b["message"] = !ours ? "not the launched program"
                                 : "no code on line " + std::to_string(asked) + " or after it";
        }
        result.push_back(b);
    }
    respond(request, {{"breakpoints", result}});
}

void adapter::on_configuration_done(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::running, phase::halted})) return;
    respond(request);
    if (phase_ != phase::launched) return;
    if (stop_on_entry_) return report_stop(QEL_STOP_ENTRY);
    motion_ = QEL_GO_CONTINUE;
    phase_ = phase::running;
}
