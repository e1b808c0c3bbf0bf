; File access by handle (functions 3Dh, 3Eh, 3Fh, 40h) in a directory laid
; out by the test runner: in.txt "line one\n", sub/deep.txt "deep\n",
; out.txt "XXXXXXXX", rw.txt "abcdef", link.txt a link to ../outside.txt,
; up a link to "..".
; Each call's outcome is written as +AX or -error.
%include "mz.inc"

; OPEN name, access: function 3Dh, outcome written, handle kept in AX.
%macro OPEN 2
        mov dx, %1
        mov ax, 3D00h + %2
        int 21h
        call result
%endmacro

; CALL_DOS function, handle, count, buffer: outcome written.
%macro CALL_DOS 4
        mov ah, %1
        mov bx, %2
        mov cx, %3
        mov dx, %4
        int 21h
        call result
%endmacro

start:  SETUP_DS
        ; reading, and the handle's limits
        OPEN in_txt, 0                  ; +0005
        mov [handle], ax
        CALL_DOS 3Fh, [handle], 64, buffer  ; +0009
        call show
        CALL_DOS 3Fh, [handle], 64, buffer  ; +0000 at the end
        CALL_DOS 40h, [handle], 1, buffer   ; -0005 read-only
        CALL_DOS 3Eh, [handle], 0, 0        ; +0000
        CALL_DOS 3Eh, [handle], 0, 0        ; -0006 closed
        ; a name with a directory, and the handle reused
        OPEN deep_txt, 0                ; +0005
        mov [handle], ax
        CALL_DOS 3Fh, [handle], 64, buffer
        call show
        ; writing over an existing file from its start
        OPEN out_txt, 1                 ; +0006
        mov [handle2], ax
        CALL_DOS 40h, [handle2], 3, new_text ; +0003
        CALL_DOS 3Fh, [handle2], 1, buffer   ; -0005 write-only
        CALL_DOS 3Eh, [handle2], 0, 0
        CALL_DOS 3Eh, [handle], 0, 0
        ; a write of 0 bytes cuts the file where it stands
        OPEN rw_txt, 2
        mov [handle], ax
        CALL_DOS 3Fh, [handle], 2, buffer   ; +0002 "ab"
        call show
        CALL_DOS 40h, [handle], 0, buffer   ; +0000, file "ab"
        CALL_DOS 40h, [handle], 1, new_text ; +0001, file "abn"
        CALL_DOS 3Eh, [handle], 0, 0
        ; names that cannot be opened
        OPEN missing, 0                 ; -0002
        OPEN missing, 1                 ; -0002, and nothing is created
        OPEN no_dir, 0                  ; -0003
        OPEN empty, 0                   ; -0002
        OPEN parent, 0                  ; -0005
        OPEN up_and_down, 0             ; -0005
        OPEN rooted, 0                ; -0005
        OPEN drive, 0                   ; -0005
        OPEN link, 0                    ; -0005
        OPEN up_missing, 0              ; -0005 a missing name past a link out
        OPEN directory, 0               ; -0005
        OPEN in_txt, 3                  ; -000C
        ; handles that are not open
        CALL_DOS 3Eh, 3, 0, 0           ; -0006
        CALL_DOS 3Fh, 99, 1, buffer     ; -0006
        ; all handles taken: 15 files open (5 to 19), then error 4
        xor si, si
.more:  mov dx, in_txt
        mov ax, 3D00h
        int 21h
        jc .full
        inc si
        jmp .more
.full:  call result
        mov ax, si
        clc
        call result
        EXIT 0

; Writes the AX bytes of the buffer and a newline.
show:   push ax
        mov cx, ax
        mov ah, 40h
        mov bx, 1
        mov dx, buffer
        int 21h
        mov dl, 10
        call putc
        pop ax
        ret

in_txt:      db "in.txt", 0
deep_txt:    db "sub\deep.txt", 0
out_txt:     db "out.txt", 0
rw_txt:      db "rw.txt", 0
missing:     db "missing.txt", 0
no_dir:      db "nodir\x.txt", 0
empty:       db 0
parent:      db "..\outside.txt", 0
up_and_down: db "sub\..\in.txt", 0
rooted:    db "\in.txt", 0
drive:       db "C:in.txt", 0
link:        db "link.txt", 0
up_missing:  db "up\nosuch.txt", 0
directory:   db "sub", 0
new_text:    db "new"
handle:      dw 0
handle2:     dw 0
buffer:      times 64 db 0
%include "lib.inc"
