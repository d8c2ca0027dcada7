; Screen editor: output to the screen, logical lines of up to two rows,
; cursor movement, insert and delete.

; Offsets of each row from the start of the screen (and of colour RAM).
rowlo:
.repeat 25, i
        .byte <(i * 40)
.endrepeat
rowhi:
.repeat 25, i
        .byte >(i * 40)
.endrepeat

; Colour codes in the order of the colour numbers 0-15.
colcodes: .byte $90,$05,$1C,$9F,$9C,$1E,$1F,$9E,$81,$95,$96,$97,$98,$99,$9A,$9B

; X = row -> edscr = its screen line, edcol = its colour line.
scrptr: lda rowlo,x
        sta edscr
        sta edcol
        lda rowhi,x
        clc
        adc hibase
        sta edscr+1
        lda rowhi,x
        adc #>COLRAM
        sta edcol+1
        rts

; Row X becomes blank: spaces in the text colour. X is kept.
clrrow: jsr scrptr
        ldy #39
@c:     lda #$20
        sta (edscr),y
        lda color
        sta (edcol),y
        dey
        bpl @c
        rts

; Row Y is copied into row X, screen and colour. X and Y are kept.
movrow: lda rowlo,y
        sta edcol
        lda rowhi,y
        clc
        adc hibase
        sta edcol+1
        lda rowlo,x
        sta edscr
        lda rowhi,x
        clc
        adc hibase
        sta edscr+1
        jsr copy40
        lda rowhi,y
        clc
        adc #>COLRAM
        sta edcol+1
        lda rowhi,x
        clc
        adc #>COLRAM
        sta edscr+1
copy40: tya
        pha
        ldy #39
@c:     lda (edcol),y
        sta (edscr),y
        dey
        bpl @c
        pla
        tay
        rts

; Sets row X's link byte: A = $80 where a logical line begins, else 0.
setlink: sta ldtb1,x
        lda rowhi,x
        clc
        adc hibase
        ora ldtb1,x
        sta ldtb1,x
        rts

; Clears the screen: every row blank and a logical line of its own; the
; cursor goes home.
clrscr: ldx #24
@r:     jsr clrrow
        lda #$80
        jsr setlink
        dex
        bpl @r
; The cursor to the top left corner.
home:   lda #$00
        sta tblx
        sta pntr
; Works out the cursor's logical line from its row: pnt and user point at
; the line's first row, lnmx is its last column, and pntr is made to count
; from the line's start. Returns the line's first row in X.
stupt:  ldx tblx
        lda ldtb1,x
        bmi @first
        dex                 ; a continuation row: its line began a row up
        bmi @fix
        lda ldtb1,x
        bmi @first
@fix:   ldx tblx            ; a line is two rows at most: make one begin here
        lda #$80
        jsr setlink
@first: lda #39
        cpx #24
        bcs @one
        ldy ldtb1+1,x
        bmi @one
        lda #79
@one:   sta lnmx
        lda pntr            ; column within the row, 0-39
@mod:   cmp #40
        bcc @col
        sbc #40
        bcs @mod
@col:   cpx tblx
        beq @same
        adc #40             ; the cursor sits on the line's second row
@same:  sta pntr
        jsr scrptr
        lda edscr
        sta pnt
        lda edscr+1
        sta pnt+1
        lda edcol
        sta user
        lda edcol+1
        sta user+1
        rts

; Scrolls the whole screen up by a row; the new bottom row is blank.
scrup:  ldx #$00
        ldy #$01
@r:     jsr movrow
        lda ldtb1,y
        and #$80
        jsr setlink
        inx
        iny
        cpy #25
        bne @r
        jsr clrrow          ; x = 24
        lda #$80
        jsr setlink
        ldx #$00
        lda #$80
        jmp setlink

; Opens a blank row below row X (X < 24); the rows below move down, the
; bottom one is lost. The new row continues row X's logical line.
openrow: stx data
        ldx #24
        ldy #23
@r:     cpy data
        beq @done
        jsr movrow
        lda ldtb1,y
        and #$80
        jsr setlink
        dex
        dey
        bne @r              ; (y reaches data before 0 as data < 24)
@done:  jsr clrrow          ; x = data + 1
        lda #$00
        jmp setlink

