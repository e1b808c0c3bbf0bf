/* The embedding interface of the qel VM.
 *
 * A program that embeds the VM creates a machine, assembles a VM source into
 * it (a file or a text, in the assembler's two passes), runs it, and reads the
 * status, as the qel command line does:
 *
 *     qel_machine *m = qel_open();
 *     qel_set_io(m, &io);                    // or qel_set_streams, or neither
 *     if (qel_assemble_text(m, "prog", source) == 0)
 *         status = qel_run(m);
 *     qel_close(m);
 *
 * Every machine is independent of every other. No call ends the process: a
 * condition that ends an assembly or a run ("Code overflow", "Cannot open
 * file", a VM fault, "exit", ...) writes its text and comes back as the
 * status the command line would end with (qel_status_code below; the
 * README's exit statuses say the same). No C++ exception leaves a call: a
 * machine that cannot get its memory is NULL from qel_open, and memory that
 * runs out later ends the assembly or run with QEL_STATUS_FAILURE and a
 * diagnostic "out of memory". The interface is plain C, so that C programs
 * can embed the VM as well.
 *
 * Every qel_set_* call, and qel_confine_files, returns 0 when it took the
 * setting and -1 when it could not (the reason is given with each); given a
 * NULL machine they return -1 and change nothing.
 */
#ifndef QELVM_H
#define QELVM_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qel_machine qel_machine;

/* The statuses that qel_assemble_file, qel_assemble_text, qel_run,
 * qel_run_mode and qel_status return. A run of a program that executes
 * "exit" returns r0 instead, whatever its value (the DOS build: "intbios 21"
 * with AH = 4Ch returns AL). */
typedef enum qel_status_code {
    /* assembled, or the run ended normally: the program's outermost "ret"
     * ("stack underflow"), or the input ended while it waited for a word */
    QEL_STATUS_OK = 0,
    /* a source or an output file that cannot be opened or created, "Code
     * overflow", "Too much labels", "Dictionary overflow", "stack overflow",
     * memory that ran out; an assembly with an invalid line */
    QEL_STATUS_FAILURE = 1,
    /* a usage error: the command line's arguments, an output that is the
     * source or another output, a call given a NULL machine (the DOS build: "intbios" of an interrupt or DOS function it
     * does not provide) */
    QEL_STATUS_USAGE = 2,
    /* the program touched an address outside VM memory, or called an address
     * that is no host routine */
    QEL_STATUS_FAULT = 3,
    /* the run reached the step limit (qel_set_step_limit); the command line
     * never sets one */
    QEL_STATUS_STEP_LIMIT = 4
} qel_status_code;

/* How qel_run_mode runs the program. */
typedef enum qel_mode {
    QEL_MODE_RUN = 'r',   /* runs it */
    QEL_MODE_TRACE = 't', /* prints the registers and the instruction before each one */
    QEL_MODE_DEBUG = 'd'  /* the same, and reads a debugger command before each one */
} qel_mode;

/* The program's input and output as callbacks. read_char returns the next
 * input byte (0..255), or -1 at the end of the input; write receives n bytes
 * of output. Either may be NULL: no input (the input is at its end), or the
 * output is dropped. */
typedef struct qel_io {
    void *context;
    int (*read_char)(void *context);
    void (*write)(void *context, const char *bytes, size_t n);
} qel_io;

/* A new machine, reading standard input and writing standard output, with
 * the assembler's messages on standard output too; NULL when no memory. */
qel_machine *qel_open(void);
void qel_close(qel_machine *m);

/* The program's input and output as C streams (NULL keeps the current one).
 * Setting an input also means the run does not look for "qelin.txt". 0.
 * An output or message stream replaced by these calls (qel_set_io and
 * qel_set_messages too) is not touched again: the host may close it. */
int qel_set_streams(qel_machine *m, FILE *input, FILE *output);
/* The program's input and output as callbacks; 0, or -1 when io is NULL or
 * the streams cannot be made. */
int qel_set_io(qel_machine *m, const qel_io *io);
/* Where the assembler's messages go ("compile file ...", "Invalid
 * instruction <...>", the pass banners); NULL drops them. The default is the
 * program's output, as on the command line. 0, or -1 when the stream that
 * drops them cannot be opened. */
int qel_set_messages(qel_machine *m, FILE *messages);

