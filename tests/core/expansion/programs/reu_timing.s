; Times one REU transfer with CIA 1 timer A.
; The test pokes the case into $C7F0-$C7FA and reads the result at $C7FC:
;   $C7F0 $D011 value   $C7F1 sprite enable   $C7F2 REU command ($Dx: run at once)
;   $C7F3 raster line to start on   $C7F4/5 length   $C7F6 address control
;   $C7F7/8 C64 address   $C7F9/A REU address
;   $C7FC/D timer A after the transfer (started at $FFFF)
; The timer is started and stopped by two writes around the command write;
; the test compares runs with and without the execute bit.
params = $C7F0
result = $C7FC

        .segment "CODE"
        sei
        lda #$7F
        sta $DC0D
        lda $DC0D
        lda params+0
        sta $D011
        lda params+1
        sta $D015
        lda params+7
        sta $DF02
        lda params+8
        sta $DF03
        lda params+9
        sta $DF04
        lda params+10
        sta $DF05
        lda #0
        sta $DF06
        lda params+4
        sta $DF07
        lda params+5
        sta $DF08
        lda params+6
        sta $DF0A
        lda #$FF
        sta $DC04
        sta $DC05
        lda #$00
        sta $DC0E
        ldx params+2
        ldy #$00
        lda params+3
wait:   cmp $D012
        bne wait
        lda #$11                ; force load, start
        sta $DC0E
        stx $DF01               ; the transfer runs from the next read cycle
        sty $DC0E               ; stop
        lda $DC04
        sta result
        lda $DC05
        sta result+1
done:   jmp done
