; An opcode that the processor does not know.
%include "mz.inc"
start:  nop
        db 0Fh, 0FFh
        EXIT 0
%include "lib.inc"
