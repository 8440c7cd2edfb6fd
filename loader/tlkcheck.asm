; TLKCHECK.COM: expands every chunk of a package under DOS with tlk86_expand
; and writes the expanded bytes, chunk after chunk, into a file.
;
;   nasm -f bin tlkcheck.asm -o TLKCHECK.COM
;   TLKCHECK EGAGRAPH.DEM EGAHEAD.DEM EGADICT.DEM PLAN.BIN OUT.BIN
;
; PLAN.BIN is what a game knows from its .H file: for every chunk 4 bytes,
; the expanded length of a tile chunk (which carries none), or FFFFFFFFh for
; a chunk with a length prefix. Everything else comes from the package: the
; offsets from the header (3- or 4-byte entries, as its length tells), the
; sparse mark, the prefixes, the coded bytes.
;
; It prints one line, "TLKCHECK: n chunks expanded" or "TLKCHECK: ..." with
; what went wrong, and ends with status 0 or 1. A chunk may be up to 128 KB,
; coded and expanded.

        cpu 8086
        org 100h

%define TLK86_INCLUDED
BUFPARAS equ 2000h              ; 128 KB for the coded and the expanded bytes

start:  cld
        ; five names from the command tail, each ended with a zero in place
        mov si, 81h
        mov di, argv
        mov cx, 5
.next:  lodsb
        cmp al, ' '
        je .next
        cmp al, 9
        je .next
        cmp al, 0Dh
        je usage
        lea ax, [si-1]
        stosw
.word:  lodsb
        cmp al, ' '
        je .end
        cmp al, 9
        je .end
        cmp al, 0Dh
        je .last
        jmp short .word
.end:   mov byte [si-1], 0
        loop .next
        jmp short .names
.last:  mov byte [si-1], 0
        dec cx
        jnz usage
.names:
        ; 64 KB for the program and its stack, the rest for the buffers
        mov ah, 4Ah
        mov bx, 1000h
        int 21h
        jc nomem
        mov bx, 1000h
        call alloc
        mov [headseg], ax
        mov bx, 1000h
        call alloc
        mov [planseg], ax
        mov bx, BUFPARAS
        call alloc
        mov [srcseg], ax
        mov bx, BUFPARAS
        call alloc
        mov [dstseg], ax

        ; the dictionary, prepared once
        mov dx, [argv+4]
        call openread
        mov bx, ax
        mov ah, 3Fh
        mov cx, 1025
        mov dx, dict
        int 21h
        jc readerr
        cmp ax, 1024
        jne baddict
        mov ah, 3Eh
        int 21h
        push ds
        mov ax, dict
        push ax
        push cs
        call _tlk86_prepare
        add sp, 4
        test ax, ax
        jnz baddict

        ; the header and the plan, whole
        mov dx, [argv+2]
        mov ax, [headseg]
        call readall
        mov [headlen], ax
        mov dx, [argv+6]
        mov ax, [planseg]
        call readall
        test al, 3
        jnz badplan
        mov cl, 2
        shr ax, cl
        mov [count], ax
        ; count + 1 entries of 3 or 4 bytes
        inc ax
        mov bx, 3
        mul bx
        jc .four
        cmp ax, [headlen]
        je .entry
.four:  mov ax, [count]
        inc ax
        mov bx, 4
        mul bx
        jc badhead
        cmp ax, [headlen]
        jne badhead
.entry: mov [entsize], bx

        mov dx, [argv+0]
        call openread
        mov [graph], ax
        mov ah, 3Ch
        xor cx, cx
        mov dx, [argv+8]
        int 21h
        jc openerr
        mov [outfile], ax

        mov word [chunk], 0
chunkloop:
        mov ax, [chunk]
        cmp ax, [count]
        jae alldone
        call getentry
        jc .skip                ; a sparse tile: no bytes
        mov [offlo], ax
        mov [offhi], dx
        ; the coded bytes run to the next chunk that has bytes
        mov ax, [chunk]
