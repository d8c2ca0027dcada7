; Loads at $C000: reports 42 through the debug cartridge port, then idles.
        .segment "CODE"
        .word $C000
        .org $C000
start:  lda #$2A
        sta $D7FF
idle:   jmp idle
