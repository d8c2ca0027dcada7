; The C64 side of the serial bus, driven by a script the test puts in RAM
; at $C000. Each step is an opcode and its operands:
;   1 sa         LISTEN device 8, secondary sa
;   2 n lo hi    send n bytes (0 = 256) from hi/lo
;   3            UNLISTEN
;   4 sa         TALK device 8, secondary sa, and turn the bus round
;   5 n lo hi    receive n bytes (0 = 256) to hi/lo
;   6            UNTALK
;   0            end: $C0FF = 1
; Bytes go LSB first, each bit valid while CLK is released; the listener
; holds DATA while busy and pulls it to take each byte.
;
; CIA 2 port A: bit 3 ATN out, 4 CLK out, 5 DATA out (1 pulls the line),
; 6 CLK in, 7 DATA in (1 = released); bits 0-1 keep VIC bank 0.

PA      = $DD00
DDRA    = $DD02
ATN     = $08
CLK     = $10
DATA    = $20

script  = $C000
done    = $C0FF

sp      = $F0           ; script position (low byte; page $C0)
lines   = $F1           ; our lines: ATN | CLK | DATA
byte    = $F2
count   = $F3
ptr     = $F4           ; and $F5
bitn    = $F6

.segment "CODE"
start:  sei
        lda #$0B                ; screen off: no bad lines to hold the CPU
        sta $D011
        lda #$00
        sta done
        sta sp
        sta lines
        jsr out
        lda #$3F
        sta DDRA
next:   jsr fetch
        cmp #1
        beq listen
        cmp #2
        beq send
        cmp #3
        beq unlisten
        cmp #4
        beq talk
        cmp #5
        beq recv
        cmp #6
        beq untalk
        lda #1
        sta done
@halt:  jmp @halt

listen: lda #$28
        jsr atn_start
        jsr fetch
        ora #$60
        jsr send_byte
        lda #CLK                ; ATN off, still talking
        sta lines
        jsr out
        jsr delay
        jmp next

unlisten:
        lda #$3F
        jsr atn_start
        jsr release
        jmp next

talk:   lda #$48
        jsr atn_start
        jsr fetch
        ora #$60
        jsr send_byte
        lda #CLK | DATA | ATN   ; turn round: hold DATA, let ATN, CLK go
        sta lines
        jsr out
        lda #DATA
        sta lines
        jsr out
@wait:  bit PA                  ; the drive takes CLK
        bvs @wait
        jmp next

untalk: lda #$5F
        jsr atn_start
        jsr release
        jmp next

send:   jsr operands
@b:     ldy #0
        lda (ptr),y
        jsr send_byte
        jsr advance
        bne @b
        jmp next

recv:   jsr operands
@b:     jsr recv_byte
        ldy #0
        sta (ptr),y
        jsr advance
        bne @b
        jmp next

; ---- helpers ---------------------------------------------------------------

fetch:  ldx sp
        lda script,x
        inc sp
        rts

operands:
        jsr fetch
        sta count
        jsr fetch
        sta ptr
        jsr fetch
        sta ptr+1
        rts

; Z set when the count is used up.
advance:
        inc ptr
        bne @n
        inc ptr+1
@n:     dec count
        rts

out:    lda lines
        ora #$03
        sta PA
        rts

delay:  ldx #8
@d:     dex
        bne @d
        rts

; ATN and CLK on, DATA let go; a device answers by pulling DATA. Then the
; command byte in A.
atn_start:
        pha
        lda #ATN | CLK
        sta lines
        jsr out
@wait:  bit PA
        bmi @wait
        jsr delay
        pla
        jmp send_byte

release:
        jsr delay
        lda #0
        sta lines
        jmp out

; One byte out; we hold CLK on entry and on return.
send_byte:
        sta byte
        lda lines               ; ready to send
        and #ATN
        sta lines
        jsr out
@ready: bit PA                  ; the listener lets DATA go
        bpl @ready
        lda #8
        sta bitn
@bit:   lda lines
        and #ATN
        ora #CLK
        lsr byte
        bcs @one
        ora #DATA
@one:   sta lines
        jsr out
        jsr delay
        lda lines               ; CLK released: valid
        and #ATN | DATA
        sta lines
        jsr out
        jsr delay
        dec bitn
        bne @bit
        lda lines
        and #ATN
        ora #CLK
        sta lines
        jsr out
@ack:   bit PA                  ; the listener pulls DATA: taken
        bmi @ack
        rts

; One byte in; we hold DATA on entry and on return.
recv_byte:
@ready: bit PA                  ; the talker lets CLK go
        bvc @ready
        lda #0
        sta lines
        jsr out
        lda #8
        sta bitn
@bit:   bit PA                  ; CLK pulled: bit being set up
        bvs @bit
@valid: lda PA                  ; CLK released: DATA holds the bit
        asl
        bpl @valid
        ror byte
        dec bitn
        bne @bit
@end:   bit PA                  ; the talker takes CLK again
        bvs @end
        lda #DATA
        sta lines
        jsr out
        lda byte
        rts
