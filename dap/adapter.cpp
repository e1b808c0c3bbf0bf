// The session's messages, its requests by phase, and the run in slices.
#include "adapter.h"
#include <unistd.h>
#include <cstring>

namespace {

using json = nlohmann::json;

// Instructions run between two looks at the client's stream while the
// program runs, so that "pause" and "disconnect" are served at once.
constexpr unsigned long long slice = 20000;

// The seq and command of a request as the response repeats them: 0 and ""
// where the request has none of the right type.
json request_seq(const json &request) {
    // value() throws on anything but an object, and fail() is handed a null request when a message
    // could not be read, so the type is tested first.
    const json seq = request.is_object() ? request.value("seq", json(0)) : json(0);
    return seq.is_number_integer() ? seq : json(0);
}

json request_command(const json &request) {
    const json command = request.is_object() ? request.value("command", json("")) : json("");
    return command.is_string() ? command : json("");
}

}  // namespace

adapter::adapter(int in_fd, int out_fd) : reader_(in_fd), out_fd_(out_fd) {}

adapter::~adapter() {
    qel_close(m_);  // closes its streams before ours go
    for (FILE *f : {messages_, diagnostics_, qelin_, input_})
        if (f) std::fclose(f);
}

// Responses and events share the one counter seq_, so the client sees 1, 2, 3 and so on across
// both kinds.
void adapter::send(json message) {
    message["seq"] = seq_++;
    // Program output may hold any bytes: invalid UTF-8 is replaced.
    const std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // Setting done_ only ends the loops in serve() and receive(); the handler that was sending
    // still runs to its end.
    if (!write_message(out_fd_, text)) done_ = true;  // the client is gone
}

void adapter::respond(const json &request, json body) {
    send({{"type", "response"},
          {"request_seq", request_seq(request)},
          {"success", true},
          {"command", request_command(request)},
          {"body", std::move(body)}});
}

void adapter::fail(const json &request, const std::string &message) {
    send({{"type", "response"},
          {"request_seq", request_seq(request)},
          {"success", false},
          {"command", request_command(request)},
          {"message", message}});
}

