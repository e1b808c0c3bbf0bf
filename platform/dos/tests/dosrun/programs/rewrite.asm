; The bytes FF E8 of an operand (mov ax, 0E8FFh) are those of a far jump
; through a register, which dosrun refuses where an instruction starts. Here
; they run as the operand, are then rewritten into INC AX and NOP, and run as
; instructions: AX = E8FFh + 1, and the status is its high byte, E9h.
%include "mz.inc"
start:  SETUP_DS
        call look_alike
        mov word [look_alike + 1], 9040h
        call look_alike + 1
        mov al, ah
        mov ah, 4Ch
        int 21h
look_alike:
        mov ax, 0E8FFh
        ret
%include "lib.inc"
