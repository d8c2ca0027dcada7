; Reads a tape the way tape loaders do: the motor on, CIA 1's FLAG polled in
; its interrupt register, each pulse time-stamped.
;
; Timer A runs continuously with latch 7 (an underflow every 8 cycles) and
; timer B counts its underflows, so timer B's low byte falls by one every 8
; cycles. At each pulse it is stored at $C100 + n, until `count` ($F0)
; pulses have come. $C000: $01 as read after the last pulse. $C0FF: 1 when
; done.

count   = $F0
stamps  = $C100
result  = $C000
done    = $C0FF

.segment "CODE"
start:  sei
        lda #$00
        sta done
        lda #$2F
        sta $00
        lda #$27         ; motor off
        sta $01
        lda #$7F
        sta $DC0D        ; no interrupts from CIA 1
        lda #$07
        sta $DC04
        lda #$00
        sta $DC05
        lda #$FF
        sta $DC06
        sta $DC07
        lda #$11         ; timer A: continuous, loaded, running
        sta $DC0E
        lda #$51         ; timer B: counts timer A's underflows
        sta $DC0F
        .include "programs/blank_wait.inc"
        lda $DC0D        ; whatever was flagged before
        lda #$07         ; motor on
        sta $01
        ldy #$00
wait:   lda $DC0D
        and #$10
        beq wait
        lda $DC06
        sta stamps,y
        iny
        cpy count
        bne wait
        lda $01
        sta result
        lda #$27
        sta $01
        lda #$01
        sta done
idle:   jmp idle
