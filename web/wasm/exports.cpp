// The functions the page calls (web/src/vm.js), plain C over one session.
// Texts handed back stay valid until the next call that returns a text.
#include <emscripten/emscripten.h>
#include <string>
#include "session.h"

namespace {

session &the_session() {
    static session s;
    return s;
}

const char *hand_out(std::string text) {
    static std::string held;
    held = std::move(text);
    return held.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int pg_assemble(const char *name, const char *text) {
    return the_session().assemble(name, text);
}
EMSCRIPTEN_KEEPALIVE int pg_errors() { return the_session().errors(); }
EMSCRIPTEN_KEEPALIVE const char *pg_diagnostics() { return the_session().diagnostics().c_str(); }
EMSCRIPTEN_KEEPALIVE const char *pg_listing() { return the_session().listing().c_str(); }
EMSCRIPTEN_KEEPALIVE const char *pg_tasm() { return the_session().tasm().c_str(); }

EMSCRIPTEN_KEEPALIVE void pg_start(const char *input, int wait_for_input) {
    the_session().start(input, wait_for_input != 0);
}
EMSCRIPTEN_KEEPALIVE void pg_add_input(const char *text) { the_session().add_input(text); }
EMSCRIPTEN_KEEPALIVE int pg_run_slice(int action, unsigned budget) {
    if (action < 0 || action > 2) return (int)stop_reason::idle;
    return (int)the_session().run_slice((run_action)action, budget);
}
EMSCRIPTEN_KEEPALIVE void pg_stop() { the_session().stop(); }
EMSCRIPTEN_KEEPALIVE int pg_running() { return the_session().running(); }
EMSCRIPTEN_KEEPALIVE int pg_end_status() { return the_session().end_status(); }
EMSCRIPTEN_KEEPALIVE const char *pg_take_output() { return hand_out(the_session().take_output()); }

EMSCRIPTEN_KEEPALIVE unsigned pg_pc() { return the_session().pc(); }
EMSCRIPTEN_KEEPALIVE unsigned pg_register(int n) { return the_session().reg(n); }
EMSCRIPTEN_KEEPALIVE int pg_depth() { return the_session().depth(); }
EMSCRIPTEN_KEEPALIVE unsigned pg_frame_return(int i) { return the_session().frame_return(i); }
EMSCRIPTEN_KEEPALIVE int pg_frame_line(int i) { return the_session().frame_line(i); }
EMSCRIPTEN_KEEPALIVE int pg_line_of(unsigned a) { return the_session().line_of(a); }
EMSCRIPTEN_KEEPALIVE unsigned pg_address_of_line(int line) {
    return the_session().address_of_line(line);
}
EMSCRIPTEN_KEEPALIVE void pg_set_breakpoint(unsigned a, int on) {
    the_session().set_breakpoint(a, on != 0);
}
EMSCRIPTEN_KEEPALIVE void pg_clear_breakpoints() { the_session().clear_breakpoints(); }

}  // extern "C"
