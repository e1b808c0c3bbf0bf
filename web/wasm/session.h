// One program of the page, over the VM's embedding and debugging
// interfaces (qelvm.h, qeldebug.h): its assembly (diagnostics, listing,
// TASM text) and a run that stops and goes on — at breakpoints, after a
// step, before an instruction that would read input the page has not given
// yet, or after a slice of instructions, so that the page stays responsive.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "qeldebug.h"
#include "textstream.h"

// Why a slice of a run came back.
enum class stop_reason : int {
    running = 0,     // the slice is used up: call run_slice again
    breakpoint = 1,  // at a breakpoint, before its instruction
    step = 2,        // a step or a step over ended
    input = 3,       // the next instruction reads input that has not come yet
    ended = 4,       // the program ended: see end_status and end_reason
    idle = 5,        // no run is going on
};

// What a slice does: run to a breakpoint or the end, one instruction, or
// one instruction where a call counts as one.
enum class run_action : int { go = 0, step_into = 1, step_over = 2 };

class session {
public:
    session();
    ~session();
    session(const session &) = delete;
    session &operator=(const session &) = delete;
    bool usable() const { return m != nullptr; }

    // Assembles the text (name is shown in the diagnostics); the status of
    // the assembly, 0 when it went through (invalid lines count in errors()).
    int assemble(const std::string &name, const std::string &text);
    int errors() const { return qel_errors(m); }
    const std::string &diagnostics() const { return diag_text; }
    const std::string &listing() const { return listing_text; }
    const std::string &tasm() const { return tasm_text; }

    // A new run before the program's first instruction. With
    // wait_for_input, the run waits (stop_reason::input) when the input runs
    // dry instead of taking that as its end; otherwise input is all of it.
    void start(const std::string &input, bool wait_for_input);
    void add_input(const std::string &text) { input->append(text); }
    // Runs at most budget instructions of the action; the same action again
    // after a used-up slice goes on toward its goal.
    stop_reason run_slice(run_action action, uint32_t budget);
    void stop() { stopped = true; }  // the run counts as ended, nothing more runs

    bool running() const;
    int end_status() const { return qel_status(m); }
    const char *end_reason() const { return qel_debug_reason_name(qel_debug_reason(m)); }
    bool ended_by_exit() const { return qel_debug_reason(m) == QEL_STOP_EXIT; }
    std::string take_output() { return output.take(); }

    uint32_t pc() const { return (uint32_t)qel_debug_position(m); }
    uint32_t reg(int n) const { return (uint32_t)qel_register(m, n); }
    // The call stack: frame 0 is where the run stands, frame k its k-th caller.
    int frames() const { return qel_debug_frames(m); }
    bool frame(int k, qel_frame *f) const { return qel_debug_frame(m, k, f) == 0; }
    int line_of(uint32_t a) const { return qel_debug_address_line(m, a); }

    // A breakpoint on the first line from line on that has code: that line,
    // or 0 when there is none.
    int break_at_line(int line) { return qel_debug_break_at_line(m, line); }
    void clear_breakpoints() { qel_debug_clear_breaks(m); }

private:
    bool input_missing() const;
    stop_reason slice_waiting_for_input(qel_motion motion, uint32_t budget);

    qel_machine *m;
    text_sink output, diag;
    std::unique_ptr<text_source> input;
    std::string listing_name, tasm_name;
    std::string diag_text, listing_text, tasm_text;
    bool waits = false;
    bool stopped = false;
    run_action last_action = run_action::go;
};
