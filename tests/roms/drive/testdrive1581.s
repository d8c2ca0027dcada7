; A small 1581 firmware for the tests, written from the drive's documented
; hardware: the CIA at $4000 (PA0 side, PA1 not ready, PA2 motor off, PA6
; LED, PA7 disk changed; PB0-4 and PB7 the serial bus, PB6 write protect,
; FLAG on ATN), the WD1772 at $6000 (status/command, track, sector, data),
; and the serial bus's byte handshake (CLK/DATA, LSB first, ATN for
; commands).
;
; Device 8. Under ATN it takes LISTEN $28 / TALK $48 / UNLISTEN $3F /
; UNTALK $5F with a secondary address $6x. Channels:
;   2  data: LISTEN fills the 512-byte buffer, TALK sends it
;   15 commands at UNLISTEN: "R" c h s reads the physical sector s (1-10)
;      of cylinder c, side h into the buffer, "W" c h s writes the buffer
;      there, "C" c h reads the whole track of cylinder c, side h over and
;      over until ATN; TALK sends the status byte: the controller's error bits
;      (write protect $40, not found / seek error $10, CRC $08, lost data
;      $04), 0 when all went well

CIA_PRA   = $4000
CIA_PRB   = $4001
CIA_DDRA  = $4002
CIA_DDRB  = $4003
CIA_ICR   = $400D
FDC_CMD   = $6000
FDC_STAT  = $6000
FDC_TRACK = $6001
FDC_SECT  = $6002
FDC_DATA  = $6003

; CIA port A bits
A_SIDE  = $01
A_MOTOR = $04           ; 1 = motor off
A_LED   = $40

; CIA port B bits
B_DATA_IN  = $01
B_DATA_OUT = $02
B_CLK_IN   = $04
B_CLK_OUT  = $08
B_ATN_ACK  = $10        ; the drive pulls DATA by itself while ATN is on
B_ATN_IN   = $80

; controller commands: no spin-up wait (the CIA runs the motor), 2 ms steps
CMD_RESTORE = $0A
CMD_SEEK    = $1E       ; with verify
CMD_READ    = $88
CMD_WRITE   = $A8
CMD_READ_TRACK = $E8

BUFFER  = $0400         ; one physical sector, 512 bytes
CMDBUF  = $0200

; zero page
atn_seen = $00
byte     = $01
sa       = $03
mode     = $04          ; 1 listening, 2 talking, 0 neither
cmdlen   = $05
bufpos   = $06          ; and $07
status   = $08
cyl      = $09
side     = $0A
sector   = $0B
ptr      = $0D          ; and $0E
tmp      = $0F

.segment "CODE"

reset:  sei
        cld
        ldx #$FF
        txs
        lda #A_MOTOR
        sta CIA_PRA
        lda #A_SIDE | A_MOTOR | A_LED
        sta CIA_DDRA
        lda #$00
        sta CIA_PRB
        lda #B_DATA_OUT | B_CLK_OUT | B_ATN_ACK
        sta CIA_DDRB
        lda #$7F
        sta CIA_ICR
        lda CIA_ICR
        lda #$90                ; FLAG: ATN asserted
        sta CIA_ICR
        lda #$00
        sta atn_seen
        sta mode
        sta status
        lda #CMD_RESTORE
        sta FDC_CMD
        jsr fdc_wait

; Idle: the CPU waits in RAM until the CIA reports ATN through its IRQ;
; meanwhile the acknowledge bit answers ATN on the bus at once.
idle:   lda CIA_ICR             ; edges of the sequence just served
        lda #$00
        sta atn_seen
        lda #B_ATN_ACK
        sta CIA_PRB
        lda CIA_PRB
        bmi @now                ; ATN already on
        cli
@wait:  lda atn_seen
        beq @wait
@now:   sei
        jsr attention
        jmp idle

irq:    pha
        lda CIA_ICR             ; acknowledges FLAG
        lda #$01
        sta atn_seen
        pla
        rti

nmi:    rti

; ---- the serial bus ------------------------------------------------------

; ATN is on: hold DATA, then take the command bytes while it lasts.
attention:
        lda CIA_PRB
        bmi @asserted
        rts
@asserted:
        lda #B_DATA_OUT
        sta CIA_PRB
@next:  lda #B_ATN_IN
        jsr recv_byte
        bcs @done               ; ATN went away
        jsr command
        jmp @next
