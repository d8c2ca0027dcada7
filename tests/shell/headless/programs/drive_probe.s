; Loads at $C000: reports through the debug cartridge port whether a drive
; answers on the serial bus: with ATN asserted a 1541 pulls DATA at once (1),
; an empty bus leaves it released (2). CLK stays asserted, as a talker's
; would, so the drive goes on holding DATA until it may send.
        .segment "CODE"
        .word $C000
        .org $C000
start:  sei
        lda #$3F
        sta $DD02
        lda #$1B                ; ATN and CLK on, DATA released
        sta $DD00
        ldx #0
wait:   dex                     ; about 1300 cycles for the drive to answer
        bne wait
        lda $DD00
        bmi none
        lda #$03                ; ATN off again
        sta $DD00
        lda #$01
        sta $D7FF
idle:   jmp idle
none:   lda #$03
        sta $DD00
        lda #$02
        sta $D7FF
        jmp idle
