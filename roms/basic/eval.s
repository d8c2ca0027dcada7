; VYN BASIC: expressions.
;
; frmevl reads an expression at CHRGOT and leaves its value in fac with its
; type in valtyp. Binary operators are taken by precedence: each level keeps
; the lowest precedence it may take on the stack, pushes the left operand
; and the operator, evaluates the right side at the operator's precedence and
; combines the two (arg = left, fac = right). Single terms go through the
; IEVAL vector. Numbers are 32-bit integers for now; their routines are the
; places where floating point takes over.

.include "basic.inc"

argtyp  = $10           ; type of the left operand

.segment "CODE"

frmnum: jsr frmevl
chknum: bit valtyp
        bmi typerr
        rts
chkstr: bit valtyp
        bmi chkr
typerr: ldx #ERR_TYPE
        jmp error
chkr:   rts

frmevl: lda #$00
evalp:  pha              ; the lowest precedence this level takes
        tsx
        cpx #$40         ; keep room on the stack for the KERNAL and IRQs
        bcs :+
        ldx #ERR_OUT_OF_MEM
        jmp error
:       jsr eval1
@loop:  jsr chrgot
        sec
        sbc #TOK_PLUS
        bcc @done
        cmp #TOK_LESS - TOK_PLUS + 1
        bcs @done
        tay              ; operator 0-9: + - * / ^ AND OR > = <
        lda prec,y
        sta tmpb
        tsx
        lda $0101,x
        cmp tmpb
        bcs @done        ; binds no tighter than this level: the caller's
        lda #$00
        sta opmask
        cpy #TOK_GREATER - TOK_PLUS
        bcc @arith
@rel:   jsr chrgot       ; > = < in any order, each at most once
        sec
        sbc #TOK_GREATER
        bcc @push
        cmp #$03
        bcs @push
        tax
        lda relbit,x
        bit opmask
        beq :+
        jmp syntax
:       ora opmask
        sta opmask
        jsr chrget
        jmp @rel
@arith: jsr chrget
@push:  tya
        pha
        lda opmask
        pha
        lda valtyp
        pha
        lda fac+4
        pha
        lda fac+3
        pha
        lda fac+2
        pha
        lda fac+1
        pha
        lda tmpb
        jsr evalp
        pla
        sta arg+1
        pla
        sta arg+2
        pla
        sta arg+3
        pla
        sta arg+4
        pla
        sta argtyp
        pla
        sta opmask
        pla
        tay
        jsr @op
        jmp @loop
@op:    lda ophi,y
        pha
        lda oplo,y
        pha
        rts
@done:  pla
        rts

eval1:  jmp (ieval)

; IEVAL's default: a number, a string in quotes, a unary operator, a
; bracketed expression or a function.
eval1def:
        lda #$00
        sta valtyp
        jsr chrgot
        bcs @nd
        jmp number
@nd:    cmp #'"'
        beq string
        cmp #TOK_MINUS
        beq @neg
        cmp #TOK_PLUS
        beq @plus
        cmp #TOK_NOT
        beq @not
        cmp #'('
        beq @paren
        cmp #TOK_SGN
        bcc @name
        cmp #TOK_MID + 1
        bcs @bad
        jmp func
@name:  cmp #'A'
        bcc @bad
        cmp #'Z' + 1
        bcs @bad
        jmp varval
@bad:   jmp syntax
@plus:  jsr chrget
        jmp eval1
@paren: jsr chrget
        jsr frmevl
        jmp chkcls
@neg:   jsr chrget
        lda #$07         ; only ^ binds tighter than a sign
        jsr evalp
        jsr chknum
        ldx #$00
        jsr negx
        bvs @ovf1
        rts
@ovf1:  jmp ovferr
@not:   jsr chrget
        lda #$03         ; NOT applies to a whole comparison
        jsr evalp
        jsr chknum
        ldx #$00
        jsr chk16
        lda fac+1
        eor #$FF
        sta fac+1
        lda fac+2
        eor #$FF
        sta fac+2
        jmp sext16

; A string in quotes: its characters stay where they are in the text.
string: lda txtptr
        clc
        adc #$01
        sta fac+1
        lda txtptr+1
        adc #$00
        sta fac+2
        ldy #$00
