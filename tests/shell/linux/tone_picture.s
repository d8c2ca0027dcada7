; A still picture and a steady tone: border and background colours, every
; character code in its own colour on screen, and SID voice 1 holding a
; 1000 Hz triangle at full volume. Interrupts stay off, so nothing moves.
.include "sys2061.inc"
start:  sei
        lda #2
        sta $D020
        lda #6
        sta $D021
        ldx #0
fill:   txa
        sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        and #$0F
        sta $D800,x
        sta $D900,x
        sta $DA00,x
        sta $DAE8,x
        inx
        bne fill
        ; 1000 Hz on a PAL clock of 985248 Hz: 1000 * 2^24 / 985248 = 17028.
        lda #<17028
        sta $D400
        lda #>17028
        sta $D401
        lda #$00        ; attack 2 ms, decay 6 ms
        sta $D405
        lda #$F0        ; sustain at full level
        sta $D406
        lda #$0F        ; volume 15, no filter
        sta $D418
        lda #$11        ; triangle, gate on
        sta $D404
hold:   jmp hold
