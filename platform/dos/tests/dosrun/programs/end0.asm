; Function 00h ends with status 0 whatever AL holds, from a code segment that
; is not the PSP's.
%include "mz.inc"
start:  SETUP_DS
        mov dl, 'x'
        call putc
        mov ax, 0005h
        int 21h
        EXIT 9
%include "lib.inc"
