// The machine state of the VM core, start-up and the ways the program ends.
#include <cstdlib>
#include "vmmem.h"

any reg[nregs];
codeptr stack[stack_size];
int sp;
codeptr gcp;
char mode;

void finish(int status) {
    std::fflush(stdout);
    std::exit(status);
}

void fatal(const char *message) {
    std::printf("%s\n", message);
    finish(status_failure);
}

void init() {
    store32(chain_head_addr, 0);
    freedic = dic_base;
    qelin = std::fopen("qelin.txt", "r");
    if (!qelin) qelin = stdin;
}
