// The functions the page calls (web/src/vm.js), plain C over the sessions
// the page opens (the editor's program and the Forth kernel): a session is
// a small number. Texts handed back stay valid until the next call that
// returns a text.
#include <emscripten/emscripten.h>
#include <memory>
#include <string>
#include "session.h"

namespace {

constexpr int max_sessions = 4;
std::unique_ptr<session> sessions[max_sessions];

bool valid(int id) { return id >= 0 && id < max_sessions && sessions[id]; }

// The last text handed out, kept for the caller to copy; it may hold NUL
// bytes (a program prints any byte), so its length comes apart.
std::string held;

const char *hand_out(std::string text) {
    held = std::move(text);
    return held.c_str();
}

qel_frame frame_of(int id, int k) {
    qel_frame f = {};
    if (valid(id) && !sessions[id]->frame(k, &f)) f = {};
    return f;
}

}  // namespace

// Every call on an id that names no session does nothing and returns 0 (or
// an empty text).
#define ON_SESSION(id, fallback, expr) (valid(id) ? (expr) : (fallback))

extern "C" {

// A new session; -1 when every one is in use or no machine can be made.
EMSCRIPTEN_KEEPALIVE int pg_open() {
    for (int id = 0; id < max_sessions; id++) {
        if (sessions[id]) continue;
        sessions[id] = std::make_unique<session>();
        if (sessions[id]->usable()) return id;
        sessions[id].reset();
        return -1;
    }
    return -1;
}

EMSCRIPTEN_KEEPALIVE int pg_assemble(int id, const char *name, const char *text) {
    return ON_SESSION(id, 2, sessions[id]->assemble(name, text));
}
EMSCRIPTEN_KEEPALIVE int pg_errors(int id) { return ON_SESSION(id, 0, sessions[id]->errors()); }
EMSCRIPTEN_KEEPALIVE const char *pg_diagnostics(int id) {
    return ON_SESSION(id, "", sessions[id]->diagnostics().c_str());
}
EMSCRIPTEN_KEEPALIVE const char *pg_listing(int id) {
    return ON_SESSION(id, "", sessions[id]->listing().c_str());
}
EMSCRIPTEN_KEEPALIVE const char *pg_tasm(int id) {
    return ON_SESSION(id, "", sessions[id]->tasm().c_str());
}

EMSCRIPTEN_KEEPALIVE void pg_start(int id, const char *input, int wait_for_input) {
    if (valid(id)) sessions[id]->start(input, wait_for_input != 0);
}
EMSCRIPTEN_KEEPALIVE void pg_add_input(int id, const char *text) {
    if (valid(id)) sessions[id]->add_input(text);
}
EMSCRIPTEN_KEEPALIVE int pg_run_slice(int id, int action, unsigned budget) {
    if (!valid(id) || action < 0 || action > 2) return (int)stop_reason::idle;
    return (int)sessions[id]->run_slice((run_action)action, budget);
}
EMSCRIPTEN_KEEPALIVE void pg_stop(int id) {
    if (valid(id)) sessions[id]->stop();
}
EMSCRIPTEN_KEEPALIVE int pg_running(int id) { return ON_SESSION(id, 0, sessions[id]->running()); }
EMSCRIPTEN_KEEPALIVE int pg_end_status(int id) {
    return ON_SESSION(id, 0, sessions[id]->end_status());
}
EMSCRIPTEN_KEEPALIVE const char *pg_end_reason(int id) {
    return ON_SESSION(id, "", sessions[id]->end_reason());
}
// What the program printed since the last take: pg_held_length bytes.
EMSCRIPTEN_KEEPALIVE const char *pg_take_output(int id) {
    return hand_out(valid(id) ? sessions[id]->take_output() : std::string());
}
EMSCRIPTEN_KEEPALIVE unsigned pg_held_length() { return (unsigned)held.size(); }

EMSCRIPTEN_KEEPALIVE unsigned pg_pc(int id) { return ON_SESSION(id, 0u, sessions[id]->pc()); }
EMSCRIPTEN_KEEPALIVE unsigned pg_register(int id, int n) {
    return ON_SESSION(id, 0u, sessions[id]->reg(n));
}
EMSCRIPTEN_KEEPALIVE int pg_frames(int id) { return ON_SESSION(id, 0, sessions[id]->frames()); }
EMSCRIPTEN_KEEPALIVE int pg_frame_line(int id, int k) { return frame_of(id, k).line; }
EMSCRIPTEN_KEEPALIVE unsigned pg_frame_address(int id, int k) {
    return (unsigned)frame_of(id, k).address;
}
EMSCRIPTEN_KEEPALIVE const char *pg_frame_routine(int id, int k) {
    const char *routine = frame_of(id, k).routine;
    return routine ? routine : "";
}
EMSCRIPTEN_KEEPALIVE int pg_line_of(int id, unsigned a) {
    return ON_SESSION(id, 0, sessions[id]->line_of(a));
}
EMSCRIPTEN_KEEPALIVE int pg_break_at_line(int id, int line) {
    return ON_SESSION(id, 0, sessions[id]->break_at_line(line));
}
EMSCRIPTEN_KEEPALIVE void pg_clear_breakpoints(int id) {
    if (valid(id)) sessions[id]->clear_breakpoints();
}

}  // extern "C"
