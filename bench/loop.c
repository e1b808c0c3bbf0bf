/* The loop of loop.qel in C: the same hash, the same memory cells, the same
   subroutine (kept out of line, as the VM calls it). The iteration count is
   the first argument, in hexadecimal. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static volatile uint32_t cells[2];

__attribute__((noinline)) static uint32_t mix(void) {
    uint32_t c = (uint32_t)((int32_t)cells[1] >> 1);
    uint32_t h = cells[0] ^ c;
    uint32_t low = (uint32_t)(int32_t)(int8_t)(cells[0] & 0xFF);
    uint32_t t = (h + low) & 0xF0FFFFFFu;
    cells[1] = t;
    return t;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: loop COUNT-IN-HEX\n");
        return 2;
    }
    uint32_t n = (uint32_t)strtoul(argv[1], NULL, 16);
    uint32_t h = 0x12345678u, sum = h;
    for (uint32_t i = n; i != 0; i--) {
        cells[0] = (h + i) * 0x9E3779B1u;
        h = mix();
        sum += h;
    }
    printf(" %X \n", sum);
    return 0;
}
