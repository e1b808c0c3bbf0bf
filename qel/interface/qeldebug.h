/* The debugging interface of the qel VM: a machine that stops and goes on.
 *
 * After an assembly (qelvm.h), qel_debug_start begins a run that stands
 * before the program's first instruction. Each qel_debug_go runs it toward
 * a goal (the next breakpoint or the end, one instruction, over a call, out
 * of the routine) and comes back with the reason it stopped. Between two
 * calls the host reads and writes the registers, reads memory and the call
 * stack, and sets breakpoints by address or by source line:
 *
 *     qel_assemble_file(m, "prog.qel", NULL);
 *     qel_debug_start(m);
 *     qel_debug_break_at_line(m, 12);
 *     qel_stop_reason why = qel_debug_go(m, QEL_GO_CONTINUE, 0);
 *     while (!qel_debug_ended(why)) {
 *         ... qel_register(m, 0), qel_debug_frame(m, 1, &frame) ...
 *         why = qel_debug_go(m, QEL_GO_NEXT, 0);
 *     }
 *     status = qel_status(m);
 *
 * Stopping never changes what a program computes: a run that stops and goes
 * on prints and ends exactly as qel_run does (the debugger always
 * interprets), with its output and messages where qel_set_io or
 * qel_set_streams put them. A new assembly ends the debugging run (the
 * reason is QEL_STOP_NONE again) and forgets the breakpoints; qel_run and
 * qel_run_mode end the debugging run too.
 *
 * Addresses are VM addresses (those of the listing and the tracer). Plain C,
 * as qelvm.h, and under its contract: no C++ exception leaves a call (memory
 * that runs out ends the run with QEL_STOP_OTHER_END, status 1 and the
 * diagnostic "out of memory"); given a NULL machine, every call returns
 * QEL_STOP_NONE, 0 or -1 and changes nothing.
 */
#ifndef QELDEBUG_H
#define QELDEBUG_H

#include <stddef.h>
#include "qelvm.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Why a run stands where it stands. */
typedef enum qel_stop_reason {
    QEL_STOP_NONE = 0,   /* no debugging run stands */
    QEL_STOP_ENTRY,      /* qel_debug_start: before the program's first instruction */
    QEL_STOP_BREAKPOINT, /* before the instruction at a breakpoint */
    QEL_STOP_STEP,       /* a step, a step over or a step out has reached its goal */
    QEL_STOP_BUDGET,     /* the call ran its budget of instructions; QEL_GO_ON goes on */
    /* The run has ended: qel_status gives its status, and the registers, the
     * return stack and memory stay readable as the ending left them. */
    QEL_STOP_EXIT,            /* "exit" (the status is r0) */
    QEL_STOP_FAULT,           /* a VM fault (status 3): the position is the faulting instruction */
    QEL_STOP_END_OF_INPUT,    /* the input ended while the program awaited a word (status 0) */
    QEL_STOP_STACK_OVERFLOW,  /* a call with the return stack full (status 1) */
    QEL_STOP_STACK_UNDERFLOW, /* a return with the return stack empty (status 0) */
    QEL_STOP_STEP_LIMIT,      /* the limit of qel_set_step_limit (status QEL_STATUS_STEP_LIMIT) */
    QEL_STOP_OTHER_END        /* any other ending ("Dictionary overflow", a DOS end in qel16) */
} qel_stop_reason;

/* Nonzero for the reasons that end the run. */
int qel_debug_ended(qel_stop_reason reason);
/* A short English name of the reason ("breakpoint", "stack overflow", ...). */
const char *qel_debug_reason_name(qel_stop_reason reason);

/* Begins a run of the assembled program, as qel_run begins one (memory as
 * the assembly left it, registers cleared, the input opened again), standing
 * before its first instruction. QEL_STOP_ENTRY, or QEL_STOP_NONE when no
 * program is assembled (a failed assembly leaves none). Breakpoints set
 * before stay set. */
qel_stop_reason qel_debug_start(qel_machine *m);

/* What qel_debug_go runs toward. A breakpoint stops every motion before the
 * instruction it marks, except the first instruction a call runs (the one
 * the run stands at). */
