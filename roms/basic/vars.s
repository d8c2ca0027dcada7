; VYN BASIC: simple variables, LET, FOR/NEXT, GOSUB/RETURN, READ/RESTORE.
;
; A variable is 7 bytes between VARTAB and ARYTAB: two name bytes, then the
; value. A name is its first two characters; an integer variable (NAME%) has
; bit 7 set in both. An integer's value is its high byte then its low byte;
; a number variable holds, until floating point arrives, the 32-bit integer
; (low byte first) and a 0.
;
; FOR and GOSUB keep their state on the 6502 stack, topmost first:
;   FOR:   $81, variable (2), step (4), limit (4), line (2), text pointer (2)
;   GOSUB: $8D, line (2), text pointer (2)
; A statement routine finds them under its own return address.

.include "basic.inc"

.segment "CODE"

; The name at CHRGOT into varnam, intflg = $80 for an integer; CHRGOT after
; it. Arrays and strings are not there yet.
getnam: jsr chrgot
        jsr isletter
        bcs @bad
        sta varnam
        lda #$00
        sta varnam+1
        sta intflg
        jsr chrget
        bcc @second
        jsr isletter
        bcs @end
@second: sta varnam+1
@more:  jsr chrget       ; the rest of a long name counts for nothing
        bcc @more
        jsr isletter
        bcc @more
@end:   cmp #'%'
        bne @str
        lda #$80
        sta intflg
        ora varnam
        sta varnam
        lda varnam+1
        ora #$80
        sta varnam+1
        jsr chrget
        jmp @arr
@str:   cmp #'$'         ; a string: bit 7 in the second byte only
        bne @arr
        lda #$40
        sta intflg
        lda varnam+1
        ora #$80
        sta varnam+1
        jsr chrget
@arr:   rts
@bad:   jmp syntax

; Carry clear for a letter A-Z in A.
isletter:
        cmp #'A'
        bcc @no
        cmp #'Z' + 1
        rts
@no:    sec
        rts

; Z set for the reserved names ST and TI (number variables only).
special: lda varnam
        ldx varnam+1
        cmp #'S'
        bne @ti
        cpx #'T'
        rts
@ti:    cmp #'T'
        bne @r
        cpx #'I'
@r:     rts

; varpnt = the value of variable varnam, made (as 0) if it is not there.
findvar: lda vartab
        sta varpnt
        lda vartab+1
        sta varpnt+1
@l:     lda varpnt
        cmp arytab
        bne @cmp
        lda varpnt+1
        cmp arytab+1
        beq @new
@cmp:   ldy #$00
        lda (varpnt),y
        cmp varnam
        bne @next
        iny
        lda (varpnt),y
        cmp varnam+1
        beq @found
@next:  lda varpnt
        clc
        adc #$07
        sta varpnt
        bcc @l
        inc varpnt+1
        bne @l
@new:   lda strend       ; room below the strings?
        clc
        adc #$07
        tax
        lda strend+1
        adc #$00
        cmp fretop+1
        bcc @room
        bne @full
        cpx fretop
        bcc @room
@full:  ldx #ERR_OUT_OF_MEM
        jmp error
@room:  sta index2+1      ; the arrays move up to make room at ARYTAB
        stx index2
        lda tmpptr       ; (POKE's address may be in tmpptr)
        pha
        lda tmpptr+1
        pha
        sec
        lda strend
        sta index1
        sbc arytab
        sta tmpptr
        lda strend+1
        sta index1+1
        sbc arytab+1
        sta tmpptr+1
        jsr moveup
        pla
        sta tmpptr+1
        pla
        sta tmpptr
        lda strend
        clc
        adc #$07
        sta strend
        bcc :+
        inc strend+1
:       lda arytab
        clc
        adc #$07
        sta arytab
        bcc :+
        inc arytab+1
:       ldy #$00
        lda varnam
        sta (varpnt),y
        iny
        lda varnam+1
        sta (varpnt),y
        lda #$00
@z:     iny
        sta (varpnt),y
        cpy #$06
        bne @z
@found: lda varpnt       ; on to the value
        clc
        adc #$02
        sta varpnt
        bcc :+
        inc varpnt+1
:       rts

; A variable's value into fac (the term evaluator's variables).
varval: jsr getnam
        cmp #'('
        bne :+
        jsr aryget
        jmp @get
