; The serial bus. CIA 2 port A drives ATN (bit 3), CLK (bit 4) and DATA
; (bit 5) through inverting open-collector drivers: a 1 pulls the line low
; ("true"). Bits 6 and 7 read CLK and DATA themselves: 1 = line high
; (released by everyone).
;
; A byte goes out LSB first. The talker releases CLK when it is ready to
; send; each listener releases DATA when it is ready for data. Within 200 us
; the talker pulls CLK again, else that means End Or Identify: the listener
; answers by pulling DATA for at least 60 us. For each bit the talker puts
; it on DATA while CLK is low (released = 1), releases CLK for the data to
; be read and pulls CLK again. After the eighth bit the listener pulls DATA
; within 1 ms to take the byte. Under ATN every device listens for the
; command bytes (LISTEN $20+n, TALK $40+n, UNLISTEN $3F, UNTALK $5F,
; secondary address $60+n, CLOSE $E0+n, OPEN $F0+n) and must answer ATN by
; pulling DATA within 1 ms.

clkhi:  lda CIA2
        and #$EF
        sta CIA2
        rts
clklo:  lda CIA2
        ora #$10
        sta CIA2
        rts
datahi: lda CIA2
        and #$DF
        sta CIA2
        rts
datalo: lda CIA2
        ora #$20
        sta CIA2
        rts
scatn:  lda CIA2            ; ATN released
        and #$F7
        sta CIA2
        rts

; Reads the lines once they are steady: C = DATA, N = CLK (set = high).
debpia: lda CIA2
        cmp CIA2
        bne debpia
        asl
        rts

; Waits about 5 * X cycles.
wait:   dex
        bne wait
        rts

; TALK / LISTEN: A = device. The byte still buffered by CIOUT goes out
; first, with EOI; then ATN is pulled and the command sent.
talk:   ora #$40
        .byte $2C
listen: ora #$20
list1:  pha
        bit c3po
        bpl @nobuf
        lda #$80
        sta tsfcnt
        jsr isour
        lsr c3po
        lda #$00
        sta tsfcnt
@nobuf: pla
        sta bsour
        sei
        jsr datahi
        lda CIA2
        ora #$18            ; ATN and CLK pulled
        sta CIA2
        ldx #200            ; the devices have 1 ms to answer
        jsr wait
; Sends bsour to the listeners; ST bit 7 when nobody listens, bit 0 when
; the byte is not taken. Keeps X and Y.
isour:  sei
        txa
        pha
        jsr datahi
        jsr debpia
        bcs nodev           ; nobody holds DATA: no device there
        jsr clkhi           ; ready to send
        bit tsfcnt
        bpl @rdy
@eoi1:  jsr debpia          ; EOI: the listeners get ready, then signal
        bcc @eoi1           ; that they saw it by holding DATA a while
@eoi2:  jsr debpia
        bcs @eoi2
@rdy:   jsr debpia
        bcc @rdy
        jsr clklo
        lda #8
        sta tbtcnt
@bit:   ror bsour
        bcs @one
        jsr datalo
        jmp @set
@one:   jsr datahi
@set:   ldx #8              ; set-up time with CLK low
        jsr wait
        jsr clkhi           ; data valid
        ldx #12
        jsr wait
        lda CIA2
        and #$DF            ; CLK pulled, DATA released
        ora #$10
        sta CIA2
        dec tbtcnt
        bne @bit
        ldx #80             ; about 2 ms for the listener to take the byte
@ack:   jsr debpia
        bcc @taken
        dex
        bne @ack
        lda #$01            ; write timeout
        jsr udst
        jmp frmerr
@taken: pla
        tax
        cli
        rts
nodev:  lda #$80
        jsr udst
frmerr: pla
        tax
        jsr scatn
        jsr clkhi
        jsr datahi
        cli
        rts

; SECOND: A = secondary address sent after LISTEN; ATN ends.
secnd:  sta bsour
        jsr isour
        jmp scatn

; TKSA: A = secondary address sent after TALK; then the bus is turned
; round: the computer listens, the device talks.
tksa:   sta bsour
        jsr isour
tkatn:  sei
        bit status
        bmi @r
        jsr datalo
        jsr scatn
        jsr clkhi
        ldx #$00            ; the new talker pulls CLK
        ldy #$40
@w:     jsr debpia
        bpl @r
        dex
        bne @w
        dey
        bne @w
        lda #$02            ; read timeout
        jsr udst
@r:     cli
        rts

; CIOUT: A = byte for the listening device. Each byte is held back until
; the next one comes, so that the last goes out with EOI at UNLISTEN.
ciout:  pha
        bit c3po
        bpl @first
        jsr isour
        jmp @keep
@first: lda #$80
        sta c3po
@keep:  pla
        sta bsour
        clc
        rts

; ACPTR: A = next byte from the talking device; ST bit 6 with the last one
; (EOI), bit 1 when the talker stays silent. Keeps X and Y.
acptr:  sei
        txa
        pha
        lda #$00
        sta tsfcnt
@w1:    jsr debpia          ; the talker gets ready to send
        bpl @w1
@ready: jsr datahi          ; ready for data
        ldx #10             ; about 300 us for CLK to be pulled
@w2:    jsr debpia
        bpl @go
        dex
        bne @w2
        lda tsfcnt
        beq @eoi
        lda #$02            ; a second silence: read timeout
        jsr udst
        jmp @end
@eoi:   jsr datalo          ; seen: DATA held for 75 us
        ldx #15
        jsr wait
        lda #$40
        jsr udst
        inc tsfcnt
        bne @ready
@go:    lda #8
        sta tbtcnt
@bit:   lda CIA2            ; wait for CLK high: the bit is valid
        cmp CIA2
        bne @bit
        asl
        bpl @bit
        ror data
@low:   lda CIA2
        cmp CIA2
        bne @low
        asl
        bmi @low
        dec tbtcnt
        bne @bit
        jsr datalo          ; the byte is taken
@end:   pla
        tax
        lda data
        cli
        clc
        rts

; UNTALK / UNLISTEN: the command under ATN, then all lines released.
untlk:  sei
        jsr clklo
        lda #$5F
        .byte $2C
unlsn:  lda #$3F
        jsr list1
        jsr scatn
        ldx #10
        jsr wait
        jsr clkhi
        jsr datahi
        cli
        rts
