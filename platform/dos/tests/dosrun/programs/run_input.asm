; Runs the bytes of its standard input as code: up to 16 bytes are read into
; the NOPs at "code" (offset 0020h), right behind an instruction with a memory
; operand that the processor runs just before them. What follows them ends
; the program with the high byte of AX as its status.
%include "mz.inc"
start:  SETUP_DS
        mov ah, 3Fh
        xor bx, bx
        mov cx, 16
        mov dx, code
        int 21h
        jmp run
run:    mov si, [bx]
        times 20h - ($ - $$) nop
code:   times 16 nop
        mov al, ah
        mov ah, 4Ch
        int 21h
%include "lib.inc"
