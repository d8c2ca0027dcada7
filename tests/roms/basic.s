; VYN test BASIC (8192 bytes at $A000).
;
; A test fixture of this project, not a BASIC interpreter: it prints a banner
; and READY., reads lines through the KERNAL's CHRIN and knows two commands,
; enough for tests to start machine-code programs the way users do:
; - RUN: if the program at $0801 is a line "SYS <decimal>", calls that
;   address; otherwise does nothing;
; - SYS <decimal>: calls the address, with A/X/Y/P from $030C-$030F and saved
;   back there on return, as BASIC's SYS does.
; - LOAD"NAME",8 and LOAD"NAME",8,1: the KERNAL's LOAD from device 8 (at
;   $0801, or at the file's own address with ,1), then READY. or ?LOAD ERROR.
; Anything else prints ?SYNTAX  ERROR. An empty line prints nothing. After a
; command READY. is printed again.

SETLFS  = $FFBA
SETNAM  = $FFBD
LOAD    = $FFD5
CHRIN   = $FFCF
CHROUT  = $FFD2
buf     = $0200         ; input line
BUFMAX  = 88
linnum  = $14           ; number being parsed / SYS address
txttab  = $2B           ; start of the BASIC program
vartab  = $2D
memsiz  = $37
ptr     = $22
TOK_SYS = $9E
namestart = $FB         ; LOAD's name: its offset in buf, its length,
namelen = $FC           ; and the secondary address
secaddr = $FD

.segment "HEADER"
        .word cold, warm
        .byte "CBMBASIC"

.segment "CODE"
cold:   lda #$01
        sta txttab
        lda #$08
        sta txttab+1
        lda #$03
        sta vartab
        lda #$08
        sta vartab+1
        lda #$00
        sta memsiz
        sta $0800
        sta $0801
        sta $0802
        lda #$A0
        sta memsiz+1
        ldx #<banner
        ldy #>banner
        jsr print
warm:   ldx #$FA
        txs
        cli
ready:  ldx #<msgready
        ldy #>msgready
        jsr print
main:   ldx #$00
@rd:    jsr CHRIN
        cmp #$0D
        beq @eol
        cpx #BUFMAX
        bcs @rd
        sta buf,x
        inx
        bne @rd
@eol:   lda #$00
        sta buf,x
        ldx #$00
        jsr skipsp
        lda buf,x
        beq main         ; empty line
        ldy #$00
        jsr match        ; "RUN"
        bcs :+
        jmp run
:
        ldy #cmdsys - cmdrun
        jsr match        ; "SYS"
        bcc sys
        ldy #cmdload - cmdrun
        jsr match        ; "LOA"
        bcs syntax
        jmp load
syntax: ldx #<msgsyn
        ldy #>msgsyn
        jsr print
        jmp ready

sys:    jsr skipsp
        jsr number
        bcs syntax
        jsr call
        jmp ready

load:   lda buf,x
        cmp #'D'
        bne @bad
        inx
        jsr skipsp
        lda buf,x
        cmp #'"'
        bne @bad
        inx
        stx namestart
        ldy #$00
@name:  lda buf,x
        beq @bad
        cmp #'"'
        beq @named
        inx
        iny
        bne @name
@named: sty namelen
        inx
        jsr skipsp
        lda buf,x
        cmp #','
        bne @bad
        inx
        jsr skipsp
        lda buf,x
        cmp #'8'
        bne @bad
        inx
        jsr skipsp
        lda #$00
        sta secaddr
        lda buf,x
        beq @go
        cmp #','
        bne @bad
        inx
        jsr skipsp
        lda buf,x
        jsr isdigit
        bcs @bad
        and #$0F
        sta secaddr
        jmp @go
@bad:   jmp syntax
@go:    lda #$01
        ldx #$08
        ldy secaddr
        jsr SETLFS
        lda namelen
        ldx namestart    ; buf is page-aligned: the offset is the low byte
        ldy #>buf
        jsr SETNAM
        lda #$00
        ldx #$01
        ldy #$08
        jsr LOAD
        bcs @err
        stx vartab
        sty vartab+1
        jmp ready
