; Function 2Ah (get date) is not provided: the output so far comes first,
; then the stop message.
%include "mz.inc"
start:  SETUP_DS
        mov dl, 'b'
        call putc
        mov ah, 2Ah
        int 21h
        EXIT 0
%include "lib.inc"
