; Prints the processor state that a program finds at its start beyond the
; registers DOS sets (the FPU, the upper halves of the 32-bit registers,
; flags above bit 15, control registers, FS and GS, the descriptor tables,
; a machine-specific register, the vector unit), then changes all of it and
; ends. Run again on the same processor, it must print the same.
%include "mz.inc"
start:  SETUP_DS
        ; The FPU: control, status (with the top of its stack) and tag words.
        fnstcw [word_out]
        call print_word
        fnstsw [word_out]
        call print_word
        fnstenv [env]
        mov ax, [env + 4]
        call puthex
        mov dl, 10
        call putc
        ; Upper halves of the general registers, flags above bit 15.
        mov eax, ebx
        call print_high
        mov eax, esi
        call print_high
        mov eax, ebp
        call print_high
        mov eax, esp
        call print_high
        pushfd
        pop eax
        call print_high
        mov dl, 10
        call putc
        ; Control registers, FS, GS, GDT and IDT.
        mov eax, cr0
        call print_eax
        mov eax, cr4
        call print_eax
        mov ax, fs
        call puthex
        mov ax, gs
        call puthex
        sgdt [table]
        mov eax, [table + 2]
        call print_eax
        sidt [table]
        mov eax, [table + 2]
        call print_eax
        mov dl, 10
        call putc
        ; SYSENTER_CS, and XMM0 once SSE is on (CR4.OSFXSR).
        mov ecx, 174h
        rdmsr
        call print_eax
        mov eax, cr4
        or ax, 0600h
        mov cr4, eax
        movd eax, xmm0
        call print_eax
        mov dl, 10
        call putc

        ; Now change all of it.
        finit
        fld1
        fld1
        fldz
        mov word [word_out], 0B7Fh
        fldcw [word_out]
        mov eax, 12345678h
        movd xmm0, eax
        mov ebx, 11110000h
        mov esi, 22220000h
        mov ebp, 33330000h
        pushfd
        or dword [esp], 40000h  ; AC
        popfd
        xor edx, edx
        mov ecx, 174h
        wrmsr
        mov dword [table + 2], 5678h
        mov word [table], 3FFh
        lgdt [table]
        lidt [table]
        mov ax, 1234h
        mov fs, ax
        mov gs, ax
        EXIT 0

print_word:
        mov ax, [word_out]
        jmp puthex

print_eax:
        push eax
        shr eax, 16
        call puthex
        pop eax
        jmp puthex

print_high:
        shr eax, 16
        jmp puthex

word_out:  dw 0
table:     times 6 db 0
env:       times 14 db 0
%include "lib.inc"
