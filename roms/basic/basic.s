; VYN BASIC (8192 bytes at $A000): start-up, the main loop and line editor,
; the program's lines in memory, the statement loop and the error messages.
;
; A program line in memory: a two-byte link to the next line, a two-byte line
; number, the crunched text and a 0; two zero bytes end the program. The byte
; before the first line is 0 as well, so that a GOTO to the first line, like
; any other, starts at "the end of the line before it".

.include "basic.inc"

.segment "HEADER"
        .word cold, warm
        .byte "CBMBASIC"

.segment "CODE"

; Cold start: the KERNAL has set up memory, screen and interrupts.
cold:   ldx #$FA
        txs
        cld
        ldx #VECLEN - 1
@vec:   lda vecdef,x
        sta ierror,x
        dex
        bpl @vec
        ldx #CHRGET_LEN - 1
@chr:   lda chrget_rom,x
        sta chrget,x
        dex
        bpl @chr
        lda #$4C         ; USR: JMP, to ILLEGAL QUANTITY until a program sets it
        sta usrpok
        lda #<iqerr
        sta usrpok+1
        lda #>iqerr
        sta usrpok+2
        lda #$00
        sta channl
        sta oldtxt+1
        sta sareg
        sta sxreg
        sta syreg
        sta spreg
        ; BASIC's memory runs from the KERNAL's bottom to its top. Unset
        ; entries keep the usual bounds $0800 and $A000.
        ldx #$00
        ldy #$08
        sec
        jsr MEMBOT
        stx txttab
        sty txttab+1
        lda #$00
        tay
        sta (txttab),y
        inc txttab
        bne :+
        inc txttab+1
:       ldx #$00
        ldy #$A0
        sec
        jsr MEMTOP
        stx memsiz
        sty memsiz+1
        jsr scrtch
        ldx #<banner
        ldy #>banner
        jsr prtstr0
        sec
        lda memsiz
        sbc txttab
        sta fac+1
        lda memsiz+1
        sbc txttab+1
        sta fac+2
        lda #$00
        sta fac+3
        sta fac+4
        jsr prtnum
        ldx #<freemsg
        ldy #>freemsg
        jsr prtstr0
        jmp ready

; Warm start (RUN/STOP+RESTORE, BRK): the program stays, output goes back to
; the screen.
warm:   jsr CLRCHN
        lda #$00
        sta channl
        ; fall through

; READY. and the main loop.
ready:  ldx #$FA
        txs
        lda #$FF
        sta curlin+1
        jsr crifneed
        ldx #<msgready
        ldy #>msgready
        jsr prtstr0
        jmp (imain)

; The default main loop: read a line; a line number stores it in the
; program, anything else runs at once.
main:   lda #$FF
        sta curlin+1
        lda #$80         ; direct mode: the KERNAL's LOADING/SAVING messages
        jsr SETMSG
        jsr inlin
        lda #<(buf - 1)
        sta txtptr
        lda #>(buf - 1)
        sta txtptr+1
        jsr chrget
        beq main         ; empty line (or only a colon)
        bcs @direct
        jsr linget
        jsr crunchv
        jmp store
@direct: jsr crunchv
        lda #<(buf - 1)
        sta txtptr
        lda #>(buf - 1)
        sta txtptr+1
        jmp (igone)

crunchv: jmp (icrnch)

; Reads a line through CHRIN into buf, zero-terminated; characters past the
; buffer's end are dropped.
inlin:  lda #$00
        sta count
@rd:    jsr CHRIN
        cmp #$0D
        beq @eol
        ldx count
        cpx #BUFLEN
        bcs :+
        sta buf,x
        inc count
:       lda dfltn        ; a file's line ends at its end, too
        beq @rd
        jsr READST
        and #$42
        beq @rd
@eol:   ldx count
        lda #$00
        sta buf,x
        rts

