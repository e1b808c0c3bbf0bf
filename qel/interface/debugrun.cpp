// Debugging runs (qeldebug.h): a run that stands between two instructions,
// goes on toward a goal one instruction at a time, and stops at breakpoints.
//
// Each instruction runs in the interpreter loop stopped after one step, with
// the registers and the return stack as the last one left them, so a run
// that stops computes exactly what an uninterrupted one does.
#include "interface/qeldebug.h"
#include <new>
#include "interface/qelhandle.h"

namespace {

// Why the instruction at a ended the run with the halt status.
qel_stop_reason ending_of(machine &vm, vmaddr a, int status) {
    uint32_t w = 0;
    const op_id id = vm.peek32(a, &w) ? decode_word(w) : OP_UNKNOWN;
    if (id == OP_exit) return QEL_STOP_EXIT;
    if (id == OP_intbios) return QEL_STOP_OTHER_END;  // a DOS end (qel16)
    if (status == status_fault) return QEL_STOP_FAULT;
    if (status == 0 && vm.reader.input_ended) return QEL_STOP_END_OF_INPUT;
    return QEL_STOP_OTHER_END;
}

void end_run(qel_machine *m, qel_stop_reason reason, int status) {
    m->debug.reason = reason;
    m->status = status;
    std::fflush(m->vm.out);
    if (m->vm.diag) std::fflush(m->vm.diag);
}

void ended_by_exception(qel_machine *m) {
    const char *why = "internal error";
    try {
        throw;
    } catch (const std::bad_alloc &) {
        why = "out of memory";
    } catch (...) {}
    try {
        m->vm.diagnose(severity::error, "%s", why);
    } catch (...) {}
    end_run(m, QEL_STOP_OTHER_END, status_failure);
}

// Runs the instruction the run stands before. False when the run ended.
bool run_one(qel_machine *m) {
    machine &vm = m->vm;
    debug_session &s = m->debug;
    if (vm.step_limit != 0 && s.steps >= vm.step_limit) {
        std::fprintf(vm.out, "\nstep limit reached\n");
        end_run(m, QEL_STOP_STEP_LIMIT, status_step_limit);
        return false;
    }
    // The interpreter counts a limited run's steps in steps_left too, also
    // one step at a time, and looks at the count again at the instruction
    // after its step: it gets what the session's own count leaves, and one
    // more, so that the session, above, is what ends the run at the limit.
    if (vm.step_limit != 0) vm.steps_left = vm.step_limit - s.steps + 1;
    s.steps++;
    try {
        vmaddr next = 0;
        if (vm.run_loop<interp_stop::after_step>('r', s.position, &next, nullptr)) {
            s.position = next;
            return true;
        }
        // A full return stack sets the failure status; an empty one leaves 0.
        const bool overflow = vm.run_status == status_failure;
        end_run(m, overflow ? QEL_STOP_STACK_OVERFLOW : QEL_STOP_STACK_UNDERFLOW, vm.run_status);
    } catch (const halt &h) {
        const qel_stop_reason reason = ending_of(vm, s.position, h.status);
        if (reason == QEL_STOP_FAULT) s.position = vm.fault_ip;
        end_run(m, reason, h.status);
    } catch (...) {
        // No exception crosses into C: memory that ran out ends the run.
        ended_by_exception(m);
    }
    return false;
}

bool is_call(machine &vm, vmaddr a) {
    uint32_t w;
    if (!vm.peek32(a, &w)) return false;
    const op_id id = decode_word(w);
    return id == OP_call_depl || id == OP_call_ra;
}

// Sets the goal of a motion from where the run stands: goal_depth is the
// return-stack depth that reaches it, -1 for none.
void set_goal(qel_machine *m, qel_motion motion) {
    debug_session &s = m->debug;
    const int depth = m->vm.sp;
    s.goal = motion;
    s.goal_depth = -1;
    if (motion == QEL_GO_NEXT && is_call(m->vm, s.position)) s.goal_depth = depth;
    if (motion == QEL_GO_OUT) s.goal_depth = depth - 1;
}

// After at least one instruction: whether the goal is reached.
bool goal_reached(const qel_machine *m) {
    const debug_session &s = m->debug;
    switch (s.goal) {
        case QEL_GO_STEP: return true;
        case QEL_GO_NEXT: return s.goal_depth < 0 || m->vm.sp <= s.goal_depth;
        case QEL_GO_OUT: return s.goal_depth >= 0 && m->vm.sp <= s.goal_depth;
        default: return false;
    }
}

qel_stop_reason stop(qel_machine *m, qel_stop_reason reason) {
    std::fflush(m->vm.out);
    return m->debug.reason = reason;
}

}  // namespace

extern "C" {

int qel_debug_ended(qel_stop_reason reason) { return reason >= QEL_STOP_EXIT; }

const char *qel_debug_reason_name(qel_stop_reason reason) {
    static const char *const names[] = {
        "no run",     "entry",    "breakpoint",   "step",           "budget",
        "exit",       "VM fault", "end of input", "stack overflow", "stack underflow",
        "step limit", "ended",
    };
    const unsigned n = (unsigned)reason;
    return n < sizeof names / sizeof names[0] ? names[n] : "unknown";
}

qel_stop_reason qel_debug_start(qel_machine *m) {
    if (!m) return QEL_STOP_NONE;
    machine &vm = m->vm;
    debug_session &s = m->debug;
    s.end(false);
    if (!vm.program_kept) return QEL_STOP_NONE;
    // As a plain run begins (qel_run_mode, interp_debug).
    std::fflush(vm.out);
    vm.out = m->program_out;
    vm.restore_program();
    vm.mode = 'r';
    vm.sp = 0;
    vm.reg[RA].u = vm.reg[RB].u = cod_base;
    m->status = 0;
    s.position = cod_base;
    s.goal = QEL_GO_CONTINUE;
    return s.reason = QEL_STOP_ENTRY;
}

qel_stop_reason qel_debug_go(qel_machine *m, qel_motion motion, unsigned long long budget) {
    if (!m) return QEL_STOP_NONE;
    debug_session &s = m->debug;
    if (s.reason == QEL_STOP_NONE || qel_debug_ended(s.reason)) return s.reason;
    if (motion != QEL_GO_ON)
        set_goal(m, motion);
    else if (s.reason != QEL_STOP_BUDGET)
        set_goal(m, QEL_GO_CONTINUE);
    for (unsigned long long n = 0;; n++) {
        if (n > 0) {
            if (s.has_break(s.position)) return stop(m, QEL_STOP_BREAKPOINT);
            if (goal_reached(m)) return stop(m, QEL_STOP_STEP);
            if (n == budget) return stop(m, QEL_STOP_BUDGET);
        }
        if (!run_one(m)) return s.reason;
    }
}

qel_stop_reason qel_debug_reason(const qel_machine *m) {
    return m ? m->debug.reason : QEL_STOP_NONE;
}

unsigned long qel_debug_position(const qel_machine *m) { return m ? m->debug.position : 0; }

unsigned long long qel_debug_steps(const qel_machine *m) { return m ? m->debug.steps : 0; }

}  // extern "C"
