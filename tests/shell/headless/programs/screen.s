; A BASIC program (10 SYS2061) that paints a known screen and idles:
; red border, green background, a white line of text on row 10.
        .segment "CODE"
        .word $0801
        .org $0801
        .word basic_end, 10
        .byte $9E, "2061", 0
basic_end:
        .word 0
        ; $080D = 2061
        sei
        lda #2
        sta $D020
        lda #5
        sta $D021
        ldx #0
clear:  lda #$20
        sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        lda #1
        sta $D800,x
        sta $D900,x
        sta $DA00,x
        sta $DAE8,x
        inx
        bne clear
        ldx #text_end - text - 1
copy:   lda text,x
        sta $0400 + 10 * 40,x
        dex
        bpl copy
idle:   jmp idle
; Screen codes: letters are 1-26.
text:   .byte 22, 25, 14, 32, 8, 5, 1, 4, 12, 5, 19, 19, 32, 15, 11
text_end:
