; Function 01h: each byte read is echoed by DOS, then shown as <byte>; the
; end of the input ends the program with status 0.
%include "mz.inc"
start:  SETUP_DS
.next:  mov ah, 01h
        int 21h
        mov bl, al
        mov dl, '<'
        call putc
        mov dl, bl
        call putc
        mov dl, '>'
        call putc
        jmp .next
%include "lib.inc"
