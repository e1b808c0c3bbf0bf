; Rewrites an instruction after running it: the first time round the loop
; it writes "1", the second time "7" (the emulator translates the rewritten
; bytes again). A second run of the program starts from its own bytes, so it
; writes "17" again.
%include "mz.inc"
start:  SETUP_DS
        mov cx, 2
again:
patch:  mov dl, '1'
        call putc
        mov byte [cs:patch + 1], '7'
        loop again
        mov dl, 10
        call putc
        EXIT 0
%include "lib.inc"
