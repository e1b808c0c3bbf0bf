; A segment relocation: the immediate of the first instruction is the
; paragraph of the text relative to the image, which the loader turns into
; its segment.
%define MZ_RELOC patch + 1
%include "mz.inc"
start:
patch:  mov ax, (text - code_start) / 16
        mov ds, ax
        xor si, si
        call puts
        EXIT 0
        align 16
text:   db "relocated", 10, 0
%include "lib.inc"