; Stores the crunched line in buf (count bytes with its 0) as line linnum,
; replacing a line of that number; a line with no text deletes it.
store:  jsr fndlin
        bcc @ins
        ; remove the old line: move the rest of the program down over it
        ldy #$00
        lda (lowtr),y
        sta index1
        iny
        lda (lowtr),y
        sta index1+1
        lda lowtr
        sta index2
        lda lowtr+1
        sta index2+1
        sec
        lda vartab
        sbc index1
        sta tmpptr
        lda vartab+1
        sbc index1+1
        sta tmpptr+1
        sec
        lda index1
        sbc lowtr
        sta tmpb
        lda index1+1
        sbc lowtr+1
        sta tmpb2
        jsr movedn
        sec
        lda vartab
        sbc tmpb
        sta vartab
        lda vartab+1
        sbc tmpb2
        sta vartab+1
@ins:   lda buf
        beq @done
        ; room for link, number and text below the strings' space
        lda count
        clc
        adc #$04
        sta tmpb
        clc
        adc vartab
        sta index2
        lda vartab+1
        adc #$00
        sta index2+1
        cmp fretop+1
        bcc @room
        bne @full
        lda index2
        cmp fretop
        bcc @room
@full:  ldx #ERR_OUT_OF_MEM
        jmp error
@room:  lda vartab       ; move lowtr..vartab up by tmpb
        sta index1
        lda vartab+1
        sta index1+1
        sec
        lda vartab
        sbc lowtr
        sta tmpptr
        lda vartab+1
        sbc lowtr+1
        sta tmpptr+1
        lda index2       ; the new end of the program
        sta vartab
        lda index2+1
        sta vartab+1
        jsr moveup
        ldy #$00
        lda #$01         ; any link with a non-zero high byte; lnkprg mends it
        sta (lowtr),y
        iny
        sta (lowtr),y
        iny
        lda linnum
        sta (lowtr),y
        iny
        lda linnum+1
        sta (lowtr),y
        lda lowtr
        clc
        adc #$04
        sta index1
        lda lowtr+1
        adc #$00
        sta index1+1
        ldy #$00
@cp:    lda buf,y
        sta (index1),y
        iny
        cpy count
        bne @cp
@done:  jsr lnkprg
        jsr clearc
        lda #$00         ; an edited program cannot CONTinue
        sta oldtxt+1
        jmp (imain)

; Copies tmpptr bytes from index1 up to index2, lowest first (index2 < index1).
movedn: ldy #$00
@l:     lda tmpptr
        ora tmpptr+1
        beq @r
        lda (index1),y
        sta (index2),y
        inc index1
        bne :+
        inc index1+1
:       inc index2
        bne :+
        inc index2+1
:       lda tmpptr
        bne :+
        dec tmpptr+1
:       dec tmpptr
        jmp @l
@r:     rts

; Copies the tmpptr bytes that end just below index1 to end just below
; index2, highest first (index2 > index1).
moveup: ldy #$00
@l:     lda tmpptr
        ora tmpptr+1
        beq @r
        lda index1
        bne :+
        dec index1+1
:       dec index1
        lda index2
        bne :+
        dec index2+1
:       dec index2
        lda (index1),y
        sta (index2),y
        lda tmpptr
        bne :+
        dec tmpptr+1
:       dec tmpptr
        jmp @l
@r:     rts

; Looks for line linnum from the start of the program. lowtr = that line
; (carry set) or the first line after it, or the end (carry clear).
fndlin: lda txttab
        sta lowtr
        lda txttab+1
        sta lowtr+1
@l:     ldy #$01
        lda (lowtr),y
        beq @no          ; end of the program
        ldy #$03
        lda (lowtr),y
        cmp linnum+1
        bcc @next
        bne @no
        dey
        lda (lowtr),y
        cmp linnum
        bcc @next
        bne @no
        sec
        rts
@next:  jsr nextlow
        jmp @l
@no:    clc
        rts

; lowtr on to the next line.
nextlow: ldy #$00
        lda (lowtr),y
        tax
        iny
        lda (lowtr),y
        stx lowtr
        sta lowtr+1
        rts

; Sets every line's link from where its text ends.
lnkprg: lda txttab
        sta index1
        lda txttab+1
        sta index1+1
@line:  ldy #$01
        lda (index1),y
        beq @r
        ldy #$04
@scan:  lda (index1),y
        beq @eol
        iny
        bne @scan
        rts              ; no end within 256 bytes: leave the rest alone