:       bit intflg
        bmi @var
        bvs @var
        jsr special
        bne @var
        lda varnam
        cmp #'S'
        bne @ti
        jsr READST       ; ST: the KERNAL's status
        jmp setbyte
@ti:    jsr RDTIM        ; TI: the jiffy clock
        jsr setax
        sty fac+3
        rts
@var:   jsr findvar
@get:   ldy #$00
        bit intflg
        bmi @int
        bvs @str
@cp:    lda (varpnt),y
        sta fac+1,y
        iny
        cpy #$04
        bne @cp
        rts
@int:   lda (varpnt),y
        sta fac+2
        iny
        lda (varpnt),y
        sta fac+1
        jmp sext16
@str:   lda (varpnt),y
        sta fac+3
        iny
        lda (varpnt),y
        sta fac+1
        iny
        lda (varpnt),y
        sta fac+2
        jmp pushtmp

; fac into the variable at varpnt (intflg its type).
setvar: ldy #$00
        bit intflg
        bmi @int
        bvs @str
@cp:    lda fac+1,y
        sta (varpnt),y
        iny
        cpy #$04
        bne @cp
        lda #$00
        sta (varpnt),y
        rts
@int:   ldx #$00
        jsr chk16
        lda fac+2
        sta (varpnt),y
        iny
        lda fac+1
        sta (varpnt),y
        rts
@str:   lda fac+2        ; a string in the input line is copied into
        cmp txttab+1     ; string space; one in the program text, or
        bcc @copy        ; one there already, is kept where it is
        bne @set
        lda fac+1
        cmp txttab
        bcs @set
@copy:  lda fac+3
        jsr getspa
        ldx #$00
        jsr refresh
        jsr srcx
        lda frespc
        sta index1
        sta fac+1
        lda frespc+1
        sta index1+1
        sta fac+2
        jsr copyn
        ldy #$00
@set:   lda fac+3
        sta (varpnt),y
        iny
        lda fac+1
        sta (varpnt),y
        iny
        lda fac+2
        sta (varpnt),y
        lda fac+4        ; the value's entry goes
        sta temppt
        rts

; The variable at CHRGOT, for a value to be put in: ST and TI cannot be.
getset: jsr getnam
        cmp #'('
        bne :+
        jmp aryget
:       bit intflg
        bmi :+
        bvs :+
        jsr special
        bne :+
        jmp syntax
:       jmp findvar

; [LET] variable = expression
stlet:  jsr getset
        lda arytab+1
        pha
        lda arytab
        pha
        lda varpnt
        pha
        lda varpnt+1
        pha
        lda intflg
        pha
        lda #TOK_EQUAL
        jsr synchr
        jsr frmevl
        pla
        sta intflg
        pla
        sta varpnt+1
        pla
        sta varpnt
        pla              ; an array element moves with the arrays when
        sta index1       ; the expression made a new variable
        pla
        sta index1+1
        lda varpnt
        cmp index1
        lda varpnt+1
        sbc index1+1
        bcc @same
        sec
        lda arytab
        sbc index1
        tax
        lda arytab+1
        sbc index1+1
        tay
        txa
        clc
        adc varpnt
        sta varpnt
        tya
        adc varpnt+1
        sta varpnt+1
@same:
        jsr chkvt
        jmp setvar

; The value in fac must be of the variable's type.
chkvt:  lda intflg
        asl              ; bit 7: a string variable
        eor valtyp
        bpl :+
        jmp typerr
:       rts
@bad:   jmp syntax