; The cursor's logical line grows to two rows: a blank row is opened below
; it, scrolling first when it is the bottom row.
extend: jsr stupt
        cpx #24
        bcc @room
        jsr scrup
        dec tblx
        jsr stupt
@room:  jsr openrow
        jmp stupt

; Cursor to the start of the row after the cursor's logical line, scrolling
; at the bottom. Quote, insert and reverse mode end.
newline: jsr stupt
        lda lnmx
        cmp #40
        bcc @one
        inx
@one:   inx
        stx tblx
        lda #$00
        sta pntr
        sta qtsw
        sta insrt
        sta rvs
        cpx #25
        bcc @ok
        jsr scrup
        dec tblx
@ok:    jmp stupt

; Cursor one row down (scrolling at the bottom), column kept.
crdown: inc tblx
        lda tblx
        cmp #25
        bcc @ok
        jsr scrup
        dec tblx
@ok:    jmp stupt

; Cursor one row up; nothing at the top.
crup:   lda tblx
        beq edrts
        dec tblx
        jmp stupt

; Cursor right; past the last column to the start of the next row.
crright: jsr physcol
        cmp #39
        bcc @in
        lda #$00
        sta pntr
        beq crdown
@in:    inc pntr
edrts:  rts

; Cursor left; from the first column to the end of the row above.
crleft: jsr physcol
        bne @in
        lda tblx
        beq edrts
        dec tblx
        lda #39
        sta pntr
        jmp stupt
@in:    dec pntr
        rts

; A = the cursor's column within its row (Z set at column 0).
physcol: lda pntr
        cmp #40
        bcc @r
        sbc #40
@r:     cmp #$00
        rts

; DEL: the character left of the cursor goes, the rest of the logical line
; moves left and a space comes in at its end.
crdel:  ldy pntr
        beq edrts
        dey
        sty pntr
        cpy #39
        bne @shift
        dec tblx            ; from the second row back to the first
@shift: cpy lnmx
        bcs @last
        iny
        lda (pnt),y
        dey
        sta (pnt),y
        iny
        lda (user),y
        dey
        sta (user),y
        iny
        bne @shift
@last:  lda #$20
        sta (pnt),y
        lda color
        sta (user),y
        rts

; INST: a space is opened at the cursor, the rest of the line moving right.
; A full one-row line grows to two rows first; a full two-row line takes
; no more.
crins:  ldy lnmx
        lda (pnt),y
        cmp #$20
        beq @room
        cpy #79
        beq edrts
        lda pntr            ; the cursor stays where it is: on the line's
        pha                 ; first row, which a scroll may have moved up
        jsr extend
        stx tblx
        pla
        sta pntr
        jsr stupt
        ldy lnmx
@room:  cpy pntr
        beq @gap
        dey
        lda (pnt),y
        iny
        sta (pnt),y
        dey
        lda (user),y
        iny
        sta (user),y
        dey
        bne @room
@gap:   lda #$20
        sta (pnt),y
        lda color
        sta (user),y
        inc insrt
        bne @r
        dec insrt
@r:     rts

; Text set switches by control code: upper case and graphics, lower case.
lower:  lda VIC+$18
        ora #$02
        sta VIC+$18
        rts
upper:  lda VIC+$18
        and #$FD
        sta VIC+$18
        rts
lock:   lda #$80
        .byte $2C           ; skips the next instruction
unlock: lda #$00
        sta mode
        rts
rvson:  lda #$01
        .byte $2C
rvsoff: lda #$00
        sta rvs
        rts

; Control codes the editor acts on, and their actions less one (RTS adds
; the one back).
ctlcode: .byte $0D, $8D, $93,    $13,  $11,    $91,  $1D,     $9D
        .byte  $14,   $94,   $12,   $92,    $0E,   $8E,   $08,  $09
NCTL = * - ctlcode
ctllo:  .lobytes newline-1, newline-1, clrscr-1, home-1, crdown-1, crup-1, crright-1, crleft-1
        .lobytes crdel-1, crins-1, rvson-1, rvsoff-1, lower-1, upper-1, lock-1, unlock-1
