; Shows control port 2: the border colour is the four direction bits
; (up 1, down 2, left 4, right 8), the background white while fire is held.
; Interrupts stay off so the keyboard scan leaves port A alone.
.include "sys2061.inc"
start:  sei
        lda #$FF
        sta $DC02               ; port A all output, all high: only the
        sta $DC00               ; joystick pulls its lines low
        ldx #0
        lda #$20
clear:  sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        inx
        bne clear
show:   lda $DC00
        eor #$FF
        tax
        and #$0F
        sta $D020
        txa
        lsr
        lsr
        lsr
        lsr
        and #$01
        sta $D021
        jmp show
