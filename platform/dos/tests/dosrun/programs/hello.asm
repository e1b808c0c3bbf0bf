; Functions 02h and 40h on handles 1 and 2, and 4Ch with status 7.
%include "mz.inc"
start:  SETUP_DS
        mov dl, 'A'
        mov ah, 02h
        int 21h
        cmp al, 'A'             ; 02h leaves the character in AL
        jne .bad
        mov dl, 10
        mov ah, 02h
        int 21h
        mov ah, 40h
        mov bx, 1
        mov cx, hello_end - hello
        mov dx, hello
        int 21h
        call result             ; the count written
        mov ah, 40h
        mov bx, 2
        mov cx, 4
        mov dx, oops
        int 21h
        EXIT 7
.bad:   EXIT 1
hello:  db "hello", 10
hello_end:
oops:   db "err", 10
%include "lib.inc"