@eol:   iny
        tya
        clc
        adc index1
        tax
        lda index1+1
        adc #$00
        ldy #$01
        sta (index1),y
        dey
        pha
        txa
        sta (index1),y
        pla
        stx index1
        sta index1+1
        jmp @line
@r:     rts

; NEW: an empty program.
scrtch: lda #$00
        tay
        sta (txttab),y
        iny
        sta (txttab),y
        lda txttab
        clc
        adc #$02
        sta vartab
        lda txttab+1
        adc #$00
        sta vartab+1
        lda #$00
        sta oldtxt+1
        ; fall through

; CLR: no variables, arrays or strings.
clearc: lda vartab
        sta arytab
        sta strend
        lda vartab+1
        sta arytab+1
        sta strend+1
        lda memsiz
        sta fretop
        lda memsiz+1
        sta fretop+1
        jmp restore

; Runs the program from line lowtr.
runlow: lda #$00         ; no KERNAL messages while a program runs
        jsr SETMSG
        sec
        lda lowtr
        sbc #$01
        sta txtptr
        lda lowtr+1
        sbc #$00
        sta txtptr+1
        jmp nxtlin

; The statement loop: after each statement the text pointer is on the ':'
; or the 0 that ends it.
newstt: jsr STOP
        bne @run
        ldx #ERR_BREAK
        jmp brkstop
@run:   jsr chrgot
        beq @end
        jmp syntax
@end:   cmp #':'
        beq nxtlin_exec
        lda curlin+1     ; end of the line: in direct mode, done
        cmp #$FF
        bne nxtlin
        jmp ready
nxtlin: ldy #$02
        lda (txtptr),y   ; link high byte 0: end of the program
        bne @line
        jmp endprg
@line:  iny
        lda (txtptr),y
        sta curlin
        iny
        lda (txtptr),y
        sta curlin+1
        lda txtptr
        clc
        adc #$04
        sta txtptr
        bcc nxtlin_exec
        inc txtptr+1
nxtlin_exec:
        jmp (igone)

; The default statement executer: the next statement, then the loop.
gone:   ldx #tempst      ; no string values are left from the last statement
        stx temppt
        ldx #$00         ; nor a DIM cut short by an error
        stx dimflg
        jsr chrget
        jsr execute
        jmp newstt

; The program ran off its end, or END: remember where for CONT.
endprg: lda curlin+1
        cmp #$FF
        beq @r
        jsr savecont
@r:     jmp ready

savecont:
        lda txtptr
        sta oldtxt
        lda txtptr+1
        sta oldtxt+1
        lda curlin
        sta oldlin
        lda curlin+1
        sta oldlin+1
        rts

; STOP and the RUN/STOP key: BREAK, resumable with CONT.
brkstop: lda curlin+1
        cmp #$FF
        beq error
        jsr savecont
        jmp error

syntax: ldx #ERR_SYNTAX
error:  jmp (ierror)

; The default error handler: X = error number ($80: no error, READY.).
errdef: txa
        bmi @ready
        stx errnum
        jsr CLRCHN
        lda #$00
        sta channl
        jsr crifneed
        ldx errnum
        cpx #ERR_BREAK
        beq @brk
        lda #$00         ; after an error there is nothing to CONTinue
        sta oldtxt+1
        lda #'?'
        jsr CHROUT
        lda errlo-1,x
        ldy errhi-1,x
        tax
        jsr prtstr0
        ldx #<msgerror
        ldy #>msgerror
        jsr prtstr0
        jmp @in
@brk:   ldx #<msgbreak
        ldy #>msgbreak
        jsr prtstr0
@in:    lda curlin+1
        cmp #$FF
        beq @ready
        ldx #<msgin
        ldy #>msgin
        jsr prtstr0
        lda curlin
        sta fac+1
        lda curlin+1
        sta fac+2
        lda #$00
        sta fac+3
        sta fac+4
        jsr prtnum
@ready: jmp ready

; A decimal line number at CHRGOT (a digit) into linnum; 0-63999, a larger
; one is a syntax error.
linget: lda #$00
        sta linnum
        sta linnum+1
        jsr chrgot
@d:     bcs @r
        and #$0F
        pha
        lda linnum+1
        cmp #>6400
        bcc @ok
        bne @big
        lda linnum
        cmp #<6400
        bcc @ok
