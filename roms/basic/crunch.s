; VYN BASIC: the keywords, crunching a typed line into tokens and listing
; tokens back as text.

.include "basic.inc"

.segment "CODE"

; ICRNCH's default: crunches buf from index txtptr (the first character after
; a line number, or the first of a direct line) into buf from index 0, in
; place. Outside quotes every keyword becomes its token ($80 + its place in
; the table), '?' becomes PRINT; the rest of a REM line and DATA items are
; kept as typed. A keyword may be abbreviated by typing its last letter, or
; any letter after the first, shifted. count = length with the closing 0.
crunch: ldx txtptr
        ldy #$00
        sty dores
        sty endchr
@next:  lda buf,x
        beq @end
        bit dores
        bpl @outq
        cmp #'"'         ; inside quotes: a second quote ends them
        bne @copy
        lsr dores
        bpl @copy
@outq:  cmp #'"'
        bne @nq
        sec
        ror dores
        bmi @copy
@nq:    pha
        lda endchr
        beq @kw
        cmp #$02
        beq @pcopy       ; the rest of a REM line
        pla
        cmp #':'         ; inside DATA: a ':' ends the items
        bne @copy
        dec endchr
        beq @copy
@pcopy: pla
        jmp @copy
@kw:    pla
        cmp #' '
        beq @copy
        cmp #'?'
        bne @try
        lda #TOK_PRINT
        bne @copy
@try:   cmp #$80
        bcs @copy        ; shifted and graphics characters stay
        sty count
        jsr match
        ldy count
        bcs @raw
        sta buf,y
        iny
        cmp #TOK_DATA
        bne :+
        inc endchr
:       cmp #TOK_REM
        bne @next
        lda #$02
        sta endchr
        bne @next
@raw:   lda buf,x
@copy:  sta buf,y
        inx
        iny
        bne @next
@end:   sta buf,y
        iny
        sty count
        rts

; Tries every keyword at buf,X. Found: carry clear, A = token, X past it.
; Not found: carry set, X unchanged.
match:  stx tmpb2
        lda #<keywords
        sta index1
        lda #>keywords
        sta index1+1
        lda #$80
        sta charac
@kw:    ldx tmpb2
        ldy #$00
        lda (index1),y
        beq @none        ; end of the table
@ch:    lda (index1),y
        sta tmpb
        and #$7F
        cmp buf,x
        bne @shift
        lda tmpb         ; this character matches; was it the last?
        bmi @hit
        inx
        iny
        bne @ch
@shift: ora #$80         ; a shifted letter after the first ends the word
        cmp buf,x
        bne @skip
        cpy #$00
        beq @skip
@hit:   inx
        lda charac
        clc
        rts
@skip:  lda (index1),y   ; to the next keyword
        bmi @adv
        iny
        bne @skip
@adv:   iny
        tya
        clc
        adc index1
        sta index1
        bcc :+
        inc index1+1
:       inc charac
        bne @kw
@none:  ldx tmpb2
        sec
        rts

; IQPLOP's default: lists the character A, a token as its keyword outside
; quotes (dores bit 7 set inside them).
qplop:  cmp #$80
        bcc @raw
        bit dores
        bmi @raw
        cmp #TOK_GO + 1
        bcs @raw
        jmp prtkw
@raw:   jmp CHROUT

; Prints the keyword of token A ($80-$CB).
prtkw:  sec
        sbc #$7F
        tax
        lda #<keywords
        sta index1
        lda #>keywords
        sta index1+1
@find:  dex
        beq @pr
        ldy #$00
@sk:    lda (index1),y
        iny
        asl
        bcc @sk
        tya
        clc
        adc index1
        sta index1
        bcc @find
        inc index1+1
        bne @find
@pr:    ldy #$00
@pc:    lda (index1),y
        pha
        and #$7F
        jsr CHROUT
        iny
        pla
        bpl @pc
        rts

; ---------------------------------------------------------------------------
.segment "TABLES"

; A keyword's last character has bit 7 set; the table's order gives the
; tokens $80-$CB.
.macro kw str
  .repeat .strlen(str) - 1, i
        .byte .strat(str, i)
  .endrepeat
        .byte .strat(str, .strlen(str) - 1) | $80
.endmacro

keywords:
        kw "END"        ; $80
        kw "FOR"
        kw "NEXT"
        kw "DATA"
        kw "INPUT#"
        kw "INPUT"
        kw "DIM"
        kw "READ"
        kw "LET"
        kw "GOTO"
        kw "RUN"
        kw "IF"
        kw "RESTORE"
        kw "GOSUB"
        kw "RETURN"
        kw "REM"
        kw "STOP"       ; $90
        kw "ON"
        kw "WAIT"
        kw "LOAD"
        kw "SAVE"
        kw "VERIFY"
        kw "DEF"
        kw "POKE"
        kw "PRINT#"
        kw "PRINT"
        kw "CONT"
        kw "LIST"
        kw "CLR"
        kw "CMD"
        kw "SYS"
        kw "OPEN"
        kw "CLOSE"      ; $A0
        kw "GET"
        kw "NEW"
        kw "TAB("
        kw "TO"
        kw "FN"
        kw "SPC("
        kw "THEN"
        kw "NOT"
        kw "STEP"
        kw "+"
        kw "-"
        kw "*"
        kw "/"
        kw "^"
        kw "AND"
        kw "OR"         ; $B0
        kw ">"
        kw "="
        kw "<"
        kw "SGN"
        kw "INT"
        kw "ABS"
        kw "USR"
        kw "FRE"
        kw "POS"
        kw "SQR"
        kw "RND"
        kw "LOG"
        kw "EXP"
        kw "COS"
        kw "SIN"
        kw "TAN"        ; $C0
        kw "ATN"
        kw "PEEK"
        kw "LEN"
        kw "STR$"
        kw "VAL"
        kw "ASC"
        kw "CHR$"
        kw "LEFT$"
        kw "RIGHT$"
        kw "MID$"
        kw "GO"         ; $CB
        .byte 0
