// One program of the page: its assembly (diagnostics, listing, TASM text)
// and a run that stops and goes on — at breakpoints, after a step, before an
// instruction that would read input the page has not given yet, or after a
// slice of instructions, so that the page stays responsive.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "machine.h"
#include "textstream.h"

// Why a slice of a run came back.
enum class stop_reason : int {
    running = 0,     // the slice is used up: call run_slice again
    breakpoint = 1,  // at a breakpoint, before its instruction
    step = 2,        // a step or a step over ended
    input = 3,       // the next instruction reads input that has not come yet
    ended = 4,       // the program ended: see end_status
    idle = 5,        // no run is going on
};

// What a slice does: run to a breakpoint or the end, one instruction, or
// one instruction where a call counts as one.
enum class run_action : int { go = 0, step_into = 1, step_over = 2 };

class session {
public:
    // Assembles the text (name is shown in the diagnostics); the status of
    // the assembly, 0 when it went through (invalid lines count in errors()).
    int assemble(const std::string &name, const std::string &text);
    int errors() const { return vm.nerrors; }
    const std::string &diagnostics() const { return diag_text; }
    const std::string &listing() const { return listing_text; }
    const std::string &tasm() const { return tasm_text; }

    // A new run from the program's first instruction. With wait_for_input,
    // the run waits (stop_reason::input) when the input runs dry, instead of
    // taking that as its end; otherwise input is the whole input.
    void start(const std::string &input, bool wait_for_input);
    void add_input(const std::string &text) { input->append(text); }
    // Runs at most budget instructions of the action (a new action replaces
    // one that was not finished).
    stop_reason run_slice(run_action action, uint32_t budget);
    // A run that has not ended is ended as stopped (status 0).
    void stop();

    bool running() const { return active; }
    int end_status() const { return status; }
    std::string take_output() { return output.take(); }

    vmaddr pc() const { return next_pc; }
    uint32_t reg(int n) const { return n >= 0 && n < nregs ? vm.reg[n].u : 0; }
    int depth() const { return vm.sp; }
    // Return position of frame i (0: the innermost call) and its call's line.
    vmaddr frame_return(int i) const;
    int frame_line(int i) const;
    int line_of(vmaddr a) const { return vm.line_of(a); }
    // The address of the first instruction on the line or after it; 0: none.
    vmaddr address_of_line(int line) const;

    void set_breakpoint(vmaddr a, bool on);
    void clear_breakpoints() { breakpoints.clear(); }

private:
    bool at_breakpoint() const;
    bool input_missing() const;
    bool step_once();  // false when the run ended
    void end(int with_status);
    void begin(run_action action);
    bool over_done() const { return vm.sp == over_depth && next_pc == over_return; }

    machine vm;
    text_sink output, diag;
    std::unique_ptr<text_source> input = std::make_unique<text_source>();
    std::string diag_text, listing_text, tasm_text;
    std::vector<vmaddr> breakpoints;
    bool assembled = false;
    bool active = false;
    bool waits = false;
    bool resumed = false;  // the run stopped at next_pc and its breakpoint is passed over
    int status = 0;
    vmaddr next_pc = 0;
    // The action under way and, for a step over a call, where it ends.
    run_action action_now = run_action::go;
    bool action_open = false;
    int over_depth = 0;
    vmaddr over_return = 0;
};