.find:  inc ax
        push ax
        call getentry
        pop bx
        xchg ax, bx
        jc .find
        sub bx, [offlo]
        sbb dx, [offhi]
        jc badhead
        mov [spanlo], bx
        mov [spanhi], dx
        ; the expanded length: the plan's, or the prefix's
        mov es, [planseg]
        mov si, [chunk]
        shl si, 1
        shl si, 1
        mov ax, [es:si]
        mov dx, [es:si+2]
        mov [explo], ax
        mov [exphi], dx
        and ax, dx
        inc ax
        jnz .tile
        mov dx, [offlo]
        mov cx, [offhi]
        call seek
        mov bx, [graph]
        mov ah, 3Fh
        mov cx, 4
        mov dx, explo
        int 21h
        jc readerr
        cmp ax, 4
        jne badchunk
        add word [offlo], 4
        adc word [offhi], 0
        sub word [spanlo], 4
        sbb word [spanhi], 0
        jc badchunk
.tile:  cmp word [spanhi], BUFPARAS >> 12
        jae toolarge
        cmp word [exphi], BUFPARAS >> 12
        jae toolarge
        ; the coded bytes into the source buffer
        mov dx, [offlo]
        mov cx, [offhi]
        call seek
        mov ax, [spanlo]
        mov [cntlo], ax
        mov ax, [spanhi]
        mov [cnthi], ax
        mov bx, [graph]
        mov ax, [srcseg]
        mov byte [dosfn], 3Fh
        call farblocks
        jc readerr
        ; tlk86_expand(source, sourcelen, dest, length, dict)
        push ds
        mov ax, dict
        push ax
        push word [exphi]
        push word [explo]
        push word [dstseg]
        xor ax, ax
        push ax
        push word [spanhi]
        push word [spanlo]
        push word [srcseg]
        push ax
        push cs
        call _tlk86_expand
        add sp, 20
        test ax, ax
        jnz ranout
        ; what it expanded, to the output file
        mov ax, [explo]
        mov [cntlo], ax
        mov ax, [exphi]
        mov [cnthi], ax
        mov bx, [outfile]
        mov ax, [dstseg]
        mov byte [dosfn], 40h
        call farblocks
        jc writeerr
.skip:  inc word [chunk]
        jmp chunkloop

alldone:
        mov bx, [outfile]
        mov ah, 3Eh
        int 21h
        jc writeerr
        mov dx, msg_head0
        call print
        mov ax, [count]
        call printnum
        mov dx, msg_ok2
        call print
        mov ax, 4C00h
        int 21h

; Header entry AX: DX:AX its offset, carry set for the sparse mark.
getentry:
        mul word [entsize]
        mov si, ax
        mov es, [headseg]
        mov ax, [es:si]
        mov dl, [es:si+2]
        mov dh, 0
        cmp byte [entsize], 4
        jne .three
        mov dh, [es:si+3]
        cmp dh, 0FFh
        jne .off
.three: cmp dl, 0FFh
        jne .off
        cmp ax, 0FFFFh
        jne .off
        stc
        ret
.off:   clc
        ret

; Seek the graphics file to CX:DX.
seek:   mov bx, [graph]
        mov ax, 4200h
        int 21h
        jc readerr
        ret

; Reads (dosfn 3Fh) or writes (40h) cnthi:cntlo bytes of file BX from or to
; segment AX on, 32 KB a call. Carry set when DOS failed or fell short.
farblocks:
        push ds
        mov [cs:blkseg], ax
.more:  mov cx, 8000h
        cmp word [cs:cnthi], 0
        jne .go
        cmp [cs:cntlo], cx
        jae .go
        mov cx, [cs:cntlo]
        jcxz .done
.go:    mov ah, [cs:dosfn]
        mov ds, [cs:blkseg]
        xor dx, dx
        int 21h
        jc .fail
        cmp ax, cx
        jne .fail
        sub [cs:cntlo], cx
        sbb word [cs:cnthi], 0
        add word [cs:blkseg], 800h
        jmp short .more
