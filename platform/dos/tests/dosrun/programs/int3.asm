; The one-byte INT3 stops the program; the message names the INT3 itself.
%include "mz.inc"
start:  nop
        int3
        EXIT 0
%include "lib.inc"
