; A division by zero raises the divide error at the DIV itself.
%include "mz.inc"
start:  mov ax, 1
        xor bl, bl
        div bl
        EXIT 0
%include "lib.inc"
