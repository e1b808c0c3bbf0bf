; Stores into the block of code that is running, at several places of it:
; over an instruction that has run (the first), over the store itself, and
; over an instruction still ahead (each byte rewritten with the same value,
; which the emulator takes as a change all the same). Every store ends
; the emulator's block early, and the step bound must still count each
; instruction once. Loops 40 times, then ends with status 0.
; self_store_elsewhere.asm is the same code with the stores going to bytes
; behind it, where they end no block early.
%ifdef ELSEWHERE
%define FIRST scratch
%define STORE scratch + 1
%define AHEAD scratch + 2
%else
%define FIRST first
%define STORE store + 5
%define AHEAD ahead
%endif
%include "mz.inc"
start:  mov cx, 40
again:
first:  inc ax
        mov byte [cs:FIRST], 40h
        inc ax
store:  mov byte [cs:STORE], 40h
        inc ax
        mov byte [cs:AHEAD], 40h
        inc ax
        inc ax
ahead:  inc ax
        inc dx
        loop again
        EXIT 0
scratch: db 0, 0, 0
%include "lib.inc"