@l:     lda (fac+1),y
        beq @end
        cmp #'"'
        beq @end
        iny
        bne @l
@end:   sty fac+3
        jsr pushtmp
        lda fac+3        ; the text pointer onto the last character, so
        clc              ; that CHRGET finds the closing quote or the 0
        adc txtptr
        sta txtptr
        bcc :+
        inc txtptr+1
:       jsr chrget
        beq :+
        jmp chrget       ; past the closing quote
:       rts

; A decimal number; A is its first digit.
number: pha
        lda #$00
        sta fac+1
        sta fac+2
        sta fac+3
        sta fac+4
        pla
@d:     and #$0F
        pha
        jsr mul10
        pla
        clc
        adc fac+1
        sta fac+1
        bcc @ok
        inc fac+2
        bne @ok
        inc fac+3
        bne @ok
        inc fac+4
@ok:    lda fac+4
        bmi ovferr
        jsr chrget
        bcc @d
        cmp #'.'         ; fractions wait for floating point
        beq @bad
        rts
@bad:   jmp syntax

ovferr: bit tostr         ; out of VAL: its string as it was
        bvc :+
        jsr valend
:       ldx #ERR_OVERFLOW
        jmp error

; fac = fac * 10 for a positive fac, overflow past 2^31 - 1.
mul10:  jsr asl4
        lda fac+1
        sta arg+1
        lda fac+2
        sta arg+2
        lda fac+3
        sta arg+3
        lda fac+4
        sta arg+4
        jsr asl4
        jsr asl4
        clc
        lda fac+1
        adc arg+1
        sta fac+1
        lda fac+2
        adc arg+2
        sta fac+2
        lda fac+3
        adc arg+3
        sta fac+3
        lda fac+4
        adc arg+4
        sta fac+4
        bmi ovferr
        rts
asl4:   asl fac+1
        rol fac+2
        rol fac+3
        rol fac+4
        bmi ovferr
        rts

; fac (X = 0) or arg (X = 8) negated; V set when it does not fit.
negx:   sec
        lda #$00
        sbc fac+1,x
        sta fac+1,x
        lda #$00
        sbc fac+2,x
        sta fac+2,x
        lda #$00
        sbc fac+3,x
        sta fac+3,x
        lda #$00
        sbc fac+4,x
        sta fac+4,x
        rts

; fac (X = 0) or arg (X = 8) must be a 16-bit signed number (AND, OR, NOT).
chk16:  lda fac+2,x
        and #$80
        beq :+
        lda #$FF
:       cmp fac+3,x
        bne iqerr
        cmp fac+4,x
        bne iqerr
        rts
iqerr:  ldx #ERR_ILLEGAL_QTY
        jmp error

sext16: lda fac+2
        and #$80
        beq :+
        lda #$FF
:       sta fac+3
        sta fac+4
        rts

; Both operands of one type: N set for strings.
chkmix: lda valtyp
        eor argtyp
        bmi typerr2
        lda valtyp
        rts

; Both operands numbers.
chk2:   lda valtyp
        ora argtyp
        bmi typerr2
        rts
typerr2: jmp typerr

opadd:  jsr chkmix
        bpl :+
        jmp concat
:       clc
        lda arg+1
        adc fac+1
        sta fac+1
        lda arg+2
        adc fac+2
        sta fac+2
        lda arg+3
        adc fac+3
        sta fac+3
        lda arg+4
        adc fac+4
        sta fac+4
        bvs ovf2
        rts
ovf2:   jmp ovferr

opsub:  jsr chk2
        sec
        lda arg+1
        sbc fac+1
        sta fac+1
        lda arg+2
        sbc fac+2
        sta fac+2
        lda arg+3
        sbc fac+3
        sta fac+3
        lda arg+4
        sbc fac+4
        sta fac+4
        bvs ovf2
        rts

; Signed multiplication: the magnitudes' 64-bit product, shifted in from the
; top while the multiplier (fac) leaves at the bottom.
opmul:  jsr chk2
        lda arg+4
        eor fac+4
        sta tmpb         ; sign of the result in bit 7
        lda arg+4
        bpl :+
        ldx #$08
        jsr negx
