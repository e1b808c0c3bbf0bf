; Addresses wrap at 1 MiB as on the 8086: FFFF:1010 is linear 101000h, which
; is 01000h, the PSP's INT 20h. A 32-bit address beyond the wrap faults.
%include "mz.inc"
start:  mov ax, 0FFFFh
        mov es, ax
        mov ax, [es:1010h]
        call puthex
        mov dl, 10
        call putc
        mov eax, 200000h
        mov cx, [es:eax]
        EXIT 0
%include "lib.inc"
