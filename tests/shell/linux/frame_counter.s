; Counts frames and shows the count: 24 solid cells in the top text row, bit
; 0 on the left, white for a set bit and red for a clear one, on a blue
; background inside a dark grey border. Interrupts stay off.
.include "sys2061.inc"
count   = $FB                   ; 3 bytes, low first ($FB-$FD)
start:  sei
        lda #11
        sta $D020
        lda #6
        sta $D021
        ldx #0
clear:  lda #$20
        sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        inx
        bne clear
        ldx #23
cells:  lda #$A0                ; reversed space: a solid cell
        sta $0400,x
        dex
        bpl cells
        lda #0
        sta count
        sta count+1
        sta count+2
frame:  lda $D012               ; once per frame: wait for line $80 ...
        cmp #$80
        bne frame
        lda $D011
        bmi frame
past:   lda $D012               ; ... and for its end
        cmp #$80
        beq past
        inc count
        bne show
        inc count+1
        bne show
        inc count+2
show:   ldx #0
        ldy #0
nextbyte: lda count,y
        sta $02
nextbit: lsr $02
        lda #2                  ; red: clear
        bcc put
        lda #1                  ; white: set
put:    sta $D800,x
        inx
        txa
        and #7
        bne nextbit
        iny
        cpy #3
        bne nextbyte
        jmp frame
