; Interrupt 10h (video BIOS) is not provided.
%include "mz.inc"
start:  mov ax, 0E41h
        int 10h
        EXIT 0
%include "lib.inc"
