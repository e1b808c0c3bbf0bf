; Function 3Fh reads each byte of in.txt into the immediate of an instruction
; that has already run, which then writes it: the processor runs the bytes
; that DOS put there, not the ones it saw before.
%include "mz.inc"
start:  SETUP_DS
        mov dx, in_txt
        mov ax, 3D00h
        int 21h
        mov bx, ax
next:  mov ah, 3Fh
        mov cx, 1
        mov dx, patch + 1
        int 21h
        or ax, ax
        jz done
patch:  mov dl, '?'
        call putc
        jmp next
done:   EXIT 0
in_txt: db "in.txt", 0
%include "lib.inc"