@done:  lda mode
        cmp #2
        bne @no_talk
        jmp talk
@no_talk:
        cmp #1
        bne @no_listen
        jmp listen
@no_listen:
        lda #$00                ; not addressed: let go of the bus
        sta CIA_PRB
        rts

command:
        lda byte
        cmp #$28
        beq @listen
        cmp #$48
        beq @talk
        cmp #$3F
        beq @unlisten
        cmp #$5F
        beq @untalk
        and #$F0
        cmp #$60
        bne @other
        lda byte
        and #$0F
        sta sa
        lda #$00
        sta cmdlen
        sta bufpos
        sta bufpos+1
        rts
@listen:
        lda #1
        sta mode
        rts
@talk:  lda #2
        sta mode
        rts
@unlisten:
        lda mode
        cmp #1
        bne @none
        lda sa
        cmp #15
        bne @none
        jsr run_command
@none:  lda #0
        sta mode
        rts
@untalk:
        lda #0
        sta mode
        rts
@other: lda #0                  ; another device addressed
        sta mode
        rts

; Listening after ATN: hold DATA, take bytes until ATN comes back.
listen: lda #B_DATA_OUT
        sta CIA_PRB
@next:  lda #0
        jsr recv_byte
        bcs @atn
        lda sa
        cmp #2
        beq @buf
        cmp #15
        bne @next
        ldx cmdlen
        cpx #8
        bcs @next
        lda byte
        sta CMDBUF,x
        inc cmdlen
        jmp @next
@buf:   jsr buf_ptr
        bcs @next               ; full
        lda byte
        ldy #0
        sta (ptr),y
        jsr buf_next
        jmp @next
@atn:   jmp attention

; Talking after ATN: the C64 turns the bus round by holding DATA and
; letting CLK go; we take CLK and let DATA go.
talk:   lda #B_DATA_OUT
        sta CIA_PRB
@clk:   lda CIA_PRB
        bmi @atn
        and #B_CLK_IN
        bne @clk
        lda #B_CLK_OUT
        sta CIA_PRB
        lda sa
        cmp #2
        beq @buf
        cmp #15
        beq @status
        jmp wait_atn
@status:
        lda status
        sta byte
        jsr send_byte
        jmp wait_atn
@buf:   lda #0
        sta bufpos
        sta bufpos+1
@loop:  jsr buf_ptr
        bcs @end
        ldy #0
        lda (ptr),y
        sta byte
        jsr send_byte
        bcs @atn
        jsr buf_next
        jmp @loop
@end:   jmp wait_atn
@atn:   jmp attention

; ptr = BUFFER + bufpos; C set when bufpos has reached 512.
buf_ptr:
        lda bufpos+1
        cmp #2
        bcs @full
        clc
        adc #>BUFFER
        sta ptr+1
        lda bufpos
        sta ptr
        clc
@full:  rts

buf_next:
        inc bufpos
        bne @n
        inc bufpos+1
@n:     rts

; Done talking: keep CLK until the C64 turns ATN on, then answer it.
wait_atn:
@w:     lda CIA_PRB
        bpl @w
        jmp attention

; One byte in, LSB first, sampled when CLK is released. We hold DATA when
; called; A is the ATN state the byte belongs to ($80 under ATN, 0 after
; it). C set on return: ATN left that state before a byte began.
recv_byte:
        sta tmp
@ready: lda CIA_PRB             ; talker lets CLK go: ready to send
        tax
        and #B_ATN_IN
        cmp tmp
        bne @changed
        txa
        and #B_CLK_IN
        bne @ready
        lda #$00                ; we are ready for data: let DATA go (the
        sta CIA_PRB             ; acknowledge bit too, or ATN holds it)
        ldy #8
@bit:   lda CIA_PRB             ; CLK on: the bit is being set up
        and #B_CLK_IN
        beq @bit
@valid: lda CIA_PRB             ; CLK released: DATA holds the bit
        tax
        and #B_CLK_IN
        bne @valid
        txa
        lsr                     ; DATA in -> C (1 = asserted = a 0 bit)
        ror byte
        dey
        bne @bit
        lda byte
        eor #$FF
        sta byte
@hold:  lda CIA_PRB             ; the talker takes CLK again
        and #B_CLK_IN
        beq @hold
        lda #B_DATA_OUT         ; frame acknowledge: hold DATA
        sta CIA_PRB
        clc
        rts
