; Function 3Fh on handle 0 in chunks of four bytes, each chunk written back
; through handle 1 and closed by "/", up to the read of 0 bytes at the end of
; the input; then a read from handle 1, which is write-only. Status 5.
%include "mz.inc"
start:  SETUP_DS
.next:  mov ah, 3Fh
        xor bx, bx
        mov cx, 4
        mov dx, buffer
        int 21h
        jc .failed
        or ax, ax
        jz .end
        mov cx, ax
        mov ah, 40h
        mov bx, 1
        mov dx, buffer
        int 21h
        mov dl, '/'
        call putc
        jmp .next
.end:   call result
        mov ah, 3Fh
        mov bx, 1
        mov cx, 4
        mov dx, buffer
        int 21h
        call result
        EXIT 5
.failed: EXIT 1
buffer: times 4 db 0
%include "lib.inc"