/* Ends every later run after that many VM instructions, with the line
 * "step limit reached" and the status QEL_STATUS_STEP_LIMIT (a status the
 * command line never sets); 0, the default, sets no limit. Translated or
 * interpreted, a limited run ends at the same instruction, with the same
 * output and registers. Each line of a code dump ("dumpcode", the
 * debugger's d command) counts as a step too, so that a limited run writes
 * at most a few hundred bytes per step allowed. 0. */
int qel_set_step_limit(qel_machine *m, unsigned long long steps);

/* Keeps the program's files in the folder dir: "fopen" then opens only names
 * without a '/', in dir (any other name fails as a missing file does),
 * "dummyprint" creates its file there, and a run that reads the standard
 * input reads "qelin.txt" first from there. NULL, the default, takes names as
 * they are. 0, or -1 when the folder's name is too long (255 characters at
 * most). */
int qel_confine_files(qel_machine *m, const char *dir);

/* Where the diagnostics go ("prog.qel:3: error: invalid instruction ...",
 * warnings about labels, the line of a VM fault); NULL drops them. The
 * default is standard error. 0. */
int qel_set_diagnostics(qel_machine *m, FILE *diagnostics);

/* The files the second pass of every later assembly writes (NULL: none). The
 * name is kept, not copied: it must stay valid while the machine assembles.
 * Every named file is checked before the assembly starts: one that cannot be
 * created is an error naming it, and the assembly returns QEL_STATUS_FAILURE.
 * 0, or -1 for a kind that is none of these. */
typedef enum qel_output {
    QEL_OUTPUT_TASM,   /* the x86 text in TASM syntax, for DOS */
    QEL_OUTPUT_INTEL,  /* GNU as, Intel syntax */
    QEL_OUTPUT_ATT,    /* GNU as, AT&T syntax */
    QEL_OUTPUT_BYTES,  /* GNU as, instruction bytes */
    QEL_OUTPUT_LISTING /* per source line its address, code words and text; the labels */
} qel_output;
int qel_set_output(qel_machine *m, qel_output kind, const char *file);

/* Two passes over a source file, printing what the command line prints; the
 * second pass writes the program as TASM text to x86_output when it is not
 * NULL (else to the TASM output set, if any) and every other output set.
 * Returns the status an assemble-only run of the command line ends with:
 * QEL_STATUS_OK; QEL_STATUS_FAILURE when a line was invalid (the assembly
 * goes on to the end, qel_errors counts them, and the program can still
 * run: see qel_assembled); or the status of a condition that ended the
 * assembly (QEL_STATUS_USAGE for an output that is the source or another
 * output). */
int qel_assemble_file(qel_machine *m, const char *source, const char *x86_output);
/* The same for a source given as text (name is shown in messages; NULL gives
 * "<text>"). */
int qel_assemble_text(qel_machine *m, const char *name, const char *text);

/* 1 when the last assembly went through both passes, so that its program
 * can run (also when lines were invalid); 0 when none did or one ended early. */
int qel_assembled(const qel_machine *m);

/* Runs the assembled program (qel_run: QEL_MODE_RUN), traces it or debugs it
 * (with commands read from the input); a mode that is none of these traces.
 * Returns the run's exit status. */
int qel_run(qel_machine *m);
int qel_run_mode(qel_machine *m, qel_mode mode);

/* Whether qel_run translates VM code that runs again to host code (on
 * x86-64 Linux hosts; elsewhere it always interprets). On by default.
 * Outputs, statuses and registers are the same either way. A translated run
 * reserves 4 GiB of address space and handles the segmentation faults of
 * its own code: the first one installs a handler for SIGSEGV and SIGBUS
 * that passes every other fault to the handler that was there before, and
 * it stays. Machines on different threads translate at once. A host must
 * not replace that handler while a run is under way (a fault of translated
 * code would reach the host's handler); once it has replaced it, later
 * runs are interpreted. See the README's security section. 0. */
int qel_set_translator(qel_machine *m, int on);

/* The status of the last assembly or run; QEL_STATUS_USAGE for NULL. */
int qel_status(const qel_machine *m);

/* The errors and warnings the last assembly (and run) diagnosed; 0 for NULL. */
int qel_errors(const qel_machine *m);
int qel_warnings(const qel_machine *m);

/* The version of the toolkit, e.g. "1.0". */
const char *qel_version(void);

/* Register n (0..15) of the machine, as the last run left it; 0 for another
 * n or a NULL machine. */
unsigned long qel_register(const qel_machine *m, int n);

#ifdef __cplusplus
}
#endif

#endif
