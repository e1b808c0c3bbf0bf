// The page's program: assembly into one machine, and a run of it stepped by
// the interpreter one instruction at a time, so that it can stop anywhere.
#include "session.h"
#include <algorithm>
#include "decode.h"

namespace {

// The whole of a file the assembly wrote (empty when there is none).
std::string file_text(const char *name) {
    std::string text;
    FILE *f = std::fopen(name, "r");
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    std::remove(name);
    return text;
}

// Where the second pass writes the listing and the TASM text: one pair of
// files per session.
std::string output_name(const void *owner, const char *suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/qelweb-%p.%s", owner, suffix);
    return name;
}

op_id op_at(const machine &vm, vmaddr a) {
    uint32_t w;
    return vm.peek32(a, &w) ? decode_fast(w) : OP_UNKNOWN;
}

}  // namespace

int session::assemble(const std::string &name, const std::string &text) {
    active = false;
    build_decoder();
    diag.take();
    text_sink messages;  // the pass banners and the fixed messages: the diagnostics say it all
    const std::string listing_name = output_name(this, "lst"), tasm_name = output_name(this, "asm");
    assembly_outputs outputs;
    outputs.listing = listing_name.c_str();
    outputs.tasm = tasm_name.c_str();
    int result = 0;
    try {
        vm.reset();
        vm.use_qelin_file = false;
        vm.out = messages.stream;
        vm.diag = diag.stream;
        vm.init();
        vm.assemble_program(name.c_str(), text.c_str(), outputs);
    } catch (const halt &h) {
        result = h.status;
    }
    vm.out = output.stream;
    diag_text = diag.take();
    listing_text = file_text(outputs.listing);
    tasm_text = file_text(outputs.tasm);
    assembled = result == 0;
    return result;
}

void session::start(const std::string &text, bool wait_for_input) {
    stop();
    if (!assembled) return;
    // A fresh input stream: the old one may hold a character it read ahead.
    std::unique_ptr<text_source> fresh = std::make_unique<text_source>();
    fresh->replace(text);
    vm.set_console(fresh->stream);
    input = std::move(fresh);
    vm.out = output.stream;
    vm.restore_program();
    vm.mode = 'r';
    vm.sp = 0;
    vm.reg[RA].u = vm.reg[RB].u = cod_base;
    next_pc = cod_base;
    waits = wait_for_input;
    active = true;
    resumed = false;
    action_open = false;
    status = 0;
}

void session::stop() {
    if (active) end(0);
}

void session::end(int with_status) {
    active = false;
    action_open = false;
    status = with_status;
    std::fflush(vm.out);
}

void session::begin(run_action action) {
    action_now = action;
    action_open = true;
    over_depth = -1;
    if (action != run_action::go) resumed = true;  // a step always moves
    const op_id id = op_at(vm, next_pc);
    if (action == run_action::step_over && (id == OP_call_depl || id == OP_call_ra)) {
        over_depth = vm.sp;
        over_return = next_pc + 4 * codewords[id].nwords;
    } else if (action == run_action::step_over) {
        action_now = run_action::step_into;  // nothing to step over
    }
}

bool session::at_breakpoint() const {
    return std::find(breakpoints.begin(), breakpoints.end(), next_pc) != breakpoints.end();
}

bool session::input_missing() const {
    switch (op_at(vm, next_pc)) {
        case OP_getchar: return !input->has_char();
        case OP_getword:
        case OP_scanhex: return !input->has_word();
        default: return false;
    }
}

// One instruction; the ends of the program come back from the library as
// a halt or as a loop that stopped of itself (the return stack).
bool session::step_once() {
    try {
        vmaddr resume = 0;
        if (!vm.run_loop<interp_stop::after_step>('r', next_pc, &resume, nullptr)) {
            end(vm.run_status);
            return false;
        }
        next_pc = resume;
        return true;
    } catch (const halt &h) {
        end(h.status);
        return false;
    }
}

stop_reason session::run_slice(run_action action, uint32_t budget) {
    if (!active) return stop_reason::idle;
    if (!action_open || action != action_now) begin(action);
    for (uint32_t n = 0; n < budget; n++) {
        if (!resumed && at_breakpoint()) {
            resumed = true;
            action_open = false;
            return stop_reason::breakpoint;
        }
        if (waits && input_missing()) return stop_reason::input;
        if (!step_once()) return stop_reason::ended;
        resumed = false;
        const bool over = action_now == run_action::step_over;
        if (action_now == run_action::step_into || (over && over_done())) {
            resumed = true;
            action_open = false;
            return stop_reason::step;
        }
    }
    std::fflush(vm.out);
    return stop_reason::running;
}

vmaddr session::frame_return(int i) const {
    return i >= 0 && i < vm.sp ? vm.stack[vm.sp - 1 - i] : 0;
}

int session::frame_line(int i) const {
    const vmaddr ret = frame_return(i);
    if (!ret) return 0;
    if (op_at(vm, ret - 8) == OP_call_depl && vm.line_of(ret - 8)) return vm.line_of(ret - 8);
    return vm.line_of(ret - 4);
}

vmaddr session::address_of_line(int line) const {
    if (!assembled) return 0;
    for (vmaddr a = cod_base; a < vm.gcp; a += 4) {
        const int at = vm.line_of(a);
        if (at >= line) return a;
    }
    return 0;
}

void session::set_breakpoint(vmaddr a, bool on) {
    auto it = std::find(breakpoints.begin(), breakpoints.end(), a);
    if (on && it == breakpoints.end()) breakpoints.push_back(a);
    if (!on && it != breakpoints.end()) breakpoints.erase(it);
}
