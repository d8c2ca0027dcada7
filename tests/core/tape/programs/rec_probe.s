; Drives the cassette lines through the 6510 port as a tape SAVE does, and
; reads the switch sense line.
;
; $C000: $01 as read before the motor starts (bit 4: 0 while a button is down)
; $C001: $01 as read at the end
; $C0FF: 1 when done
;
; With the motor running, three rising edges of the write line exactly 800
; cycles apart; then one more rise with the motor stopped, which a tape must
; not record.

result  = $C000
done    = $C0FF

MOTOR_ON  = $07          ; LORAM, HIRAM, CHAREN high; bit 5 (motor) low
WRITE     = $08          ; bit 3: the write line
MOTOR_OFF = $27

.segment "CODE"
start:  sei
        lda #$00
        sta done
        lda #$2F         ; bits 0-3 and 5 outputs, as the KERNAL sets them
        sta $00
        lda #MOTOR_OFF
        sta $01
        lda $01
        sta result
        .include "programs/blank_wait.inc"
        lda #MOTOR_ON
        sta $01
        ldy #3
; One round: 25 cycles of instructions, 5 * (77 + 78) in the two waits.
pulse:  lda #MOTOR_ON | WRITE    ; 2
        sta $01                  ; 3  rising edge
        ldx #77                  ; 2
w1:     dex                      ; 5 * 77 - 1
        bne w1
        lda #MOTOR_ON            ; 2
        sta $01                  ; 3  falling edge
        ldx #78                  ; 2
w2:     dex                      ; 5 * 78 - 1
        bne w2
        nop                      ; 8
        nop
        nop
        nop
        dey                      ; 2
        bne pulse                ; 3
        lda #MOTOR_OFF
        sta $01
        lda #MOTOR_OFF | WRITE   ; a rise with the motor stopped
        sta $01
        lda #MOTOR_OFF
        sta $01
        lda $01
        sta result + 1
        lda #$01
        sta done
idle:   jmp idle
