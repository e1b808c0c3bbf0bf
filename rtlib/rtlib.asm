; rtlib.asm - the runtime library of the DOS programs that qel generates.
;
; 16-bit real-mode DOS code for the tiny memory model: the program, this
; library, the stack and the library's buffers share one segment, and
; CS = DS = ES = SS (the program's start-up code sets them).  Every address
; below is a 16-bit offset in that segment.
;
; Calling convention (the generated code's host-service call): the caller
; keeps DX, CX, SI, BX and DI in its own save slots, loads BP with the
; routine's address and calls through BP.  A routine may therefore change
; AX, BX, CX, DX, SI, DI, BP and the flags; it keeps DS, ES, SS and leaves
; the stack balanced.  Its result is in AX.  A "stack argument" is a word
; that the caller pushed before the call: on entry it lies at [SP+2], just
; above the return address.  _fillmem alone is called without the save
; sequence and keeps AX, BX, CX, DX and SI.
;
; All input and output goes through DOS, interrupt 21h: 01h (read a key with
; echo), 02h (write DL), 3Dh, 3Eh, 3Fh, 40h (open, close, read, write by
; handle) and 4Ch (end the program).

        .model tiny

        public  _scanhex, _printhex, _sscandec, _printdec, _getword
        public  _f_fopen, _f_fclose, _f_fgetc, _f_fputc
        public  _fillmem, _dmpcode, _initqel, _getsva

HDRSIZE equ     2000            ; bytes of the header area
WORDMAX equ     31              ; longest word kept; the buffer adds its NUL
SVABYTES equ    64              ; 16 cells of 32 bits: the system variables block

; Layout of a dictionary entry: five 32-bit cells, each holding a 16-bit value
; in its low half, then the name and its NUL.
E_LINK  equ     0               ; previous entry, 0 ends the chain
E_CODE  equ     4               ; action: the routine that runs for the word
E_PARAM equ     8               ; parameter handed to the action
E_FLAGS equ     12              ; flags, never written here
E_NAME  equ     16              ; address of the name
E_TEXT  equ     20              ; the name's characters start here

; Cells of the system variables block, as byte offsets.
SV_HEAD equ     4               ; cell 1: newest entry, head of the search chain
SV_NEXT equ     8               ; cell 2: where the next entry will be made
SV_UNDEF equ    12              ; cell 3: parameter of a new entry without UNDEFINED

        .code

;----------------------------------------------------------------------------
; rdchar: the reader behind all of the library's input.
; Out: AX = the next character, high byte 0.  Keeps BX, CX, DX, SI, DI.
; The built-in text comes first, once per run; then DOS function 01h, which
; echoes the key.  There is no line editing: every key is a character.
;----------------------------------------------------------------------------
rdchar:
        push    bx
        mov     bx,[word ptr firstptr]
        cmp     bx,0
        je      rd_dos                  ; built-in text used up
        mov     al,[byte ptr bx]
        cmp     al,0
        je      rd_last
        inc     bx                      ; deliver it and move on
        mov     [word ptr firstptr],bx
        mov     ah,0
        pop     bx
        ret
rd_last:
        mov     [word ptr firstptr],0   ; its NUL: never look at it again
rd_dos:
        mov     ah,1
        int     21h
        mov     ah,0
        pop     bx
        ret

;----------------------------------------------------------------------------
; emitc: writes the character in AL with DOS function 02h.
; Changes AX; keeps BX, CX, DX, SI, DI.
;----------------------------------------------------------------------------
emitc:
        push    dx
        mov     dl,al
        mov     ah,2
        int     21h
        pop     dx
        ret

;----------------------------------------------------------------------------
; _scanhex: reads a hexadecimal number through the reader.
; Out: AX = the number.  Digits are 0-9 and upper-case A-F; the first other
; character ends the number and is consumed (so a blank in front gives 0).
; 16-bit arithmetic: higher digits fall off the top.
;----------------------------------------------------------------------------
_scanhex:
        xor     dx,dx                   ; DX = value so far
sh_next:
        call    rdchar
        cmp     al,'0'
        jb      sh_letter
        cmp     al,'9'
        ja      sh_letter
        sub     al,'0'
        jmp     short sh_add
sh_letter:
        cmp     al,'A'
        jb      sh_done
        cmp     al,'F'
        ja      sh_done
        sub     al,'A'-10
sh_add:
        mov     cl,4                    ; value = 16 * value + digit
        shl     dx,cl
        mov     ah,0
        add     dx,ax
        jmp     short sh_next
sh_done:
        mov     ax,dx
        ret

;----------------------------------------------------------------------------
; _printhex: writes a blank, the four hexadecimal digits of the stack
; argument (most significant first, leading zeros, upper case) and a blank.
;----------------------------------------------------------------------------
_printhex:
        mov     bp,sp
        mov     bx,[bp+2]               ; the number
        mov     al,' '
        call    emitc
        mov     cx,4
ph_next:
        push    cx
        mov     cl,4
        rol     bx,cl                   ; the next digit comes to the bottom
        pop     cx
        mov     al,bl
        and     al,0Fh
        add     al,'0'
        cmp     al,'9'
        jbe     ph_out
        add     al,'A'-'9'-1            ; 10 to 15 become A to F
ph_out:
        call    emitc
        loop    ph_next
        mov     al,' '
        call    emitc
        ret

;----------------------------------------------------------------------------
; _sscandec: the decimal value of the NUL-terminated text whose address is
; the stack argument.  Every character that is not a digit, a minus sign
; included, is skipped.  Out: AX = the value, 16-bit, wrapping.
;----------------------------------------------------------------------------
_sscandec:
        mov     bp,sp
        mov     si,[bp+2]               ; the text
        xor     ax,ax                   ; AX = value so far
sd_next:
        mov     cl,[byte ptr si]
        inc     si
        cmp     cl,0
        je      sd_done
        cmp     cl,'0'
        jb      sd_next
        cmp     cl,'9'
        ja      sd_next
        mov     dx,10                   ; value = 10 * value + digit;
        mul     dx                      ; the high word (DX) is dropped
        sub     cl,'0'
        mov     ch,0
        add     ax,cx
        jmp     short sd_next
sd_done:
        ret

;----------------------------------------------------------------------------
; _printdec: writes a blank, "-" for a negative number, the five decimal
; digits of the magnitude of the stack argument (leading zeros) and a blank.
; No division: for each set bit i of the magnitude, row i of the power-of-two
; digit table is added to five decimal counters, digit by digit with carry.
;----------------------------------------------------------------------------
_printdec:
        mov     bp,sp
        mov     bx,[bp+2]               ; BX = the number
        mov     al,' '
        call    emitc
        cmp     bx,0
        jge     pd_clear
        mov     al,'-'
        call    emitc
        neg     bx                      ; magnitude; -32768 gives 8000h = 32768
pd_clear:
        mov     di,offset dcount        ; five counters = 0
        mov     cx,5
        xor     ax,ax
        cld
        rep     stosw
        mov     si,offset pow2          ; SI = row 0
        mov     cx,16
pd_bit:
        shr     bx,1                    ; bit i of the magnitude into the carry
        jnc     pd_skip
        call    addrow
pd_skip:
        add     si,10                   ; next row: five words
        loop    pd_bit
        mov     si,offset dcount+8      ; most significant counter first
        mov     cx,5
pd_out:
        mov     al,[byte ptr si]
        add     al,'0'
        call    emitc
        sub     si,2
        loop    pd_out
        mov     al,' '
        call    emitc
        ret

; addrow: adds the table row at SI to the counters at dcount, least
; significant digit first: counter = counter + digit + carry, and 10 or more
; gives the counter minus 10 and a carry of 1.  Keeps BX, CX, SI.
addrow:
        push    cx
        push    si
        mov     di,offset dcount
        mov     cx,5
        xor     dx,dx                   ; DX = carry
ar_next:
        mov     ax,[di]
        add     ax,[si]
        add     ax,dx
        xor     dx,dx
        cmp     ax,10
        jb      ar_keep
        sub     ax,10
        mov     dx,1
ar_keep:
        mov     [di],ax
        add     si,2
        add     di,2
        loop    ar_next
        pop     si
        pop     cx
        ret

;----------------------------------------------------------------------------
; _getword: reads the next word of input and returns its dictionary entry,
; making one when the name is unknown.  Out: AX = the entry's address.
; A name that has an entry never gets a second one.
;----------------------------------------------------------------------------
_getword:
        call    readword
        mov     si,offset wordbuf
        call    search
        cmp     ax,0
        jne     gw_done
        call    makeentry
gw_done:
        ret

; readword: skips blanks (space, tab, LF, CR), then copies characters into
; wordbuf until a blank or a NUL, which is consumed.  A NUL met while
; skipping gives the empty word.  A word longer than WORDMAX characters is
; cut: the rest of it is read and dropped.  The characters come through the
; reader pointer pgetchr; the last one is kept in curchar.
readword:
        mov     di,offset wordbuf
rw_skip:
        call    [word ptr pgetchr]
        mov     [word ptr curchar],ax
        call    isblank
        je      rw_skip
rw_take:
        cmp     al,0
        je      rw_end
        call    isblank
        je      rw_end
        cmp     di,offset wordbuf+WORDMAX
        jae     rw_drop                 ; the buffer is full
        mov     [di],al
        inc     di
rw_drop:
        call    [word ptr pgetchr]
        mov     [word ptr curchar],ax
        jmp     short rw_take
rw_end:
        mov     [byte ptr di],0
        ret

; isblank: ZF set when AL is a space, tab, LF or CR.
isblank:
        cmp     al,' '
        je      ib_done
        cmp     al,9
        je      ib_done
        cmp     al,10
        je      ib_done
        cmp     al,13
ib_done:
        ret

; search: finds the entry named by the NUL-terminated text at SI, from the
; head of the chain (cell 1) along the links; names compare exactly, upper
; and lower case apart.  Out: AX = the entry, or 0.  Keeps CX and SI.
search:
        mov     bx,[word ptr sva+SV_HEAD]
se_next:
        cmp     bx,0
        je      se_none
        mov     di,[bx+E_NAME]
        push    si
se_cmp:
        mov     al,[byte ptr si]
        cmp     al,[byte ptr di]
        jne     se_diff
        cmp     al,0
        je      se_found
        inc     si
        inc     di
        jmp     short se_cmp
se_diff:
        pop     si
        mov     bx,[bx+E_LINK]          ; the previous entry
        jmp     short se_next
se_found:
        pop     si
        mov     ax,bx
        ret
se_none:
        xor     ax,ax
        ret

; dictfull: writes the line "Dictionary overflow" and ends the program with
; status 0, as the toolchain's dictionary does when it is full.
dictfull:
        mov     si,offset overflowmsg
df_next:
        mov     al,[byte ptr si]
        cmp     al,0
        je      df_end
        call    emitc
        inc     si
        jmp     short df_next
df_end:
        mov     ax,4C00h
        int     21h

; makeentry: makes an entry for the name in wordbuf at the address e in
; cell 2, puts it at the head of the chain and moves cell 2 to
; e + length + 25, rounded up to a multiple of 4.  The action and parameter
; are those of the entry named UNDEFINED, or 0 and cell 3 when there is none.
; The flags cell is not written.  Out: AX = e.
; An entry that would not fit the header area ends the program with the
; line "Dictionary overflow"; so does a cell 2 outside the area.
makeentry:
        mov     si,offset wordbuf       ; CX = length of the name
        xor     cx,cx
me_len:
        cmp     [byte ptr si],0
        je      me_place
        inc     si
        inc     cx
        jmp     short me_len
me_place:
        mov     bx,[word ptr sva+SV_NEXT]       ; BX = e
        cmp     bx,offset hdrarea
        jb      dictfull
        cmp     bx,offset hdrarea+HDRSIZE
        ja      dictfull                        ; (and the sum below cannot wrap)
        mov     ax,bx
        add     ax,cx
        add     ax,25+3
        and     ax,0FFFCh                       ; AX = the entry after this one
        cmp     ax,offset hdrarea+HDRSIZE
        ja      dictfull
        mov     [word ptr sva+SV_NEXT],ax
        mov     [word ptr sva+SV_NEXT+2],0
        mov     ax,[word ptr sva+SV_HEAD]       ; link = the old head
        mov     [bx+E_LINK],ax
        mov     [word ptr bx+E_LINK+2],0
        push    bx
        mov     si,offset undefname
        call    search
        pop     bx
        cmp     ax,0
        je      me_default
        mov     si,ax                           ; copy UNDEFINED's action
        mov     ax,[si+E_CODE]                  ; and parameter, both cells
        mov     [bx+E_CODE],ax
        mov     ax,[si+E_CODE+2]
        mov     [bx+E_CODE+2],ax
        mov     ax,[si+E_PARAM]
        mov     [bx+E_PARAM],ax
        mov     ax,[si+E_PARAM+2]
        mov     [bx+E_PARAM+2],ax
        jmp     short me_name
me_default:
        mov     [word ptr bx+E_CODE],0          ; no action,
        mov     [word ptr bx+E_CODE+2],0
        mov     ax,[word ptr sva+SV_UNDEF]      ; the parameter from cell 3
        mov     [bx+E_PARAM],ax
        mov     ax,[word ptr sva+SV_UNDEF+2]
        mov     [bx+E_PARAM+2],ax
me_name:
        lea     di,[bx+E_TEXT]                  ; name address = e + 20
        mov     [bx+E_NAME],di
        mov     [word ptr bx+E_NAME+2],0
        mov     si,offset wordbuf               ; the name and its NUL
        inc     cx
        cld
        rep     movsb
        mov     [word ptr sva+SV_HEAD],bx       ; the new entry heads the chain
        mov     [word ptr sva+SV_HEAD+2],0
        mov     ax,bx
        ret

;----------------------------------------------------------------------------
; _getsva: AX = the address of the system variables block.
;----------------------------------------------------------------------------
_getsva:
        mov     ax,offset sva
        ret

;----------------------------------------------------------------------------
; _initqel: cell 2 = the start of the header area, which is then empty.
; Cell 1, the head of the chain, is the program's to set.
;----------------------------------------------------------------------------
_initqel:
        mov     [word ptr sva+SV_NEXT],offset hdrarea
        mov     [word ptr sva+SV_NEXT+2],0
        ret

;----------------------------------------------------------------------------
; _dmpcode: returns at once; code dumps belong to the toolchain's interpreter.
;----------------------------------------------------------------------------
_dmpcode:
        ret

;----------------------------------------------------------------------------
; _fillmem: appends a code template at the fill position ES:DI.
; Called without the save sequence, as: call bp / db n / n template bytes.
; The return address points at the count byte n (0 to 255); the n bytes
; behind it are copied to ES:DI upward, DI ends n bytes further, and the
; routine returns to the first byte after the template.
; Keeps AX, BX, CX, DX and SI; changes DI, BP and the flags.
;----------------------------------------------------------------------------
_fillmem:
        pop     bp                      ; BP = address of the count byte
        push    si
        push    cx
        mov     si,bp
        mov     cl,[byte ptr si]
        mov     ch,0
        inc     si                      ; SI = the template
        cld
        rep     movsb
        mov     bp,si                   ; the code after the template
        pop     cx
        pop     si
        push    bp
        ret

;----------------------------------------------------------------------------
; File access by DOS handle.  Failures show only in the results.
;----------------------------------------------------------------------------

; _f_fopen: AL = mode (0 read, 1 write, 2 read and write), DX = address of
; the NUL-terminated name.  Opens an existing file only (function 3Dh never
; creates or truncates).  Out: AX = the handle, or 0 when it failed.  The
; mode is taken AND 3 as in the toolchain, and 3 opens nothing.
_f_fopen:
        and     al,3
        cmp     al,3
        je      fo_fail
        mov     ah,3Dh
        int     21h
        jnc     fo_done
fo_fail:
        xor     ax,ax
fo_done:
        ret

; _f_fclose: AX = handle; DOS function 3Eh.
_f_fclose:
        mov     bx,ax
        mov     ah,3Eh
        int     21h
        ret

; _f_fgetc: AX = handle.  Reads one byte with function 3Fh.
; Out: AX = the byte (0 to 255), or -1 (0FFFFh) at end of file or on failure.
_f_fgetc:
        mov     bx,ax
        mov     ah,3Fh
        mov     cx,1
        mov     dx,offset fbyte
        int     21h
        jc      fg_fail
        cmp     ax,1
        jne     fg_fail
        mov     al,[byte ptr fbyte]
        mov     ah,0
        ret
fg_fail:
        mov     ax,0FFFFh
        ret

; _f_fputc: AX = handle, DL = the byte.  Writes it with function 40h.
; Out: AX as DOS returns it: the count written (1), or the error code.
_f_fputc:
        mov     [byte ptr fbyte],dl
        mov     bx,ax
        mov     ah,40h
        mov     cx,1
        mov     dx,offset fbyte
        int     21h
        ret

;----------------------------------------------------------------------------
; Initialised data, part of the program image.
;----------------------------------------------------------------------------
        .data

; The built-in first input, delivered once: the kernel's start-up definition.
firsttext db    ': PLUS + ; ',0
firstptr dw     offset firsttext        ; next character; 0 once used up
pgetchr dw      offset rdchar           ; the word reader's character source

undefname db    'UNDEFINED',0
overflowmsg db  'Dictionary overflow',13,10,0

; Power-of-two digit table: row i holds the five decimal digits of 2^i,
; least significant first.
pow2    dw      1,0,0,0,0               ; 1
        dw      2,0,0,0,0               ; 2
        dw      4,0,0,0,0               ; 4
        dw      8,0,0,0,0               ; 8
        dw      6,1,0,0,0               ; 16
        dw      2,3,0,0,0               ; 32
        dw      4,6,0,0,0               ; 64
        dw      8,2,1,0,0               ; 128
        dw      6,5,2,0,0               ; 256
        dw      2,1,5,0,0               ; 512
        dw      4,2,0,1,0               ; 1024
        dw      8,4,0,2,0               ; 2048
        dw      6,9,0,4,0               ; 4096
        dw      2,9,1,8,0               ; 8192
        dw      4,8,3,6,1               ; 16384
        dw      8,6,7,2,3               ; 32768

;----------------------------------------------------------------------------
; Uninitialised data, above the stack; not cleared at start: a program calls
; _initqel and sets cell 1 before its first _getword.
;----------------------------------------------------------------------------
        .data?

        align   4
hdrarea db      HDRSIZE dup (?)         ; entries made at run time, upward
sva     db      SVABYTES dup (?)        ; the system variables block
wordbuf db      WORDMAX+1 dup (?)       ; the word last read, NUL-terminated
curchar dw      ?                       ; the character the reader gave last
fbyte   db      ?                       ; file transfer byte of fgetc and fputc
        align   2
dcount  dw      5 dup (?)               ; decimal counters of _printdec

        end
