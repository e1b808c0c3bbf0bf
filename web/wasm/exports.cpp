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

// Session id, or a stand-in that holds nothing for an id that names none.
session &the_session(int id) {
    if (id >= 0 && id < max_sessions && sessions[id]) return *sessions[id];
    static session none;
    return none;
}

const char *hand_out(std::string text) {
    static std::string held;
    held = std::move(text);
    return held.c_str();
}

}  // namespace

extern "C" {

// A new session; -1 when every one is in use.
EMSCRIPTEN_KEEPALIVE int pg_open() {
    for (int id = 0; id < max_sessions; id++)
        if (!sessions[id]) {
            sessions[id] = std::make_unique<session>();
            return id;
        }
    return -1;
}

EMSCRIPTEN_KEEPALIVE int pg_assemble(int id, const char *name, const char *text) {
    return the_session(id).assemble(name, text);
}
EMSCRIPTEN_KEEPALIVE int pg_errors(int id) { return the_session(id).errors(); }
EMSCRIPTEN_KEEPALIVE const char *pg_diagnostics(int id) {
    return the_session(id).diagnostics().c_str();
}
EMSCRIPTEN_KEEPALIVE const char *pg_listing(int id) { return the_session(id).listing().c_str(); }
EMSCRIPTEN_KEEPALIVE const char *pg_tasm(int id) { return the_session(id).tasm().c_str(); }

EMSCRIPTEN_KEEPALIVE void pg_start(int id, const char *input, int wait_for_input) {
    the_session(id).start(input, wait_for_input != 0);
}
EMSCRIPTEN_KEEPALIVE void pg_add_input(int id, const char *text) {
    the_session(id).add_input(text);
}
EMSCRIPTEN_KEEPALIVE int pg_run_slice(int id, int action, unsigned budget) {
    if (action < 0 || action > 2) return (int)stop_reason::idle;
    return (int)the_session(id).run_slice((run_action)action, budget);
}
EMSCRIPTEN_KEEPALIVE void pg_stop(int id) { the_session(id).stop(); }
EMSCRIPTEN_KEEPALIVE int pg_running(int id) { return the_session(id).running(); }
EMSCRIPTEN_KEEPALIVE int pg_end_status(int id) { return the_session(id).end_status(); }
EMSCRIPTEN_KEEPALIVE const char *pg_take_output(int id) {
    return hand_out(the_session(id).take_output());
}

EMSCRIPTEN_KEEPALIVE unsigned pg_pc(int id) { return the_session(id).pc(); }
EMSCRIPTEN_KEEPALIVE unsigned pg_register(int id, int n) { return the_session(id).reg(n); }
EMSCRIPTEN_KEEPALIVE int pg_depth(int id) { return the_session(id).depth(); }
EMSCRIPTEN_KEEPALIVE unsigned pg_frame_return(int id, int i) {
    return the_session(id).frame_return(i);
}
EMSCRIPTEN_KEEPALIVE int pg_frame_line(int id, int i) { return the_session(id).frame_line(i); }
EMSCRIPTEN_KEEPALIVE int pg_line_of(int id, unsigned a) { return the_session(id).line_of(a); }
EMSCRIPTEN_KEEPALIVE unsigned pg_address_of_line(int id, int line) {
    return the_session(id).address_of_line(line);
}
EMSCRIPTEN_KEEPALIVE void pg_set_breakpoint(int id, unsigned a, int on) {
    the_session(id).set_breakpoint(a, on != 0);
}
EMSCRIPTEN_KEEPALIVE void pg_clear_breakpoints(int id) { the_session(id).clear_breakpoints(); }

}  // extern "C"
