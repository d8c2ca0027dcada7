; Shows the last key read through the KERNAL: border colour = its low
; nibble, background colour = its high nibble, on an empty screen.
.include "sys2061.inc"
start:  ldx #0
        lda #$20
clear:  sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        inx
        bne clear
        lda #0
        sta $D020
        sta $D021
wait:   jsr $FFE4               ; GETIN
        beq wait
        pha
        and #$0F
        sta $D020
        pla
        lsr
        lsr
        lsr
        lsr
        sta $D021
        jmp wait