; Takes the return address of the statement routine off the stack, so that
; the routine can work on the frames under it.
popret: pla              ; (this routine's own return)
        sta tmpptr
        pla
        sta tmpptr+1
        pla
        sta retadr
        pla
        sta retadr+1
        lda tmpptr+1
        pha
        lda tmpptr
        pha
        rts

; Puts the statement routine's return address back and returns there.
retback: lda retadr+1
        pha
        lda retadr
        pha
        rts

; X: the stack index of the FOR frame of variable varpnt (any FOR frame
; when varpnt+1 is 0), looking down to the first GOSUB frame; carry clear
; when there is none. To be called right after popret.
findfor: tsx
        inx              ; past this routine's return address
        inx
@l:     cpx #STACK_BASE
        bcs @none
        lda $0101,x
        cmp #TOK_FOR
        bne @none
        lda varpnt+1
        beq @found
        lda $0102,x
        cmp varpnt
        bne @skip
        lda $0103,x
        cmp varpnt+1
        beq @found
@skip:  txa
        clc
        adc #FORSIZE
        tax
        bne @l
@none:  clc
        rts
@found: sec
        rts

; FOR variable = start TO limit [STEP step]
stfor:  jsr stlet
        lda intflg       ; the loop counts in a number variable
        beq :+
        jmp syntax
:
        jsr popret
        jsr findfor      ; a loop of the same variable ends here
        bcc :+
        txa
        clc
        adc #FORSIZE
        tax
        txs
:       lda #TOK_TO
        jsr synchr
        jsr frmnum
        ldx #$03
@lim:   lda fac+1,x
        sta forlim,x
        dex
        bpl @lim
        jsr chrgot
        cmp #TOK_STEP
        bne @one
        jsr chrget
        jsr frmnum
        jmp @frame
@one:   lda #$01
        jsr setbyte
@frame: tsx
        cpx #$40 + FORSIZE
        bcs :+
        ldx #ERR_OUT_OF_MEM
        jmp error
:       txa
        sec
        sbc #FORSIZE
        tax
        txs
        lda #TOK_FOR
        sta $0101,x
        lda varpnt
        sta $0102,x
        lda varpnt+1
        sta $0103,x
        lda fac+1
        sta $0104,x
        lda fac+2
        sta $0105,x
        lda fac+3
        sta $0106,x
        lda fac+4
        sta $0107,x
        lda forlim
        sta $0108,x
        lda forlim+1
        sta $0109,x
        lda forlim+2
        sta $010A,x
        lda forlim+3
        sta $010B,x
        lda curlin
        sta $010C,x
        lda curlin+1
        sta $010D,x
        lda txtptr
        sta $010E,x
        lda txtptr+1
        sta $010F,x
        jmp retback
@bad:   jmp syntax

; NEXT [variable[, variable...]]
stnext: jsr popret
@var:   lda #$00
        sta varpnt+1
        jsr chrgot
        beq @find
        jsr getnam
        lda intflg
        beq :+
        jmp syntax
:
        jsr findvar
@find:  jsr findfor
        bcs :+
        ldx #ERR_NEXT_WITHOUT_FOR
        jmp error
:       txs              ; loops inside this one end with it
        lda $0102,x
        sta varpnt
        lda $0103,x
        sta varpnt+1
        ldy #$00         ; variable + step
        clc
        php
@add:   plp
        lda (varpnt),y
        adc $0104,x
        sta (varpnt),y
        php
        inx
        iny
        cpy #$04
        bne @add
        plp
        bvc :+
        jmp ovferr
:       tsx              ; variable - limit: its sign and whether it is 0
        ldy #$00
        sty tmpb
        sec
        php
@sub:   plp
        lda (varpnt),y
        sbc $0108,x
        php
        sta tmpb2
        ora tmpb
        sta tmpb
        inx
        iny
        cpy #$04
        bne @sub
        plp              ; N xor V: the difference is negative
        lda #$00
        bvc :+
        lda #$80
:       eor tmpb2
        sta tmpb2        ; bit 7: variable < limit
        tsx
        lda $0107,x      ; the step's sign
        bmi @down
        bit tmpb2        ; counting up: on while variable <= limit
        bmi @more
        lda tmpb
        beq @more
        bne @done
@down:  bit tmpb2        ; counting down: on while variable >= limit
        bmi @done
@more:  lda $010C,x      ; again from just after the FOR
        sta curlin
        lda $010D,x
        sta curlin+1
        lda $010E,x
        sta txtptr
        lda $010F,x
        sta txtptr+1
        jmp retback
@done:  txa              ; the loop is over: its frame goes
        clc
        adc #FORSIZE
        tax
        txs
        jsr chrgot
        cmp #','
        bne @end
        jsr chrget
        jmp @var
@end:   jmp retback
@bad:   jmp syntax

; GOSUB line
stgosub: jsr popret
        tsx
        cpx #$40 + GOSUBSIZE
        bcs :+
        ldx #ERR_OUT_OF_MEM
        jmp error
:       lda txtptr+1
        pha
        lda txtptr
        pha
        lda curlin+1
        pha
        lda curlin
        pha
        lda #TOK_GOSUB
        pha
        lda retadr+1
        pha
        lda retadr
        pha
        jsr chrgot
        jmp goto

; RETURN: back behind the last GOSUB; loops begun since then end.
streturn:
        jsr popret
@l:     tsx
        cpx #STACK_BASE
        bcs @err
        lda $0101,x
        cmp #TOK_GOSUB
        beq @found
        cmp #TOK_FOR
        bne @err
        txa
        clc
        adc #FORSIZE
        tax
        txs
        bne @l
@err:   ldx #ERR_RETURN_WITHOUT_GOSUB
        jmp error
@found: pla
        pla
        sta curlin
        pla
        sta curlin+1
        pla
        sta txtptr
        pla
        sta txtptr+1
        lda retadr+1
        pha
        lda retadr
        pha
        jmp stdata       ; past the GOSUB's line number

; RESTORE: READ starts again at the first DATA.
strestore:
        beq restore
        jmp syntax
restore: sec
        lda txttab
        sbc #$01
        sta datptr
        lda txttab+1
        sbc #$00
        sta datptr+1
        rts

; READ variable[, variable...]: the next DATA items, numbers for now.
stread: jsr getset
        lda txtptr       ; the text pointer goes to the DATA for a while
        pha
        lda txtptr+1
        pha
        lda datptr
        sta txtptr
        lda datptr+1
        sta txtptr+1
        jsr chrgot
        cmp #','
        beq @item
        lda #$00         ; find the next DATA statement
        sta tmpb
@cur:   ldy #$00
        lda (txtptr),y
        bne @chk
        ldy #$02         ; the end of a line: the next one, if any
        lda (txtptr),y
        bne :+
        ldx #ERR_OUT_OF_DATA
        jmp error
:       lda txtptr
        clc
        adc #$04
        sta txtptr
        bcc :+
        inc txtptr+1
:       lda #$00
        sta tmpb
        beq @next
@chk:   cmp #'"'
        bne :+
        lda tmpb
        eor #$FF
        sta tmpb
        jmp @next
:       ldx tmpb
        bne @next
        cmp #TOK_DATA
        beq @item
@next:  inc txtptr
        bne @cur
        inc txtptr+1
        bne @cur
@item:  jsr chrget       ; an item: [sign] digits, or nothing for 0
        bit intflg
        bvc :+
        jsr datstr
        jmp @got
:       ldx #$00
        cmp #'-'
        beq @neg
        cmp #TOK_MINUS
        bne @pos
@neg:   dex
        jsr chrget
@pos:   stx tmpb
        lda #$00
        jsr setbyte
        jsr chrgot
        bcs :+
        jsr number
:       lda tmpb
        beq :+
        ldx #$00
        jsr negx
:
@got:   jsr chrgot
        beq :+
        cmp #','
        bne @bad
:       lda txtptr
        sta datptr
        lda txtptr+1
        sta datptr+1
        pla
        sta txtptr+1
        pla
        sta txtptr
        jsr setvar
        jsr chrgot
        cmp #','
        bne @r
        jsr chrget
        jmp stread
@r:     rts
@bad:   jmp syntax

; INPUT ["prompt";] variable[, variable...]: numbers typed on a line, more
; lines ("??") until every variable has one; a bad number asks again.
stinput: jsr nodirect
stinp2: lda txtptr       ; where the statement starts, for a new try
        sta inpvar
        lda txtptr+1
        sta inpvar+1
@again: jsr chrgot
        cmp #'"'
        bne @list
        jsr frmevl
        jsr prtstr
        lda #';'
        jsr synchr
@list:  ldx #<msgask
        ldy #>msgask
        jsr askline
@var:   jsr getset
        jsr swaptxt      ; the text pointer into the typed line
@item:  lda inpflg       ; the first item of a line: from its start
        beq :+
        lda #$00
        sta inpflg
        jsr chrget
        jmp @chk
:       jsr chrgot       ; on at the end of a line, or past a comma
        beq @more
        jsr chrget
@chk:   bne @have
@more:  jsr swaptxt      ; the line is used up: another one
        ldx #<msgask2
        ldy #>msgask2
        jsr askline
        jsr swaptxt
        jmp @item
@have:  bit intflg
        bvc :+
        jsr datstr
        jmp @got
:       ldx #$00
        cmp #'-'
        bne :+
        dex
        jsr chrget
:       stx tmpb
        jsr chrgot
        bcs @redo
        jsr number
        lda tmpb
        beq :+
        ldx #$00
        jsr negx
:
@got:   jsr chrgot
        beq @ok
        cmp #','
        bne @redo
@ok:    jsr swaptxt
        jsr setvar
        jsr chrgot
        cmp #','
        bne @end
        jsr chrget
        jmp @var
@end:   jsr swaptxt      ; anything left on the typed line is dropped
        jsr chrgot
        php
        jsr swaptxt
        plp
        beq @r
        ldx #<msgextra
        ldy #>msgextra
        jmp prtstr0
@r:     rts
@redo:  jsr swaptxt
        ldx #<msgredo
        ldy #>msgredo
        jsr prtstr0
        lda inpvar
        sta txtptr
        lda inpvar+1
        sta txtptr+1
        jmp @again

; Prints the prompt at Y:X (not when reading a file) and reads a line into
; buf for INPUT.
askline: lda dfltn
        bne :+
        jsr prtstr0
:       jsr inlin
        lda #<(buf - 1)
        sta inpptr
        lda #>(buf - 1)
        sta inpptr+1
        lda #$01
        sta inpflg
        rts

; Exchanges the text pointer with INPUT's pointer into the typed line.
swaptxt: ldx #$01
@l:     lda txtptr,x
        ldy inpptr,x
        sta inpptr,x
        sty txtptr,x
        dex
        bpl @l
        rts

; GET variable[, variable...]: the key waiting, as a digit's number (0 when
; there is none).
stget:  cmp #'#'
        bne :+
        jsr chrget
        jsr chanin
        jsr getvar
        jmp CLRCHN