typedef enum qel_motion {
    QEL_GO_CONTINUE, /* to the next breakpoint or the end of the run */
    QEL_GO_STEP,     /* one instruction (into a call) */
    QEL_GO_NEXT,     /* one instruction; a call runs until its return position comes back
                        with the return stack as deep as before it */
    QEL_GO_OUT,      /* until the routine returns: the return stack is one shallower than
                        now (with none, to the end of the run) */
    QEL_GO_ON        /* on toward the goal that the last QEL_STOP_BUDGET left standing;
                        after any other stop, as QEL_GO_CONTINUE */
} qel_motion;

/* Runs toward the goal for at most budget instructions (0: no bound) and
 * returns why the run stopped. Output is flushed before it returns. An ended
 * run stays ended: the call returns its reason again and runs nothing. */
qel_stop_reason qel_debug_go(qel_machine *m, qel_motion motion, unsigned long long budget);

/* The reason of the last stop (QEL_STOP_NONE when no run stands). */
qel_stop_reason qel_debug_reason(const qel_machine *m);

/* The address of the instruction the run stands before; in an ended run,
 * the instruction that ended it. 0 when no run stands. */
unsigned long qel_debug_position(const qel_machine *m);

/* Instructions run since qel_debug_start. */
unsigned long long qel_debug_steps(const qel_machine *m);

/* --- breakpoints --------------------------------------------------------- */

/* A breakpoint before the instruction at address: 0; -1 when address lies
 * outside VM memory or the table of QEL_DEBUG_MAX_BREAKPOINTS is full.
 * Setting one twice keeps one. */
enum { QEL_DEBUG_MAX_BREAKPOINTS = 256 };
int qel_debug_break_at(qel_machine *m, unsigned long address);
/* A breakpoint on a source line: at the code of the first line from line on
 * that has code. Returns that line, or 0 when no line from there has code
 * (or the table is full). */
int qel_debug_break_at_line(qel_machine *m, int line);
/* Removes the breakpoint at address: 0; -1 when there is none. */
int qel_debug_clear_break(qel_machine *m, unsigned long address);
void qel_debug_clear_breaks(qel_machine *m);
/* The breakpoints set: at most n of their addresses into addresses, in
 * rising order; returns how many are set. */
int qel_debug_breaks(const qel_machine *m, unsigned long *addresses, int n);

/* --- the line map (what the listing shows) ------------------------------- */

/* The first line from line on that put code or data into code memory, with
 * the address of what it put there in *address (when address is not NULL);
 * 0 when no line from there has any. */
int qel_debug_line_code(const qel_machine *m, int line, unsigned long *address);
/* The source line whose code starts at address, or else the line of the
 * instruction whose operand word lies there; 0 when none. */
int qel_debug_address_line(const qel_machine *m, unsigned long address);

/* The address of the label name (with or without its "@"), as the last
 * assembly defined it (its first definition): 1, with the address in
 * *address (when address is not NULL); 0 when there is no such label. */
int qel_debug_label(const qel_machine *m, const char *name, unsigned long *address);

/* --- registers and memory ------------------------------------------------- */

/* Register n (0..15) is qel_register (qelvm.h). Writes register n: 0; -1
 * when n is not 0..15. The run goes on with the new value. */
int qel_debug_set_register(qel_machine *m, int n, unsigned long value);
/* The address of the sixteen system variables ("rA=sva"). */
unsigned long qel_debug_sva(const qel_machine *m);
/* Copies the n bytes of VM memory at address into bytes, stopping at the
 * first byte outside VM memory; returns how many it copied. */
size_t qel_debug_read_memory(const qel_machine *m, unsigned long address, unsigned char *bytes,
                             size_t n);

/* --- the call stack --------------------------------------------------------- */

/* One frame of the call stack: frame 0 is the routine running, at the
 * instruction the run stands before; frame k (1 .. depth of the return
 * stack) is the k-th caller, at the call instruction that frame k-1 returns
 * after. */
typedef struct qel_frame {
    unsigned long address;        /* the instruction */
    unsigned long return_address; /* frame k >= 1: the return position; frame 0: 0 */
    int line;                     /* its source line, 0 when none */
    const char *routine;          /* the last label at or before address, "" when none */
} qel_frame;
/* Frames on the call stack: the return stack's depth + 1; 0 when no run stands. */
int qel_debug_frames(const qel_machine *m);
/* Frame k: 0, or -1 when there is no such frame. The routine's text lasts
 * until the next assembly. */
int qel_debug_frame(const qel_machine *m, int k, qel_frame *frame);

#ifdef __cplusplus
}
#endif

#endif