:       lda fac+4
        bpl :+
        ldx #$00
        jsr negx
:       lda #$00
        sta resho
        sta resho+1
        sta resho+2
        sta resho+3
        ldx #32
        lsr fac+4
        ror fac+3
        ror fac+2
        ror fac+1
@l:     bcc @skip
        clc
        lda resho
        adc arg+1
        sta resho
        lda resho+1
        adc arg+2
        sta resho+1
        lda resho+2
        adc arg+3
        sta resho+2
        lda resho+3
        adc arg+4
        sta resho+3
@skip:  ror resho+3
        ror resho+2
        ror resho+1
        ror resho
        ror fac+4
        ror fac+3
        ror fac+2
        ror fac+1
        dex
        bne @l
        lda resho
        ora resho+1
        ora resho+2
        ora resho+3
        bne ovf1m
        lda fac+4
        bmi ovf1m
        lda tmpb
        bpl :+
        ldx #$00
        jsr negx
:       rts
ovf1m:  jmp ovferr

opand:  jsr chk2
        ldx #$08
        jsr chk16
        ldx #$00
        jsr chk16
        lda arg+1
        and fac+1
        sta fac+1
        lda arg+2
        and fac+2
        sta fac+2
        jmp sext16

opor:   jsr chk2
        ldx #$08
        jsr chk16
        ldx #$00
        jsr chk16
        lda arg+1
        ora fac+1
        sta fac+1
        lda arg+2
        ora fac+2
        sta fac+2
        jmp sext16

; Comparisons: -1 when the relation in opmask holds, else 0.
opcmp:  jsr chkmix
        bpl :+
        jsr strcmp
        jmp @res
:       lda arg+4
        eor #$80
        sta tmpb
        lda fac+4
        eor #$80
        cmp tmpb
        bne @sgn
        lda arg+3
        cmp fac+3
        bne @diff
        lda arg+2
        cmp fac+2
        bne @diff
        lda arg+1
        cmp fac+1
        bne @diff
        lda #$02
        bne @res
@sgn:   lda #$04         ; the flags compare fac with arg here
        bcs @res
        lda #$01
        bne @res
@diff:  lda #$04
        bcc @res
        lda #$01
@res:   ldx #$00
        stx valtyp
        and opmask
        beq :+
        lda #$FF
:       sta fac+1
        sta fac+2
        sta fac+3
        sta fac+4
        rts

; Functions: token in A; the argument in brackets is evaluated first.
func:   sec
        sbc #TOK_SGN
        asl
        pha
        jsr chrget
        lda #'('
        jsr synchr
        jsr frmevl
        pla
        pha
        cmp #(TOK_LEFT - TOK_SGN) * 2
        bcs :+           ; LEFT$, RIGHT$, MID$ take more
        jsr chkcls
:       pla
        tay
        lda fntab+1,y
        pha
        lda fntab,y
        pha
        rts

fnsgn:  jsr chknum
        lda fac+4
        bmi @neg
        ora fac+3
        ora fac+2
        ora fac+1
        beq @r
        lda #$01
        bne setbyte
@neg:   lda #$FF
        sta fac+1
        sta fac+2
        sta fac+3
        sta fac+4
@r:     rts

fnabs:  jsr chknum
        lda fac+4
        bpl fnint
        ldx #$00
        jsr negx
        bvc fnint
        jmp ovferr
fnint:  jmp chknum

fnpeek: jsr chknum
        jsr getadr
        ldy #$00
        lda (linnum),y
setbyte: ldx #$00
        stx valtyp
setax:  sta fac+1        ; fac = A + 256 * X, positive
        stx fac+2
        lda #$00
        sta fac+3
        sta fac+4
        rts

fnlen:  jsr chkstr
        lda fac+4
        sta temppt
        lda fac+3
        jmp setbyte

fnasc:  jsr chkstr
        lda fac+4
        sta temppt
        lda fac+3
        beq iqerr2
        ldy #$00
        lda (fac+1),y
        jmp setbyte
iqerr2: jmp iqerr

; FRE: the bytes between the arrays and the strings, as a signed 16-bit
; number like the rest of the C64's 16-bit values.
fnfre:  jsr garbag
        sec
        lda fretop
        sbc strend
        tay
        lda fretop+1
        sbc strend+1
        tax
        tya
        jsr setax
        lda #$00
        sta valtyp
        jmp sext16