:       jsr nodirect
getvar:
@var:   jsr getset
        jsr GETIN
        bit intflg
        bvc @num
        tax
        bne :+
        stx fac+3        ; no key: the empty string
        jsr pushtmp
        jmp @set
:       jsr mkchr
        jmp @set
@num:   pha
        lda #$00
        jsr setbyte
        pla
        beq @set
        cmp #'0'
        bcc @bad
        cmp #'9' + 1
        bcs @bad
        and #$0F
        sta fac+1
@set:   jsr setvar
        jsr chrgot
        cmp #','
        bne @r
        jsr chrget
        jmp @var
@r:     rts
@bad:   jmp syntax

; INPUT# file, variable[, variable...]: INPUT from the file's lines.
stinpf: jsr chanin
        jsr stinp2
        jmp CLRCHN

; "file," of INPUT# and GET#: the file becomes the input.
chanin: jsr frmnum
        jsr getbyt
        jsr CHKIN
        bcc :+
        jmp kerr
:       jmp chkcom

; INPUT and GET wait for the keyboard: only in a program.
nodirect:
        lda curlin+1
        cmp #$FF
        beq :+
        rts
:       ldx #ERR_ILLEGAL_DIRECT
        jmp error

.segment "TABLES"
msgask:  .byte "? ", 0
msgask2: .byte "?? ", 0
msgredo: .byte "?REDO FROM START", $0D, 0
msgextra: .byte "?EXTRA IGNORED", $0D, 0