@changed:
        sec
        rts

; One byte out to a listening C64; we hold CLK when called. C set: ATN.
send_byte:
        lda #$00                ; ready to send: let CLK go
        sta CIA_PRB
@ready: lda CIA_PRB             ; wait for the listener to let DATA go
        bmi @atn
        and #B_DATA_IN
        bne @ready
        ldy #8
@bit:   lda #B_CLK_OUT          ; CLK on while DATA changes
        lsr byte
        bcs @one
        ora #B_DATA_OUT
@one:   sta CIA_PRB
        jsr delay
        and #B_DATA_OUT         ; CLK released: the bit is valid
        sta CIA_PRB
        jsr delay
        dey
        bne @bit
        lda #B_CLK_OUT
        sta CIA_PRB
@ack:   lda CIA_PRB             ; the listener holds DATA: byte taken
        bmi @atn
        and #B_DATA_IN
        beq @ack
        clc
        rts
@atn:   lda #$00
        sta CIA_PRB
        sec
        rts

; Each half of a bit lasts about 70 microseconds (140 cycles at 2 MHz),
; longer than a bad line holds the C64.
delay:  ldx #27
@d:     dex
        bne @d
        rts

; ---- commands --------------------------------------------------------------

run_command:
        lda cmdlen
        cmp #4
        bcc @end
        lda CMDBUF+1
        sta cyl
        lda CMDBUF+2
        and #A_SIDE
        sta side
        lda CMDBUF+3
        sta sector
        lda CMDBUF
        cmp #'R'
        beq @read
        cmp #'W'
        beq @write
        cmp #'C'
        beq @cont
@end:   rts
@read:  lda #CMD_READ
        jmp transfer
@write: lda #CMD_WRITE
        jmp transfer
@cont:  jsr motor_on
        jsr seek
        lda CIA_ICR             ; the ATN edge of this very command
        lda #$00                ; let go of the bus
        sta CIA_PRB
@again: lda #CMD_READ_TRACK
        sta FDC_CMD
@get:   lda FDC_STAT
        and #$03
        beq @track
        and #$02
        beq @get
        lda FDC_DATA
        sta BUFFER,x
        inx
        jmp @get
@track: lda CIA_ICR             ; ATN ends the loop, a track at a time
        and #$10
        beq @again
        jsr motor_off
        lda #B_DATA_OUT         ; answer the ATN that ended the loop
        sta CIA_PRB
        rts

; The head to the cylinder; A is the controller's status.
seek:   lda cyl
        sta FDC_DATA
        lda #CMD_SEEK
        sta FDC_CMD
        jmp fdc_wait

; The motor on with the LED and the side, the head to the cylinder, then
; the sector command in A: a read takes the bytes the controller asks to
; be taken, a write gives the bytes it asks for.
transfer:
        pha
        jsr motor_on
        jsr seek
        and #$10
        bne @seek_error
        lda sector
        sta FDC_SECT
        lda #<BUFFER
        sta ptr
        lda #>BUFFER
        sta ptr+1
        ldy #0
        pla
        sta FDC_CMD
        cmp #CMD_WRITE
        beq @put
@get:   lda FDC_STAT
        and #$03
        beq @done               ; neither busy nor a byte waiting
        and #$02
        beq @get
        lda FDC_DATA
        sta (ptr),y
        iny
        bne @get
        inc ptr+1
        jmp @get
@put:   lda FDC_STAT
        and #$03
        beq @done
        and #$02
        beq @put
        lda (ptr),y
        sta FDC_DATA
        iny
        bne @put
        inc ptr+1
        jmp @put
@seek_error:
        pla
        lda #$10
        sta status
        jmp motor_off
@done:  lda FDC_STAT
        and #$7C
        sta status
        jmp motor_off

; Waits while the controller is busy; A is its last status.
fdc_wait:
@w:     lda FDC_STAT
        lsr
        bcs @w
        lda FDC_STAT
        rts

motor_on:
        lda CIA_PRA
        and #<~(A_SIDE | A_MOTOR)
        ora side
        ora #A_LED
        sta CIA_PRA
        rts

motor_off:
        lda CIA_PRA
        and #<~A_LED
        ora #A_MOTOR
        sta CIA_PRA
        rts

.segment "VECTORS"
        .word nmi, reset, irq
