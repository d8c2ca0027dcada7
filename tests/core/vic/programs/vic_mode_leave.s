; Leaving the invalid ECM+BMM mode in mid-line. Every byte the chip can
; fetch is $FF, so every pixel is foreground: black in the invalid modes,
; the colour RAM's white in text modes. The raster interrupt writes $D011
; in cycle 30 of line 100 with the value at $C7F0 (from $7B); line 101 goes
; back to $7B for the next frame. $C7F1: 1 on NTSC. $C480 is set after
; three frames.
;
; Timing as in vic_collisions.s: the interrupt of line 98, then an INC
; whose writes fall in cycles 11-12 of bad line 99, whose next read waits
; for BA until cycle 55.

        .include "programs/delay.inc"

done    = $C480
param   = $C7F0
value   = $FC
frames  = $FE

.segment "CODE"
start:  picture_start
        lda param
        sta value
        lda #0
        tax
screen: sta $0400,x      ; character 0 everywhere, white
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        lda #1
        sta $D800,x
        sta $D900,x
        sta $DA00,x
        sta $DAE8,x
        lda #0
        inx
        bne screen
        lda #$FF         ; $2000-$3FFF: characters, bitmap and idle bytes
        ldy #$20
        sty ptr+2
ptr:    sta $2000,x
        inx
        bne ptr
        inc ptr+2
        ldy ptr+2
        cpy #$40
        bne ptr
        show_and_wait $18, $7B

irq:    delay 53
        line_pad 1
        inc $FB          ; last write in cycle 11 or 12 of line 99
        line_pad 1       ; from cycle 55 of line 99
        lda value
        delay 26
        sta $D011        ; in cycle 30 of line 100
        delay 40
        lda #$7B
        sta $D011        ; line 101
        frame_end
