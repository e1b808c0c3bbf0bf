// The page's program: one machine of the embedding interface, its runs
// driven by the debugging interface.
#include "session.h"
#include <cstring>
#include "core/qel.h"

namespace {

// The whole of a file the assembly wrote (empty when there is none).
std::string file_text(const std::string &name) {
    std::string text;
    FILE *f = std::fopen(name.c_str(), "r");
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    std::remove(name.c_str());
    return text;
}

// Where the second pass writes the listing and the TASM text: one pair of
// files per session.
std::string output_name(const void *owner, const char *suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/qelweb-%p.%s", owner, suffix);
    return name;
}

stop_reason reason_of(qel_stop_reason r) {
    switch (r) {
        case QEL_STOP_BREAKPOINT: return stop_reason::breakpoint;
        case QEL_STOP_STEP: return stop_reason::step;
        case QEL_STOP_BUDGET: return stop_reason::running;
        case QEL_STOP_NONE:
        case QEL_STOP_ENTRY: return stop_reason::idle;
        default: return stop_reason::ended;
    }
}

qel_motion motion_of(run_action a) {
    switch (a) {
        case run_action::step_into: return QEL_GO_STEP;
        case run_action::step_over: return QEL_GO_NEXT;
        default: return QEL_GO_CONTINUE;
    }
}

}  // namespace

session::session()
    : m(qel_open()), input(std::make_unique<text_source>()), listing_name(output_name(this, "lst")),
      tasm_name(output_name(this, "asm")) {
    if (!m) return;
    qel_set_messages(m, nullptr);  // the pass banners: the diagnostics say what matters
    qel_set_diagnostics(m, diag.stream);
    qel_set_streams(m, input->stream, output.stream);
    qel_set_output(m, QEL_OUTPUT_LISTING, listing_name.c_str());
    qel_set_output(m, QEL_OUTPUT_TASM, tasm_name.c_str());
}

session::~session() { qel_close(m); }

int session::assemble(const std::string &name, const std::string &text) {
    diag.take();
    const int result = qel_assemble_text(m, name.c_str(), text.c_str());
    diag_text = diag.take();
    listing_text = file_text(listing_name);
    tasm_text = file_text(tasm_name);
    stopped = false;
    return result;
}

void session::start(const std::string &text, bool wait_for_input) {
    // A fresh input stream: the old one may hold a character it read ahead.
    std::unique_ptr<text_source> fresh = std::make_unique<text_source>();
    fresh->replace(text);
    qel_set_streams(m, fresh->stream, output.stream);
    input = std::move(fresh);
    waits = wait_for_input;
    stopped = qel_debug_start(m) != QEL_STOP_ENTRY;
}

bool session::running() const {
    const qel_stop_reason r = qel_debug_reason(m);
    return !stopped && r != QEL_STOP_NONE && !qel_debug_ended(r);
}

// Whether the instruction the run stands before reads input that is not
// there yet: a character, or a word (a blank-delimited one, or a number).
bool session::input_missing() const {
    unsigned char bytes[4];
    if (qel_debug_read_memory(m, qel_debug_position(m), bytes, 4) != 4) return false;
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    if (w == codewords[OP_getchar].word) return !input->has_char();
    if (w == codewords[OP_getword].word || w == codewords[OP_scanhex].word)
        return !input->has_word();
    return false;
}

// One instruction at a time, looking at each before it runs.
stop_reason session::slice_waiting_for_input(qel_motion motion, uint32_t budget) {
    for (uint32_t n = 0; n < budget; n++) {
        if (input_missing()) return stop_reason::input;
        const stop_reason r = reason_of(qel_debug_go(m, n == 0 ? motion : QEL_GO_ON, 1));
        if (r != stop_reason::running) return r;
    }
    return stop_reason::running;
}

stop_reason session::run_slice(run_action action, uint32_t budget) {
    if (!running()) return stopped ? stop_reason::idle : reason_of(qel_debug_reason(m));
    const bool goes_on = qel_debug_reason(m) == QEL_STOP_BUDGET && action == last_action;
    const qel_motion motion = goes_on ? QEL_GO_ON : motion_of(action);
    last_action = action;
    if (waits) return slice_waiting_for_input(motion, budget);
    return reason_of(qel_debug_go(m, motion, budget == 0 ? 1 : budget));
}
