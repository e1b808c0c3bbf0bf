/* A host program that embeds the qel VM: it assembles a VM program given as a
 * string, runs it with its input from a string, collects what the program
 * prints, and shows it with the program's exit status.
 *
 *     build/examples/embed            (prints the squares of 1..5, status 0)
 */
#include <stdio.h>
#include <string.h>
#include "qelvm.h"

/* The VM program: reads a number in hexadecimal, then prints the squares of
 * 1 up to that number in decimal and ends with status 0. */
static const char program[] = " scanhex\n"
                              " r2=r0          % r2: how many squares\n"
                              " r0=1\n"
                              " r3=r0          % r3: the next number\n"
                              ":loop\n"
                              " r0=r3\n"
                              " r1=r3\n"
                              " r0=r0*r1\n"
                              " printdec\n"
                              " r0=r3\n"
                              " r1=1\n"
                              " r0=r0+r1\n"
                              " r3=r0\n"
                              " r0=r2\n"
                              " r1=1\n"
                              " r0=r0-r1\n"
                              " r2=r0\n"
                              " bz @done\n"
                              " r0=0\n"
                              " bz @loop\n"
                              ":done\n"
                              " r0=0\n"
                              " exit\n";

struct collected {
    const char *input;
    char output[256];
    size_t used;
};

static int next_input(void *context) {
    struct collected *c = context;
    return *c->input ? (unsigned char)*c->input++ : -1;
}

static void keep_output(void *context, const char *bytes, size_t n) {
    struct collected *c = context;
    size_t room = sizeof c->output - 1 - c->used;
    if (n > room) n = room;
    memcpy(c->output + c->used, bytes, n);
    c->used += n;
    c->output[c->used] = 0;
}

int main(void) {
    struct collected io = {"5\n", "", 0};
    qel_io callbacks = {&io, next_input, keep_output};
    qel_machine *m = qel_open();
    if (!m) return 1;
    qel_set_io(m, &callbacks);
    qel_set_messages(m, NULL); /* the assembler's banners are not wanted here */
    int status = qel_assemble_text(m, "squares", program);
    if (status == 0) status = qel_run(m);
    qel_close(m);
    printf("the program printed: [%s]\nits status: %d\n", io.output, status);
    return status;
}
