; tlk86.asm: the chunk expander of a TILMAK package for 8086 real mode (NASM).
;
;   nasm -f obj tlk86.asm -o TLK86.OBJ     a module for C compilers and linkers of DOS
;   %define TLK86_INCLUDED, %include it    in a program of one segment (a .COM)
;
; From C (far code, far data; the C calling convention: arguments pushed from
; the right, the caller takes them off):
;
;   int far tlk86_prepare(void far *dict);
;   int far tlk86_expand(const void far *source, unsigned long sourcelen,
;                        void far *dest, unsigned long length, const void far *dict);
;
; tlk86_prepare turns the 1024-byte dictionary, in place, into the form the
; expander walks: once, after loading it (or on the dictionary object
; module's _EGAdict), and never again on the same bytes. It returns 0, or 1
; when a child lies past the last node (the dictionary is then unchanged).
; Give tlk86_expand the same dictionary address afterwards.
;
; tlk86_expand expands length bytes of the coded bytes at source into dest.
; It reads at most sourcelen bytes and writes exactly length bytes; both may
; exceed 64 KB (the pointers are advanced by segment). It returns 0, or 1
; when the coded bytes ran out first. The coded bytes of a chunk start after
; its 4-byte length prefix, where it has one.
;
; Both keep SI, DI, BP, DS, SS and SP and leave the direction flag clear;
; AX, BX, CX, DX and ES are changed, as those compilers allow. They patch
; constants into their own code at each call (real mode only, not
; reentrant: don't call them from an interrupt handler).
;
; The walk: one node step per coded bit, no table but the dictionary. The
; eight bits of a coded byte are eight copies of the step, so no bit count
; is kept; the step picks the child without a jump (the bit, through the
; carry, becomes a 0 or 2 offset); a child with a zero high byte is a leaf,
; since prepared node references all lie above 100h.

        cpu 8086

%ifndef TLK86_INCLUDED
        segment TLK86_TEXT public class=CODE
        global _tlk86_prepare, _tlk86_expand
%endif

; DS:SI to the same address with SI = 100h + its low four bits; uses AX, CL.
%macro NORMALIZE_DS_SI 0
        mov ax, si
        mov cl, 4
        shr ax, cl
        mov cx, ds
        add ax, cx
        sub ax, 10h
        mov ds, ax
        and si, 0Fh
        or si, 100h
%endmacro

; int far tlk86_prepare(void far *dict)
_tlk86_prepare:
        push bp
        mov bp, sp
        push si
        push ds
        cld
        lds si, [bp+6]
        NORMALIZE_DS_SI
        ; every child a byte value (below 256) or a node 0 to 253 (256 to 509)
        mov bx, si
        mov cx, 510
.check: lodsw
        cmp ax, 256+254
        jae .bad
        loop .check
        mov si, bx
        mov cx, 510
.turn:  mov ax, [si]
        cmp ax, 256
        jb .leaf
        sub ax, 256
        shl ax, 1
        shl ax, 1
        add ax, bx              ; the node's offset
        mov [si], ax
.leaf:  inc si
        inc si
        loop .turn
        xor ax, ax
        jmp short .out
.bad:   mov ax, 1
.out:   pop ds
        pop si
        pop bp
        retf

; The constants patched in at each call.
tlk86_outlo     dw 0            ; output bytes past the current block
tlk86_outhi     dw 0
tlk86_srclo     dw 0            ; source bytes past the current window
tlk86_srchi     dw 0

; One step of the walk on the next bit of AH; a leaf goes to %1.
%macro STEP 1
        shr ah, 1
        sbb si, si
        and si, 2
        mov bx, [bx+si]
        test bh, bh
        jz %1
%endmacro

; Stores the leaf in BL, starts again at the head, goes on at %2.
%macro LEAF 2
tlk86_leaf%1:
        mov al, bl
        stosb
        mov bx, strict word 0
tlk86_root%1 equ $-2
        dec cx
        jz %%block
        jmp %2
%%block:
        call tlk86_block
        jmp %2
%endmacro

; int far tlk86_expand(source, sourcelen, dest, length, dict)
_tlk86_expand:
        push bp
        mov bp, sp
        push si
        push di
        push ds
        cld
        lds si, [bp+22]
        NORMALIZE_DS_SI
        lea ax, [si+254*4]      ; the head node
        mov [cs:tlk86_root0], ax
        mov [cs:tlk86_root1], ax
        mov [cs:tlk86_root2], ax
        mov [cs:tlk86_root3], ax
        mov [cs:tlk86_root4], ax
        mov [cs:tlk86_root5], ax
        mov [cs:tlk86_root6], ax
        mov [cs:tlk86_root7], ax
        mov bx, ax
        mov ax, ds
        mov [cs:tlk86_dictseg], ax
        les di, [bp+14]
        mov ax, [bp+18]
        mov [cs:tlk86_outlo], ax
        mov ax, [bp+20]
        mov [cs:tlk86_outhi], ax
        mov ax, [bp+10]
        mov [cs:tlk86_srclo], ax
        mov ax, [bp+12]
        mov [cs:tlk86_srchi], ax
        ; the source as DX:BP, BP below 16; an empty window, so the first
        ; fetch opens one
        mov ax, [bp+6]
        mov dx, [bp+8]
        mov si, ax
        mov cl, 4
        shr si, cl
        add dx, si
        and ax, 0Fh
        mov [cs:tlk86_srcend], ax
        mov bp, ax
        xor cx, cx
        call tlk86_block        ; the first output block; returns only when length > 0
        jmp tlk86_fetch

tlk86_done:
        xor ax, ax
tlk86_finish:
        pop ds
        pop di
        pop si
        pop bp
        retf

tlk86_ranout:
        mov ax, 1
        jmp short tlk86_finish

; The output block ended (CX 0): ES:DI moved up to DI below 16 and CX the
; next block, at most FFF0h bytes; when none is left, the call ends.
tlk86_block:
        mov si, [cs:tlk86_outlo]
        or si, [cs:tlk86_outhi]
        jnz .more
        add sp, 2
        jmp short tlk86_done
.more:  push ax
        mov ax, di
        mov cl, 4
        shr ax, cl
        mov si, es
        add ax, si
        mov es, ax
        and di, 0Fh
        mov si, tlk86_outlo
        call tlk86_take
        mov cx, ax
        pop ax
        ret

; AX the smaller of FFF0h and the double word at CS:SI, which loses it.
tlk86_take:
        mov ax, 0FFF0h
        cmp word [cs:si+2], 0
        jne .big
        cmp [cs:si], ax
        jae .big
        mov ax, [cs:si]
.big:   sub [cs:si], ax
        sbb word [cs:si+2], 0
        ret

        LEAF 0, tlk86_pos1
        LEAF 1, tlk86_pos2
        LEAF 2, tlk86_pos3
        LEAF 3, tlk86_pos4

tlk86_pos0:     STEP tlk86_leaf0
tlk86_pos1:     STEP tlk86_leaf1
tlk86_pos2:     STEP tlk86_leaf2
tlk86_pos3:     STEP tlk86_leaf3
tlk86_pos4:     STEP tlk86_leaf4
tlk86_pos5:     STEP tlk86_leaf5
tlk86_pos6:     STEP tlk86_leaf6
tlk86_pos7:     STEP tlk86_leaf7
; The next coded byte into AH (DS is the dictionary's segment in the walk).
tlk86_fetch:
        cmp bp, strict word 0
tlk86_srcend equ $-2
        jae tlk86_window
        mov ds, dx
        mov ah, [ds:bp]
        inc bp
        mov si, strict word 0
tlk86_dictseg equ $-2
        mov ds, si
        jmp short tlk86_pos0

        LEAF 4, tlk86_pos5
        LEAF 5, tlk86_pos6
        LEAF 6, tlk86_pos7
        LEAF 7, tlk86_fetch

; The source window ended: DX:BP moved up and a new window of at most FFF0h
; bytes, or the coded bytes ran out. BX (the node) and CX stay.
tlk86_window:
        mov si, [cs:tlk86_srclo]
        or si, [cs:tlk86_srchi]
        jz tlk86_ranout
        mov si, bp
        shr si, 1
        shr si, 1
        shr si, 1
        shr si, 1
        add dx, si
        and bp, 0Fh
        mov si, tlk86_srclo     ; AH, all of whose bits are taken, is free
        call tlk86_take
        add ax, bp
        mov [cs:tlk86_srcend], ax
        jmp tlk86_fetch         ; the jump also drops the patched bytes' old copy
