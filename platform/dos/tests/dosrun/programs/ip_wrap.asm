; Code that runs past offset FFFFh goes on at offset 0 of its segment, as on
; the 8086: a NOP in the segment's last byte, then the exit at offset 0.
%include "mz.inc"
        mov ax, 4C05h
        int 21h
start:  mov byte [cs:0FFFFh], 90h
        jmp 0FFFFh
%include "lib.inc"