@big:   pla
        jmp syntax
@ok:    lda linnum       ; * 10 = (* 4 + 1) * 2
        ldx linnum+1
        asl linnum
        rol linnum+1
        asl linnum
        rol linnum+1
        clc
        adc linnum
        sta linnum
        txa
        adc linnum+1
        sta linnum+1
        asl linnum
        rol linnum+1
        pla
        clc
        adc linnum
        sta linnum
        bcc :+
        inc linnum+1
:       jsr chrget
        jmp @d
@r:     rts

; Prints the zero-terminated text at Y:X.
prtstr0: stx tmpptr
        sty tmpptr+1
        ldy #$00
@l:     lda (tmpptr),y
        beq @r
        jsr CHROUT
        iny
        bne @l
@r:     rts

; A RETURN unless the cursor is at the start of a line.
crifneed:
        sec
        jsr PLOT
        tya
        beq crr
chrout_cr:
        lda #$0D
        jmp CHROUT
crr:    rts

; ---------------------------------------------------------------------------
.segment "TABLES"

; The RAM vectors $0300-$030B and the USR jump at $0310.
vecdef: .word errdef, main, crunch, qplop, gone, eval1def
VECLEN = * - vecdef

; CHRGET, copied to $0073: the next character of the text at TXTPTR, spaces
; skipped; Z set at the end of a statement (0 or ':'), carry clear for a
; digit. Programs hook it, so it sits where they expect it.
chrget_rom:
.org $0073
@get:   inc txtptr
        bne @got
        inc txtptr+1
@got:   lda buf          ; the operand is TXTPTR
        cmp #':'
        bcs @r
        cmp #' '
        beq @get
        sec
        sbc #'0'
        sec
        sbc #$100 - '0'
@r:     rts
.reloc
CHRGET_LEN = * - chrget_rom
.assert CHRGET_LEN = 24, error, "CHRGET must fill $73-$8A"

banner: .byte $0D, "   VYN FREE BASIC FOR THE C64, BUILT IN", $0D, $0D, " ", 0
freemsg: .byte " BYTES FREE", $0D, $0D, 0
msgready: .byte "READY.", $0D, 0
msgerror: .byte "  ERROR", 0
msgbreak: .byte "BREAK", 0
msgin:  .byte " IN ", 0

.define ERRTEXTS e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15, e16, e17, e18, e19, e20, e21, e22, e23, e24, e25, e26, e27, e28, e29, e30
errlo:  .lobytes ERRTEXTS
errhi:  .hibytes ERRTEXTS
e1:     .byte "TOO MANY FILES", 0
e2:     .byte "FILE OPEN", 0
e3:     .byte "FILE NOT OPEN", 0
e4:     .byte "FILE NOT FOUND", 0
e5:     .byte "DEVICE NOT PRESENT", 0
e6:     .byte "NOT INPUT FILE", 0
e7:     .byte "NOT OUTPUT FILE", 0
e8:     .byte "MISSING FILE NAME", 0
e9:     .byte "ILLEGAL DEVICE NUMBER", 0
e10:    .byte "NEXT WITHOUT FOR", 0
e11:    .byte "SYNTAX", 0
e12:    .byte "RETURN WITHOUT GOSUB", 0
e13:    .byte "OUT OF DATA", 0
e14:    .byte "ILLEGAL QUANTITY", 0
e15:    .byte "OVERFLOW", 0
e16:    .byte "OUT OF MEMORY", 0
e17:    .byte "UNDEF'D STATEMENT", 0
e18:    .byte "BAD SUBSCRIPT", 0
e19:    .byte "REDIM'D ARRAY", 0
e20:    .byte "DIVISION BY ZERO", 0
e21:    .byte "ILLEGAL DIRECT", 0
e22:    .byte "TYPE MISMATCH", 0
e23:    .byte "STRING TOO LONG", 0
e24:    .byte "FILE DATA", 0
e25:    .byte "FORMULA TOO COMPLEX", 0
e26:    .byte "CAN'T CONTINUE", 0
e27:    .byte "UNDEF'D FUNCTION", 0
e28:    .byte "VERIFY", 0
e29:    .byte "LOAD", 0
e30:    .byte "BREAK", 0