void adapter::event(const std::string &name, json body) {
    send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

// A refusal is answered here, so a caller that gets false must return without sending a response
// of its own.
bool adapter::allowed(const json &request, std::initializer_list<phase> phases) {
    for (phase p : phases)
        if (p == phase_) return true;
    // Reached only when the current phase is not in the list. Idle, running and ended have their
    // own texts, which leaves launched, stopped and halted for the default.
    switch (phase_) {
        case phase::idle: fail(request, "no program is launched: send 'launch' first"); break;
        case phase::running: fail(request, "the program is running: pause it first"); break;
        case phase::ended: fail(request, "the program has ended"); break;
        default: fail(request, "not possible before 'configurationDone'"); break;
    }
    return false;
}

// Run and requests share this one thread: while the program runs, a slice alternates with a look
// at the stream that does not wait; in the other phases the loop blocks until a message comes.
void adapter::serve() {
    while (!done_) {
        if (phase_ == phase::running) {
            run_slice();
            // The phase is tested again because the slice may have ended the run; the next turn
            // then waits in receive(-1).
            if (phase_ == phase::running) receive(0);
        } else {
            receive(-1);
        }
    }
}

void adapter::receive(int timeout_ms) {
    for (;;) {
        std::string body, error;
        // A malformed message counts as one handled: after its failure response the test below
        // decides whether to read on.
        switch (reader_.next(body, error, timeout_ms)) {
            case message_reader::outcome::message: handle(body); break;
            case message_reader::outcome::malformed:
                // With no request to refer to, the null value makes the response carry request_seq
                // 0 and an empty command.
                fail(json(), "malformed message: " + error);
                break;
            case message_reader::outcome::timeout: return;
            case message_reader::outcome::end: done_ = true; return;
        }
        // One message at a time unless the run goes on: each may start or
        // stop the run.
        if (timeout_ms < 0 || done_ || phase_ != phase::running) return;
    }
}

void adapter::handle(const std::string &text) {
    // The false turns exceptions off: a text that is not JSON comes back as a discarded value,
    // tested next.
    const json request = json::parse(text, nullptr, false);
    if (request.is_discarded()) {
        fail(json(), "malformed message: the body is not JSON");
        return;
    }
    // The order matters, since value() may only be called on an object. Past this test "command"
    // is known to be a string, which dispatch() relies on when it reads it without a check.
    if (!request.is_object() || request.value("type", json()) != "request" ||
        !request.value("command", json()).is_string()) {
        fail(request, "malformed message: not a request (it needs \"type\": \"request\" and a "
                      "\"command\")");
        return;
    }
    // A handler may read its arguments without testing each type: a JSON exception becomes a
    // failed response and the session goes on.
    try {
        dispatch(request);
    } catch (const json::exception &e) {
        fail(request, std::string("bad arguments: ") + e.what());
    }
}

void adapter::dispatch(const json &request) {
    const std::string command = request["command"];
    if (command == "initialize") return on_initialize(request);
    if (command == "launch") return on_launch(request);
    if (command == "setBreakpoints") return on_set_breakpoints(request);
    if (command == "configurationDone") return on_configuration_done(request);
    if (command == "setExceptionBreakpoints" || command == "setFunctionBreakpoints")
        return on_other_breakpoints(request);
    if (command == "threads") return on_threads(request);
    if (command == "stackTrace") return on_stack_trace(request);
    if (command == "scopes") return on_scopes(request);
    if (command == "variables") return on_variables(request);
    if (command == "setVariable") return on_set_variable(request);
    if (command == "continue") return on_resume(request, QEL_GO_CONTINUE);
    if (command == "next") return on_resume(request, QEL_GO_NEXT);
    if (command == "stepIn") return on_resume(request, QEL_GO_STEP);
    if (command == "stepOut") return on_resume(request, QEL_GO_OUT);
    if (command == "pause") return on_pause(request);
    if (command == "readMemory") return on_read_memory(request);
    if (command == "evaluate") return on_evaluate(request);
    if (command == "terminate") return on_terminate(request);
    if (command == "disconnect") return on_disconnect(request);
    fail(request, "unknown request '" + command + "'");
}

// Only notes the motion and the phase. The instructions run later, from serve(), so the response
// is sent before any event that the run causes.
void adapter::on_resume(const json &request, qel_motion motion) {
    if (!allowed(request, {phase::stopped, phase::halted})) return;
    respond(request,
            motion == QEL_GO_CONTINUE ? json{{"allThreadsContinued", true}} : json::object());
    // After a fault or a stack overflow nothing more is run: whichever motion was asked for, the
    // session reports the exit.
    if (phase_ == phase::halted) return finish();
    motion_ = motion;
    phase_ = phase::running;
}

void adapter::on_pause(const json &request) {
    if (!allowed(request, {phase::launched, phase::stopped, phase::running, phase::halted})) return;
    respond(request);
    // A pause while the program already stands still is answered but sends no second stopped
    // event.
    if (phase_ != phase::running) return;
    // Requests are handled between two slices, so changing the phase is enough to keep serve()
    // from running the next one.
    phase_ = phase::stopped;
    event("stopped", {{"reason", "pause"}, {"threadId", 1}, {"allThreadsStopped", true}});
}

// The editor's stop button: the run ends here (no exit status: the program
// did not end of itself); the session lasts until "disconnect".
void adapter::on_terminate(const json &request) {
    respond(request);
    // Without a program, or after the end was reported, there is only the response, so a repeated
    // request sends no second terminated event.
    if (phase_ == phase::idle || phase_ == phase::ended) return;
    phase_ = phase::ended;
    event("terminated");
}

void adapter::on_disconnect(const json &request) {
    respond(request);
    done_ = true;
}

// The client's motion goes with the first slice only; later slices pass QEL_GO_ON, so a "next"
// that outlasts 20000 instructions is continued instead of being started anew.
void adapter::run_slice() {
    const qel_stop_reason reason = qel_debug_go(m_, motion_, slice);
    motion_ = QEL_GO_ON;
    // Done before the stop is reported, so that what is flushed goes out ahead of the stopped or
    // exited event.
    flush_outputs();
    // A used-up budget is no stop: the phase stays running and serve() comes back for another
    // slice.
    if (reason != QEL_STOP_BUDGET) report_stop(reason);
}

void adapter::report_stop(qel_stop_reason reason) {
    json body = {{"threadId", 1}, {"allThreadsStopped", true}};
    switch (reason) {
        case QEL_STOP_BREAKPOINT: {
            body["reason"] = "breakpoint";
            // The ids are looked up by the address where the machine stands; with no entry there,
            // the event goes out without hitBreakpointIds.
            auto ids = breakpoint_ids_.find((uint32_t)qel_debug_position(m_));
            if (ids != breakpoint_ids_.end()) body["hitBreakpointIds"] = ids->second;
            break;
        }
        case QEL_STOP_STEP:
        case QEL_STOP_ENTRY: body["reason"] = reason == QEL_STOP_STEP ? "step" : "entry"; break;
        case QEL_STOP_FAULT:
        case QEL_STOP_STACK_OVERFLOW:
            // Without debugging there is nobody to look at the fault, so the run ends at once and
            // the halted phase is skipped.
            if (no_debug_) return finish();
            // Stopped where it went wrong, to be looked at; going on ends the run.
            body["reason"] = "exception";
            body["description"] = qel_debug_reason_name(reason);
            body["text"] = reason == QEL_STOP_FAULT ? last_diagnostic_ : "stack overflow";
            phase_ = phase::halted;
            event("stopped", body);
            return;
        // Each reason not named above ends the run.
        default: return finish();
    }
    // Shared by breakpoint, step and entry, the stops from which the program can be resumed.
    phase_ = phase::stopped;
    event("stopped", body);
}

void adapter::finish() {
    // Set before the events, so a later "terminate" finds the run ended. The session itself stays
    // open, as done_ is not touched.
    phase_ = phase::ended;
    event("exited", {{"exitCode", qel_status(m_)}});
    event("terminated");
}