; POS: the cursor's column.
fnpos:  sec
        jsr PLOT
        tya
        jmp setbyte

fnusr:  jmp usrpok

; CHR$: a string of one character.
fnchr:  jsr getbyt
        txa
        jmp mkchr

; An address 0-65535 from fac into linnum.
getadr: jsr chknum
        lda fac+3
        ora fac+4
        bne iqerr2
        lda fac+1
        sta linnum
        lda fac+2
        sta linnum+1
        rts

; A byte 0-255 from fac into X.
getbyt: jsr chknum
        lda fac+2
        ora fac+3
        ora fac+4
        bne iqerr2
        ldx fac+1
        rts

; The current character must be A (')' for chkcls, ',' for chkcom); then the
; next one. Keeps X.
chkcls: lda #')'
        .byte $2C
chkcom: lda #','
synchr: ldy #$00
        cmp (txtptr),y
        bne @bad
        jmp chrget
@bad:   jmp syntax

; Prints the number in fac as PRINT does: a sign (a space when positive),
; the digits and a space.
prtfac: lda fac+4
        bpl @pos
        ldx #$00
        jsr negx
        lda #'-'
        .byte $2C
@pos:   lda #' '
        jsr CHROUT
        jsr prtnum
        lda #' '
        jmp CHROUT

; Prints fac as an unsigned 32-bit number without leading zeros.
prtnum: ldx #$00
        stx tmpb         ; no digit printed yet
@pow:   lda #'0'
        sta tmpb2
@sub:   sec
        lda fac+1
        sbc pow0,x
        sta arg+1
        lda fac+2
        sbc pow1,x
        sta arg+2
        lda fac+3
        sbc pow2,x
        sta arg+3
        lda fac+4
        sbc pow3,x
        bcc @dig
        sta fac+4
        lda arg+3
        sta fac+3
        lda arg+2
        sta fac+2
        lda arg+1
        sta fac+1
        inc tmpb2
        bne @sub
@dig:   lda tmpb2
        cpx #9
        beq @out         ; the last digit always
        cmp #'0'
        bne @out
        ldy tmpb
        beq @skip
@out:   sta tmpb
        jsr digout
@skip:  inx
        cpx #10
        bne @pow
        rts

; ---------------------------------------------------------------------------
.segment "TABLES"

; 10^9 down to 1, a byte of each per table
pow0:   .byte $00, $00, $80, $40, $A0, $10, $E8, $64, $0A, $01
pow1:   .byte $CA, $E1, $96, $42, $86, $27, $03, $00, $00, $00
pow2:   .byte $9A, $F5, $98, $0F, $01, $00, $00, $00, $00, $00
pow3:   .byte $3B, $05, $00, $00, $00, $00, $00, $00, $00, $00

; Operators + - * / ^ AND OR > = <: precedence and routine.
prec:   .byte 5, 5, 6, 6, 8, 2, 1, 4, 4, 4
oplo:   .lobytes opadd-1, opsub-1, opmul-1, notnow-1, notnow-1, opand-1, opor-1, opcmp-1, opcmp-1, opcmp-1
ophi:   .hibytes opadd-1, opsub-1, opmul-1, notnow-1, notnow-1, opand-1, opor-1, opcmp-1, opcmp-1, opcmp-1
relbit: .byte 1, 2, 4    ; > = <

notnow = syntax

; Functions $B4-$CA, less one for the RTS that starts them.
fntab:  .word fnsgn-1, fnint-1, fnabs-1, fnusr-1        ; SGN INT ABS USR
        .word fnfre-1, fnpos-1, notnow-1, notnow-1      ; FRE POS SQR RND
        .word notnow-1, notnow-1, notnow-1, notnow-1    ; LOG EXP COS SIN
        .word notnow-1, notnow-1, fnpeek-1, fnlen-1     ; TAN ATN PEEK LEN
        .word fnstr-1, fnval-1, fnasc-1, fnchr-1        ; STR$ VAL ASC CHR$
        .word fnleft-1, fnright-1, fnmid-1              ; LEFT$ RIGHT$ MID$
