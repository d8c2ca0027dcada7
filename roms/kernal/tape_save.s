; SAVE on the datasette: the header and the data, each written twice.
; SAVE after the vector's dispatch: stal..eal-1 under the name, with a
; type 3 header (not relocated) for an odd secondary address, else type 1;
; bit 1 of the secondary address adds an end-of-tape marker.
savetp: ldy #msg_rec - msgs
        jsr tpbutton
        bcc :+
        jmp tpbrk
:
        bit msgflg
        bpl @quiet
        ldy #msg_save - msgs
        jsr msgout
        jsr prname
@quiet: lda sa
        and #$01
        asl
        ora #$01
        jsr mkhead
        jsr tpon
        lda #<(4 * T_S + 1)
        ldx #>(4 * T_S + 1)
        jsr tastart
        jsr whead
        bcs @stop
        lda #<$1500
        ldx #>$1500
        jsr wblock
        bcs @stop
        lda sa
        and #$02
        beq @done
        ldy #$00            ; the same header as type 5
        lda #$05
        sta (tape1),y
        jsr whead
        bcs @stop
@done:  ldx #$00            ; the last pulse ends with one more edge
        jsr wpulse
        jsr tpoff
        clc
        rts
@stop:  jsr tpoff
        jmp tpbrk

; Writes stal..eal-1 as a block, both copies, behind a leader of A/X short
; pulses. C set when RUN/STOP stopped it.
wblock: sta tcnt
        stx tcnt+1
        lda #$89
        sta tcopy
@copy:  jsr wlead
        bcs @r
        lda tcopy
        sta tfirst
@sync:  lda tfirst
        jsr wbyte
        dec tfirst
        lda tfirst
        and #$7F
        bne @sync
        lda stal
        sta sal
        lda stal+1
        sta sal+1
        lda #$00
        sta tcks
@data:  lda sal
        cmp eal
        lda sal+1
        sbc eal+1
        bcs @sum
        lda CIA1+$01
        bpl @stop
        ldy #$00
        lda (sal),y
        tax
        eor tcks
        sta tcks
        txa
        jsr wbyte
        inc sal
        bne @data
        inc sal+1
        jmp @data
@sum:   lda tcks
        jsr wbyte
        ldx #$02            ; the end of the block: long, short
        jsr wpulse
        ldx #$00
        jsr wpulse
        ldx #78             ; the gap after the second copy,
        lda tcopy
        bpl @last
        inx                 ; one longer after the first
        stx tcnt
        lda #$00
        sta tcnt+1
        lda #$09
        sta tcopy
        bne @copy
@last:  stx tcnt
        lda #$00
        sta tcnt+1
        jmp wlead
@stop:  sec
@r:     rts

; tcnt short pulses. C set when RUN/STOP is down.
wlead:  ldx #$00
        jsr wpulse
        lda CIA1+$01
        bpl @stop
        lda tcnt
        bne @lo
        dec tcnt+1
@lo:    dec tcnt
        lda tcnt
        ora tcnt+1
        bne wlead
        clc
        rts
@stop:  sec
        rts

; Byte A: the marker, eight bits LSB first, odd parity.
wbyte:  sta tbyte
        ldx #$02
        jsr wpulse
        ldx #$01
        jsr wpulse
        lda #$01
        sta tpar
        ldy #8
@bit:   lda #$00
        lsr tbyte
        rol
        pha
        eor tpar
        sta tpar
        pla
        lsr
        jsr wbit
        dey
        bne @bit
        lda tpar
        lsr
; A bit in C: 0 short-medium, 1 medium-short.
wbit:   lda #$00
        rol
        sta tbit
        tax
        jsr wpulse
        lda tbit
        eor #$01
        tax
; A pulse of kind X (0 short, 1 medium, 2 long), called within the second
; half of the one before: timer A takes the new half period at its next
; underflow, where the write line rises, and again at the one after, where
; it falls.
wpulse: lda wlo,x
        sta CIA1+$04
        lda whi,x
        sta CIA1+$05
        lda #$01
@w1:    bit CIA1+$0D
        beq @w1
        lda $01
        ora #$08
        sta $01
        lda #$01
@w2:    bit CIA1+$0D
        beq @w2
        lda $01
        and #$F7
        sta $01
        rts

; Half periods less one, a little over the nominal so that the recorded
; lengths round to it.
wlo:    .byte <(4 * T_S + 1), <(4 * T_M + 1), <(4 * T_L + 1)
whi:    .byte >(4 * T_S + 1), >(4 * T_M + 1), >(4 * T_L + 1)