ctlhi:  .hibytes newline-1, newline-1, clrscr-1, home-1, crdown-1, crup-1, crright-1, crleft-1
        .hibytes crdel-1, crins-1, rvson-1, rvsoff-1, lower-1, upper-1, lock-1, unlock-1

; The screen's CHROUT: puts out the PETSCII character in A. Keeps A, X, Y.
scrout: sta data
        pha
        txa
        pha
        tya
        pha
        lda data
        jsr putchr
        pla
        tay
        pla
        tax
        pla
        clc
        rts

; Puts out A on the screen (changes X and Y).
putchr: cmp #$0D
        beq @nl
        cmp #$8D
        bne @notnl
@nl:    jmp newline
@notnl: tax
        and #$7F
        cmp #$20
        txa
        bcs @print
        ; a control code: shown reversed in quote and insert mode, except
        ; that DEL and INST act outside insert mode
        ldy insrt
        bne @show
        cmp #$14
        beq @act
        cmp #$94
        beq @act
        ldy qtsw
        bne @show
@act:   ldx #NCTL - 1
@find:  cmp ctlcode,x
        beq @go
        dex
        bpl @find
        ldx #15
@col:   cmp colcodes,x
        beq @setcol
        dex
        bpl @col
        rts
@setcol: stx color
        rts
@go:    lda ctlhi,x
        pha
        lda ctllo,x
        pha
        rts
@show:  cmp #$80
        bcc @rv             ; $00-$1F: reversed screen codes $80-$9F
        adc #$3F            ; $80-$9F: reversed screen codes $C0-$DF (C set)
        bne @store
@rv:    ora #$80
        bne @store
@print: cmp #$22
        bne @conv
        pha
        lda qtsw
        eor #$01
        sta qtsw
        pla
@conv:  jsr pet2sc
        ldx rvs
        beq @store
        ora #$80
@store: ldy insrt
        beq @put
        dec insrt
@put:   ldy pntr
        sta (pnt),y
        lda color
        sta (user),y
; Cursor one place on after a character was put there: a full one-row line
; grows to two rows, a full two-row line ends and the next row starts.
advance: lda pntr
        cmp lnmx
        bcc @on
        cmp #79
        bcs @next
        jsr extend
        lda #40
        sta pntr
        inc tblx
        jmp stupt
@next:  inc tblx
        lda #$00
        sta pntr
        lda tblx
        cmp #25
        bcc @st
        jsr scrup
        dec tblx
@st:    jmp stupt
@on:    inc pntr
        lda pntr
        cmp #40
        bne @r
        inc tblx
@r:     rts

; Printable PETSCII in A to its screen code.
pet2sc: cmp #$FF
        beq @pi
        cmp #$40
        bcc @r              ; $20-$3F stay
        cmp #$60
        bcc @m40            ; $40-$5F -> $00-$1F
        cmp #$80
        bcc @m20            ; $60-$7F -> $40-$5F
        cmp #$C0
        bcc @m40            ; $A0-$BF -> $60-$7F
        and #$7F            ; $C0-$FE -> $40-$7E
@r:     rts
@m20:   sbc #$1F            ; (C clear) -$20
        rts
@m40:   sec
        sbc #$40
        rts
@pi:    lda #$5E
        rts

; Screen code in A to PETSCII; reversed codes inside quotes come back as the
; control codes that printed them. Keeps track of the quotes.
sc2pet: cmp #$80
        bcc @plain
        ldx qtsw
        beq @unrev
        and #$7F
        cmp #$20
        bcc @r              ; reversed $00-$1F: control codes $00-$1F
        cmp #$40
        bcc @plain2
        cmp #$60
        bcs @plain2
        adc #$40            ; reversed $40-$5F: control codes $80-$9F
@r:     rts
@unrev: and #$7F
@plain: 
@plain2: cmp #$20
        bcc @p40
        cmp #$40
        bcc @quote
        cmp #$60
        bcc @p80
        adc #$3F            ; $60-$7F -> $A0-$BF (C set)
        rts
@p80:   ora #$80            ; $40-$5F -> $C0-$DF
        rts
@p40:   ora #$40            ; $00-$1F -> $40-$5F
        rts
@quote: cmp #$22
        bne @r
        pha
        lda qtsw
        eor #$01
        sta qtsw
        pla
        rts
