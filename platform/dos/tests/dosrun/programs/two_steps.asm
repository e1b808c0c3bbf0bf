; Ends with status 5 in exactly two instructions.
%include "mz.inc"
start:  mov ax, 4C05h
        int 21h
%include "lib.inc"
