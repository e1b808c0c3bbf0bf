; The start-up state that DOS hands to an EXE: DS and ES at the PSP, whose
; first bytes are INT 20h, whose word 2 is the end of the program's memory,
; and whose command tail is empty; CS:IP and SS:SP from the header.
%include "mz.inc"
start:  mov ax, ds
        call puthex
        mov ax, es
        call puthex
        mov ax, ss
        call puthex
        mov ax, sp
        call puthex
        mov ax, cs
        call puthex
        mov dl, 10
        call putc
        mov ax, [0]             ; CD 20
        call puthex
        mov ax, [2]
        call puthex
        mov ax, [80h]           ; tail length 0, then CR
        call puthex
        mov dl, 10
        call putc
        EXIT 0
%include "lib.inc"