.done:  pop ds
        clc
        ret
.fail:  pop ds
        stc
        ret

; The file named at DX, whole (under 64 KB), into segment AX; AX its length.
readall:
        push ax
        call openread
        mov bx, ax
        pop ax
        push ds
        mov ds, ax
        mov ah, 3Fh
        mov cx, 0FFFFh
        xor dx, dx
        int 21h
        pop ds
        jc readerr
        cmp ax, 0FFFFh
        je filelarge
        push ax
        mov ah, 3Eh
        int 21h
        pop ax
        ret

; Opens the file named at DX for reading; AX the handle.
openread:
        mov ax, 3D00h
        int 21h
        jc openerr
        ret

; BX paragraphs of memory; AX their segment.
alloc:  mov ah, 48h
        int 21h
        jc nomem
        ret

; Prints the $-ended text at DX.
print:  mov ah, 9
        int 21h
        ret

; Prints AX in decimal.
printnum:
        mov bx, 10
        xor cx, cx
.div:   xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .div
.put:   pop dx
        add dl, '0'
        mov ah, 2
        int 21h
        loop .put
        ret

; The stops: a line and status 1.
usage:    mov dx, msg_usage
          jmp short stop
nomem:    mov dx, msg_nomem
          jmp short stop
openerr:  mov dx, msg_open
          jmp short stop
readerr:  mov dx, msg_read
          jmp short stop
writeerr: mov dx, msg_write
          jmp short stop
baddict:  mov dx, msg_dict
          jmp short stop
badplan:  mov dx, msg_plan
          jmp short stop
badhead:  mov dx, msg_head
          jmp short stop
badchunk: mov dx, msg_chunk
          jmp short stopchunk
toolarge: mov dx, msg_large
          jmp short stopchunk
filelarge: mov dx, msg_file     ; no chunk is being read yet
          jmp short stop
ranout:   mov dx, msg_ranout
stopchunk:
        push dx
        mov dx, msg_head0
        call print
        mov dx, msg_at
        call print
        mov ax, [chunk]
        call printnum
        pop dx
        jmp short stopline
stop:   push dx
        mov dx, msg_head0
        call print
        pop dx
stopline:
        call print
        mov ax, 4C01h
        int 21h

msg_head0 db 'TLKCHECK: $'
msg_ok2   db ' chunks expanded', 13, 10, '$'
msg_at    db 'chunk $'
msg_usage db 'usage: TLKCHECK GRAPH HEAD DICT PLAN OUT', 13, 10, '$'
msg_nomem db 'not enough memory', 13, 10, '$'
msg_open  db 'a file cannot be opened', 13, 10, '$'
msg_read  db 'a file cannot be read', 13, 10, '$'
msg_write db 'the output file cannot be written', 13, 10, '$'
msg_dict  db 'the dictionary is damaged', 13, 10, '$'
msg_plan  db 'the plan is not 4 bytes a chunk', 13, 10, '$'
msg_head  db 'the header does not fit the plan and the graphics file', 13, 10, '$'
msg_chunk db ': its length prefix is missing', 13, 10, '$'
msg_large db ': more than 128 KB', 13, 10, '$'
msg_file  db 'the header or plan file is 64 KB or more', 13, 10, '$'
msg_ranout db ': the coded bytes ran out', 13, 10, '$'

%include "tlk86.asm"

        section .bss
argv    resw 5
headseg resw 1
planseg resw 1
srcseg  resw 1
dstseg  resw 1
headlen resw 1
count   resw 1
entsize resw 1
graph   resw 1
outfile resw 1
chunk   resw 1
offlo   resw 1
offhi   resw 1
spanlo  resw 1
spanhi  resw 1
explo   resw 1
exphi   resw 1
cntlo   resw 1
cnthi   resw 1
blkseg  resw 1
dosfn   resb 1
        alignb 2
dict    resb 1025        ; a dictionary's 1024 bytes and one to tell a longer file