@err:   ldx #<msgload
        ldy #>msgload
        jsr print
        jmp ready

; RUN: only a first line of the form SYS <decimal> is understood.
run:    lda txttab
        sta ptr
        lda txttab+1
        sta ptr+1
        ldy #$01
        lda (ptr),y      ; link high byte: 0 = no program
        beq @none
        ldy #$04         ; after link and line number
@sp:    lda (ptr),y
        cmp #' '
        bne @tok
        iny
        bne @sp
@tok:   cmp #TOK_SYS
        bne @none
        iny
@sp2:   lda (ptr),y
        cmp #' '
        bne @num
        iny
        bne @sp2
@num:   lda #$00
        sta linnum
        sta linnum+1
        lda (ptr),y
        jsr isdigit
        bcs @none
@dig:   lda (ptr),y
        jsr isdigit
        bcs @go
        jsr addigit
        iny
        bne @dig
@go:    jsr call
@none:  jmp ready

; JSR to linnum with the SYS register image.
call:   lda #>(@back - 1)
        pha
        lda #<(@back - 1)
        pha
        lda $030F
        pha
        lda $030C
        ldx $030D
        ldy $030E
        plp
        jmp (linnum)
@back:  php
        sta $030C
        stx $030D
        sty $030E
        pla
        sta $030F
        rts

; Compares buf at X with the command text at cmdrun+Y (3 letters). Carry
; clear and X past the word on a match; X unchanged otherwise.
match:  stx ptr
        lda #3
        sta ptr+1
@c:     lda buf,x
        cmp cmdrun,y
        bne @no
        inx
        iny
        dec ptr+1
        bne @c
        clc
        rts
@no:    ldx ptr
        sec
        rts

cmdrun: .byte "RUN"
cmdsys: .byte "SYS"
cmdload: .byte "LOA"

skipsp: lda buf,x
        cmp #' '
        bne @done
        inx
        bne skipsp
@done:  rts

; Carry clear when A is a decimal digit.
isdigit: cmp #'0'
        bcc @no
        cmp #'9' + 1
        bcs @no
        clc
        rts
@no:    sec
        rts

; linnum = linnum * 10 + (A - '0'). Keeps Y.
addigit: and #$0F
        pha
        lda linnum       ; * 2
        asl
        sta linnum
        lda linnum+1
        rol
        sta linnum+1
        lda linnum       ; + (* 2) * 4 = * 10
        ldx linnum+1
        asl
        rol linnum+1
        asl
        rol linnum+1
        clc
        adc linnum
        sta linnum
        txa
        adc linnum+1
        sta linnum+1
        pla
        clc
        adc linnum
        sta linnum
        bcc @ok
        inc linnum+1
@ok:    rts

; Decimal number at buf,X into linnum. Carry set if there is no digit or
; anything but spaces follows it.
number: lda #$00
        sta linnum
        sta linnum+1
        lda buf,x
        jsr isdigit
        bcs @bad
@dig:   lda buf,x
        jsr isdigit
        bcs @end
        stx ptr
        jsr addigit
        ldx ptr
        inx
        bne @dig
@end:   jsr skipsp
        lda buf,x
        bne @bad
        clc
        rts
@bad:   sec
        rts

; Prints the zero-terminated text at Y:X.
print:  stx ptr
        sty ptr+1
        ldy #$00
@c:     lda (ptr),y
        beq @done
        jsr CHROUT
        iny
        bne @c
@done:  rts

banner:   .byte "VYN TEST BASIC", $0D, $0D, 0
msgready: .byte "READY.", $0D, 0
msgsyn:   .byte "?SYNTAX  ERROR", $0D, 0
msgload:  .byte "?LOAD  ERROR", $0D, 0
