; HLT would wait for a hardware interrupt that never comes.
%include "mz.inc"
start:  nop
        hlt
        EXIT 0
%include "lib.inc"
