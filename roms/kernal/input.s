; Line input from the keyboard and the screen (CHRIN from devices 0 and 3)
; and key input (GETIN from the keyboard).

; Takes the first key out of the buffer into A (interrupts off, buffer not
; empty). Changes X and Y.
getkey: ldy keyd
        ldx #$00
@s:     lda keyd+1,x
        sta keyd,x
        inx
        cpx ndx
        bcc @s
        dec ndx
        tya
        rts

; GETIN from the keyboard: the next key, or 0 when none is waiting.
kbget:  lda ndx
        beq @none
        sei
        txa
        pha
        tya
        pha
        jsr getkey
        sta data
        pla
        tay
        pla
        tax
        lda data
        cli
@none:  clc
        rts

; CHRIN from the keyboard: the user edits on the screen until RETURN; then
; the logical line where RETURN was pressed comes back one character per
; call (from where the input began, when that is on the same line), then
; RETURN itself.
kbdin:  lda crsw
        bne retchr
        lda tblx
        sta lxsp
        lda pntr
        sta lxsp+1
kbnext: jmp kbwait
kbkey:  cmp #$0D
        beq kbenter
        jsr putchr
        jmp kbwait

; CHRIN from the screen: the rest of the cursor's logical line.
scrin:  lda crsw
        bne retchr
        lda tblx
        sta lxsp
        lda pntr
        sta lxsp+1
kbenter: jsr stupt
        ldy #$00
        cpx lxsp
        beq @here
        lda lnmx
        cmp #40
        bcc @from
        inx
        cpx lxsp
        bne @from
@here:  ldy lxsp+1
@from:  sty pntr
        ldy lnmx            ; the line ends after its last non-space
@trim:  lda (pnt),y
        cmp #$20
        bne @end
        dey
        bpl @trim
@end:   iny
        sty indx
        lda #$00
        sta qtsw
        lda #$01
        sta crsw
retchr: ldy pntr
        cpy indx
        bcs @eol
        inc pntr
        lda (pnt),y
        jmp sc2pet
@eol:   lda #$00
        sta crsw
        jsr newline
        lda #$0D
        rts

; SHIFT+RUN/STOP types this.
runtxt: .byte "LOAD", $0D, "RUN", $0D
RUNTXT_LEN = * - runtxt
