// The state of one debugging run (qeldebug.h): where the run stands, why it
// stopped, the goal a motion left standing, and the breakpoints.
#pragma once
#include <cstdint>
#include "core/qel.h"
#include "interface/qeldebug.h"

struct debug_session {
    qel_stop_reason reason = QEL_STOP_NONE;
    vmaddr position = 0;  // the next instruction; in an ended run, the one that ended it
    uint64_t steps = 0;   // instructions run since the start

    // The goal that a stop with QEL_STOP_BUDGET left standing.
    qel_motion goal = QEL_GO_CONTINUE;
    vmaddr goal_return = 0;  // QEL_GO_NEXT over a call: the return position
    int goal_depth = 0;      // the return stack's depth the goal waits for

    // Breakpoint addresses in rising order.
    vmaddr breaks[QEL_DEBUG_MAX_BREAKPOINTS] = {};
    int nbreaks = 0;

    bool has_break(vmaddr a) const;
    // Ends the run (a new assembly, a plain run); forget_breaks also drops
    // the breakpoints.
    void end(bool forget_breaks) {
        reason = QEL_STOP_NONE;
        position = 0;
        steps = 0;
        if (forget_breaks) nbreaks = 0;
    }
};
