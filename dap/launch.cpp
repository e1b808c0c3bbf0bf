// The start of a session: initialize, launch (assembling the source with
// its diagnostics as output), breakpoints and configurationDone.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "adapter.h"
#include "values.h"

namespace {

// Resolves symbolic links and relative parts, so that two spellings of one file compare equal as
// strings. A path that cannot be resolved comes back unchanged.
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
    // The file type is checked apart from the access right because fopen() can open a directory
    // for reading on Linux and fail only at the first read. That case sets no errno, hence its own
    // text.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a file";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

}  // namespace

adapter::json adapter::source_json() const {
    return {{"name", base_name(program_)}, {"path", program_}};
}

// Only states the capabilities. The "initialized" event, which invites the client to send
// breakpoints, waits until on_launch() has assembled the program, since lines can be matched to
// code only then.
void adapter::on_initialize(const json &request) {
    respond(request, {{"supportsConfigurationDoneRequest", true},
                      {"supportsReadMemoryRequest", true},
                      {"supportsSetVariable", true},
                      {"supportsEvaluateForHovers", true},
                      {"supportsTerminateRequest", true}});
}

// On false the failure reply has already been sent, so the caller must not answer again. The order
// matters: the folder is changed first, because relative program and input paths and "qelin.txt"
// are all looked up in it.
bool adapter::open_launch_files(const json &request, const json &args) {
    const json program = args.value("program", json());
    if (!program.is_string() || program.get<std::string>().empty()) {
        fail(request, "launch: \"program\" must name the VM source to debug");
        return false;
    }
    // A cwd that is absent or no string is ignored, and the adapter stays in its current folder.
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
    // Done after the check, so that an error shows the path as the client gave it.
    // on_set_breakpoints() compares against this resolved form.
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
    // A missing file is no error: the pointer stays null and read_input() passes on to the
    // launch's input.
    qelin_ = std::fopen("qelin.txt", "r");
    return true;
}

void adapter::on_launch(const json &request) {
    if (phase_ != phase::idle) return fail(request, "a program is already launched");
    const json none = json::object();
    const json &args = request.contains("arguments") ? request["arguments"] : none;
    if (!open_launch_files(request, args)) return;
    no_debug_ = args.value("noDebug", false);
    // noDebug overrides stopOnEntry, as a run without debugging must not stop at its start.
    stop_on_entry_ = args.value("stopOnEntry", false) && !no_debug_;
    m_ = qel_open();
    messages_ = output_stream("console");
    diagnostics_ = output_stream("stderr");
    const qel_io io = {this, read_input, write_program_output};
    if (!m_ || !messages_ || !diagnostics_ || qel_set_io(m_, &io) != 0)
        return fail(request, "launch: out of memory");
    // Both streams are attached before the assembly, so that its messages and diagnostics reach
    // the client as output events.
    qel_set_messages(m_, messages_);
    qel_set_diagnostics(m_, diagnostics_);
    const int status = qel_assemble_file(m_, program_.c_str(), nullptr);
    // The streams are buffered. Without the flush, diagnostics could arrive after the reply that
    // refers to them.
    flush_outputs();
    // An assembly that made its program failed only by invalid lines.
    std::string problem;
    const int n = qel_errors(m_);
    if (qel_assembled(m_) && n > 0)
        problem = base_name(program_) + ": " + std::to_string(n) + " invalid line" +
                  (n == 1 ? "" : "s") + "; the program is not run (see the diagnostics)";
    else if (status != 0)
        problem = "the assembly of " + base_name(program_) + " ended with status " +
                  std::to_string(status);
    // The debug start is tried only when the assembly left no problem, since && stops at the first
    // false operand.
    if (problem.empty() && qel_debug_start(m_) != QEL_STOP_ENTRY) problem = "nothing to run";
    if (!problem.empty()) {
        fail(request, problem);
        // The phase leaves idle, so another launch in this session is refused, and the
        // "terminated" event tells the client that debugging is over.
        phase_ = phase::ended;
        event("terminated");
        return;
    }
    // Set before the "initialized" event, because the requests that event brings, breakpoints and
    // configurationDone, are checked against the phase.
    phase_ = phase::launched;
    respond(request);
    event("initialized");
}

void adapter::on_set_breakpoints(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::running, phase::halted})) return;
    const json &args = request.at("arguments");
    const json source = args.value("source", json::object());
    const std::string path = source.value("path", "");
    // False for each source other than the launched program and for every source under noDebug.
    // Such a request leaves the existing breakpoints alone and gets unverified entries back.
    const bool ours = !no_debug_ && absolute_path(path) == program_;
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
            b["source"] = source_json();
            b["instructionReference"] = memory_ref((uint32_t)address);
            // Several lines asked for can lead to one address, such as a comment line and the code
            // line after it, so each address keeps a list of ids.
            breakpoint_ids_[(uint32_t)address].push_back(b["id"]);
        } else {
            b["message"] = no_debug_ ? "the program runs without debugging"
                           : !ours   ? "not the launched program"
                                     : "no code on line " + std::to_string(asked) + " or after it";
        }
        result.push_back(b);
    }
    respond(request, {{"breakpoints", result}});
}

// Some editors send these whatever the capabilities say: there are no
// exception filters (a fault always stops the run), and functions are
// reached by their lines.
void adapter::on_other_breakpoints(const json &request) {
    json result = json::array();
    const json none = json::object();
    const json &args = request.contains("arguments") ? request["arguments"] : none;
    // The protocol expects one result for each breakpoint asked for, in the same order. A request
    // without a "breakpoints" list gets an empty one.
    for (size_t i = 0; i < args.value("breakpoints", json::array()).size(); i++)
        result.push_back({{"verified", false},
                          {"message", "set a breakpoint on the routine's first line instead"}});
    respond(request, {{"breakpoints", result}});
}

void adapter::on_configuration_done(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::running, phase::halted})) return;
    // The reply goes out before any stop is reported. In phases other than launched nothing more
    // happens, so a repeated request cannot start the program again.
    respond(request);
    if (phase_ != phase::launched) return;
    if (stop_on_entry_) return report_stop(QEL_STOP_ENTRY);
    // A breakpoint on the first instruction stops the run before it; going
    // on from there runs it.
    if (breakpoint_ids_.count((uint32_t)qel_debug_position(m_)))
        return report_stop(QEL_STOP_BREAKPOINT);
    // Nothing runs in this handler: it only records the motion and the phase. Under noDebug this
    // point is reached directly, because stop_on_entry_ is false and breakpoint_ids_ stays empty.
    motion_ = QEL_GO_CONTINUE;
    phase_ = phase::running;
}
