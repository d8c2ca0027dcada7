; The datasette's shared routines: the deck's buttons, motor and timers.

; "FOUND" and the header's name.
found:  bit msgflg
        bpl @r
        ldy #msg_found - msgs
        jsr msgout
        ldy #HDR_NAME
@c:     lda (tape1),y
        jsr chrout
        iny
        cpy #HDR_NAME + 16
        bne @c
@r:     rts

; The tape buffer as the range stal..eal.
bufrange: lda tape1
        sta stal
        clc
        adc #HDR_LEN
        sta eal
        lda tape1+1
        sta stal+1
        adc #$00
        sta eal+1
        rts

; Waits for a button of the deck with prompt Y; "OK" once it is down.
; C set when RUN/STOP was pressed first.
tpbutton: lda #$10
        bit $01
        beq @down
        jsr ctlmsg
@w:     jsr stop
        beq @stop
        lda #$10
        bit $01
        bne @w
        ldy #msg_ok - msgs
        jsr ctlmsg
@down:  clc
        rts
@stop:  sec
        rts

; The tape's time: interrupts off, the screen blanked, the RUN/STOP key's
; column selected, the motor on and the write line low.
tpon:   sei
        lda #$7F
        sta CIA1+$0D
        sta CIA1+$00
        lda VIC+$11
        and #$EF
        sta VIC+$11
        lda #$01
        sta cas1
        lda $01
        and #$D7
        sta $01
        rts

; And back: motor off, the screen on, CIA 1 timing the 60 Hz interrupt.
tpoff:  lda $01
        ora #$20
        sta $01
        lda #$00
        sta cas1
        lda VIC+$11
        ora #$10
        sta VIC+$11
        lda #$08
        sta CIA1+$0F
        jsr settmr
        lda CIA1+$0D
        cli
        rts

; Timer A of CIA 1 runs continuously with latch A/X.
tastart: sta CIA1+$04
        stx CIA1+$05
        lda CIA1+$0E
        and #$80            ; keeps the TOD's 50/60 Hz choice
        ora #$11
        sta CIA1+$0E
        lda CIA1+$0D
        rts

; Reading: timer A underflows every 8 cycles, timer B counts them.
rdtimers: lda #$FF
        sta CIA1+$06
        sta CIA1+$07
        lda #$07
        ldx #$00
        jsr tastart
        lda #$51
        sta CIA1+$0F
        rts

; The header of type A in the tape buffer.
mkhead: ldy #$00
        sta (tape1),y
        ldx #$00
@adr:   lda stal,x
        iny
        sta (tape1),y
        inx
        cpx #$02
        bne @adr
        lda eal
        iny
        sta (tape1),y
        lda eal+1
        iny
        sta (tape1),y
        jsr namptr
        ldy #$00
@name:  lda #' '
        cpy fnlen
        bcs @pad
        cpy #16
        bcs @pad
        lda (fnadr),y
@pad:   sta (tcnt),y
        iny
        cpy #HDR_LEN - HDR_NAME
        bne @name
        rts

; tcnt points at the name in the tape buffer.
namptr: lda tape1
        clc
        adc #HDR_NAME
        sta tcnt
        lda tape1+1
        adc #$00
        sta tcnt+1
        rts

; The tape buffer as a block behind the long leader of a header.
whead:  lda stal
        pha
        lda stal+1
        pha
        lda eal
        pha
        lda eal+1
        pha
        jsr bufrange
        lda #<$6A00
        ldx #>$6A00
        jsr wblock
        pla
        sta eal+1
        pla
        sta eal
        pla
        sta stal+1
        pla
        sta stal
        rts
