; A small 1541 firmware for the tests, written from the drive's documented
; hardware: VIA 1 at $1800 on the serial bus, VIA 2 at $1C00 on the disk
; (stepper PB0-1, motor PB2, LED PB3, write protect PB4, zone PB5-6, SYNC
; PB7, data on port A, byte ready on SO and CA1, CB2 low to write), and
; the serial bus's byte handshake (CLK/DATA, LSB first, ATN for commands).
;
; Device 8. Under ATN it takes LISTEN $28 / TALK $48 / UNLISTEN $3F /
; UNTALK $5F with a secondary address $6x. Channels:
;   2  data: LISTEN fills the 256-byte buffer, TALK sends it
;   3  echo: LISTEN takes one byte, TALK answers it inverted
;   15 commands at UNLISTEN: "R" t s reads sector t/s into the buffer,
;      "W" t s writes the buffer there, "C" t s reads the bytes of track t
;      over and over until ATN; TALK sends the status byte (0 = ok, 1 no header,
;      2 no data block, 3 checksum, 4 write protected)

VIA1_PB   = $1800
VIA1_PA   = $1801
VIA1_DDRB = $1802
VIA1_PCR  = $180C
VIA1_IFR  = $180D
VIA1_IER  = $180E
VIA2_PB   = $1C00
VIA2_PA   = $1C01
VIA2_DDRB = $1C02
VIA2_DDRA = $1C03
VIA2_PCR  = $1C0C

; VIA 1 port B bits
B_DATA_IN  = $01
B_DATA_OUT = $02
B_CLK_IN   = $04
B_CLK_OUT  = $08
B_ATN_ACK  = $10
B_ATN_IN   = $80

; VIA 2 PCR: CA2 high (byte ready reaches SO), CB2 high (read) or low (write)
PCR_READ  = $EE
PCR_WRITE = $CE

BUFFER  = $0300         ; decoded sector
RAW     = $0500         ; 325 GCR bytes of a data block
CMDBUF  = $0200

; zero page
atn_seen = $00
byte     = $01
bits     = $02
sa       = $03          ; secondary address of the current LISTEN/TALK
mode     = $04          ; 1 listening, 2 talking, 0 neither
cmdlen   = $05
bufpos   = $06
echo     = $07
status   = $08
track    = $09
sector   = $0A
cur_ht   = $0B          ; head position in half tracks
phase    = $0C
ptr      = $0D          ; and $0E
cur      = $0F
nbits    = $10
code     = $11
tries    = $12
id1      = $13
id2      = $14
hdr      = $15          ; 8 header bytes, $15-$1C
hdr_gcr  = $20          ; 10 GCR bytes, $20-$29
chk      = $2A
count    = $2B          ; and $2C
tmp      = $2D
acked    = $2E

.segment "CODE"

reset:  sei
        cld
        ldx #$FF
        txs
        lda #$00
        sta VIA1_PB
        lda #B_DATA_OUT | B_CLK_OUT | B_ATN_ACK
        sta VIA1_DDRB
        lda #$01                ; CA1 rising: ATN asserted
        sta VIA1_PCR
        lda #$7F
        sta VIA1_IER
        sta VIA1_IFR
        lda #$82
        sta VIA1_IER
        lda #$00
        sta VIA2_DDRA
        lda #PCR_READ
        sta VIA2_PCR
        lda #$6F                ; stepper, motor, LED, zone as outputs
        sta VIA2_DDRB
        lda #$00
        sta VIA2_PB
        sta phase
        sta atn_seen
        sta mode
        sta status
        jsr bump

; Idle: the CPU waits in RAM until VIA 1 reports ATN through its IRQ.
idle:   lda VIA1_PA             ; edges of the sequence just served
        lda #$00
        sta atn_seen
        lda VIA1_PB
        bmi @now                ; ATN already back
        cli
@wait:  lda atn_seen
        beq @wait
@now:   sei
        jsr attention
        jmp idle

irq:    pha
        lda VIA1_PA             ; acknowledges CA1
        lda #$01
        sta atn_seen
        pla
        rti

nmi:    rti

; ---- the serial bus ------------------------------------------------------

; ATN is asserted: answer it (the gates' automatic DATA pull gives way to
; our own), then take the command bytes while it lasts.
attention:
        lda VIA1_PB
        bmi @asserted
        rts
@asserted:
        lda #B_ATN_ACK | B_DATA_OUT
        sta VIA1_PB
@next:  lda #B_ATN_IN
        jsr recv_byte
        bcs @done               ; ATN went away
        jsr command
        jmp @next
@done:  ; ATN released: the acknowledge bit follows it, so the gates do
        ; not pull DATA by themselves any more.
        lda mode
        cmp #2
        bne @no_talk
        jmp talk
@no_talk:
        cmp #1
        bne @no_listen
        jmp listen
@no_listen:
        lda #$00                ; not addressed: let go of the bus
        sta VIA1_PB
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
        sta VIA1_PB
@next:  lda #0
        jsr recv_byte
        bcs @atn
        lda sa
        cmp #2
        beq @buf
        cmp #3
        beq @echo
        cmp #15
        bne @next
        ldx cmdlen
        cpx #8
        bcs @next
        lda byte
        sta CMDBUF,x
        inc cmdlen
        jmp @next
@buf:   ldx bufpos
        lda byte
        sta BUFFER,x
        inc bufpos
        jmp @next
@echo:  lda byte
        sta echo
        jmp @next
@atn:   jmp attention

; Talking after ATN: the C64 turns the bus round by holding DATA and
; letting CLK go; we take CLK and let DATA go.
talk:   lda #B_DATA_OUT
        sta VIA1_PB
@clk:   lda VIA1_PB
        bmi @atn
        and #B_CLK_IN
        bne @clk
        lda #B_CLK_OUT
        sta VIA1_PB
        lda sa
        cmp #2
        beq @buf
        cmp #3
        beq @echo
        cmp #15
        beq @status
        jmp wait_atn
@echo:  lda echo
        eor #$FF
        sta byte
        jsr send_byte
        jmp wait_atn
@status:
        lda status
        sta byte
        jsr send_byte
        jmp wait_atn
@buf:   lda #0
        sta bufpos
@loop:  ldx bufpos
        lda BUFFER,x
        sta byte
        jsr send_byte
        bcs @atn
        inc bufpos
        bne @loop
        jmp wait_atn
@atn:   jmp attention

; Done talking: keep CLK until the C64 asserts ATN, then answer it.
wait_atn:
@w:     lda VIA1_PB
        bpl @w
        jmp attention

; One byte in, LSB first, sampled when CLK is released. We hold DATA when
; called; A is the ATN state the byte belongs to ($80 under ATN, 0 after
; it). C set on return: ATN left that state before a byte began.
recv_byte:
        sta tmp
@ready: lda VIA1_PB             ; talker lets CLK go: ready to send
        tax
        and #B_ATN_IN
        cmp tmp
        bne @changed
        txa
        and #B_CLK_IN
        bne @ready
        lda VIA1_PB             ; we are ready for data: let DATA go
        and #B_ATN_ACK
        sta VIA1_PB
        ldy #8
@bit:   lda VIA1_PB             ; CLK asserted: the bit is being set up
        and #B_CLK_IN
        beq @bit
@valid: lda VIA1_PB             ; CLK released: DATA holds the bit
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
@hold:  lda VIA1_PB             ; the talker takes CLK again
        and #B_CLK_IN
        beq @hold
        lda VIA1_PB             ; frame acknowledge: hold DATA
        and #B_ATN_ACK
        ora #B_DATA_OUT
        sta VIA1_PB
        clc
        rts
@changed:
        sec
        rts

; One byte out to a listening C64; we hold CLK when called. C set: ATN.
send_byte:
        lda #$00                ; ready to send: let CLK go
        sta VIA1_PB
@ready: lda VIA1_PB             ; wait for the listener to let DATA go
        bmi @atn
        and #B_DATA_IN
        bne @ready
        ldy #8
@bit:   lda #B_CLK_OUT          ; CLK low while DATA changes
        lsr byte
        bcs @one
        ora #B_DATA_OUT
@one:   sta VIA1_PB
        jsr delay
        and #B_DATA_OUT         ; CLK released: the bit is valid
        sta VIA1_PB
        jsr delay
        dey
        bne @bit
        lda #B_CLK_OUT
        sta VIA1_PB
@ack:   lda VIA1_PB             ; the listener holds DATA: byte taken
        bmi @atn
        and #B_DATA_IN
        beq @ack
        clc
        rts
@atn:   lda #$00
        sta VIA1_PB
        sec
        rts

; Each half of a bit lasts about 70 cycles, longer than a bad line holds
; the C64.
delay:  ldx #12
@d:     dex
        bne @d
        rts

; ---- commands --------------------------------------------------------------

run_command:
        lda cmdlen
        cmp #3
        bcc @end
        lda CMDBUF+1
        sta track
        lda CMDBUF+2
        sta sector
        lda CMDBUF
        cmp #'R'
        beq @read
        cmp #'W'
        beq @write
        cmp #'C'
        beq @cont
@end:   rts
@read:  jsr motor_on
        jsr read_sector
        jmp motor_off
@write: jsr motor_on
        jsr write_sector
        jmp motor_off
@cont:  jsr motor_on
        jsr seek
        lda VIA1_PA             ; the ATN edge of this very command
        lda #$00
        sta VIA1_PB
        tay
@again: bvc @again              ; every byte under the head, 256 at a time
        clv
        lda VIA2_PA
        sta RAW,y
        iny
        bne @again
        lda VIA1_IFR            ; ATN ends the loop
        and #$02
        beq @again
        jsr motor_off
        lda #B_ATN_ACK | B_DATA_OUT ; answer the ATN that ended the loop
        sta VIA1_PB
        rts

motor_on:
        lda VIA2_PB
        ora #$0C
        sta VIA2_PB
        rts

motor_off:
        lda VIA2_PB
        and #$F3
        sta VIA2_PB
        rts

; ---- the head --------------------------------------------------------------

; Out against the end stop from wherever the head is: track 1.
bump:   ldx #90
@step:  dec phase
        jsr set_phase
        dex
        bne @step
        lda #2
        sta cur_ht
        rts

; PB0-1 from phase, the other bits kept; then let the head settle.
set_phase:
        lda phase
        and #$03
        sta phase
        lda VIA2_PB
        and #$FC
        ora phase
        sta VIA2_PB
        ldy #40
@w:     dey
        bne @w
        rts

; The head to `track`, and the speed zone for it.
seek:   lda track
        asl
        sta tmp
@loop:  lda cur_ht
        cmp tmp
        beq @zone
        bcc @in
        dec phase
        dec cur_ht
        jmp @move
@in:    inc phase
        inc cur_ht
@move:  jsr set_phase
        jmp @loop
@zone:  ldx #3
        lda track
        cmp #18
        bcc @set
        dex
        cmp #25
        bcc @set
        dex
        cmp #31
        bcc @set
        dex
@set:   txa
        asl
        asl
        asl
        asl
        asl
        sta tmp
        lda VIA2_PB
        and #$9F
        ora tmp
        sta VIA2_PB
        rts

; Wait for a SYNC mark; the next byte ready is the first byte after it.
wait_sync:
@s:     bit VIA2_PB
        bmi @s
        lda VIA2_PA
        clv
        rts

; Read 10 bytes after the next SYNC into hdr_gcr.
read_raw_header:
        jsr wait_sync
        ldy #0
@b:     bvc @b
        clv
        lda VIA2_PA
        sta hdr_gcr,y
        iny
        cpy #10
        bne @b
        rts

; Any header on the track gives the disk ID.
find_id:
        lda #0
        sta tries
@again: dec tries
        beq @fail
        jsr read_raw_header
        lda #<hdr_gcr
        ldx #>hdr_gcr
        jsr decode_start
        ldx #0
@d:     jsr get_byte
        sta hdr,x
        inx
        cpx #8
        bne @d
        lda hdr
        cmp #$08
        bne @again
        lda hdr+4
        sta id2
        lda hdr+5
        sta id1
        clc
        rts
@fail:  sec
        rts

; The header of track/sector as GCR in hdr_gcr.
make_header:
        lda #$08
        sta hdr
        lda sector
        sta hdr+2
        lda track
        sta hdr+3
        lda id2
        sta hdr+4
        lda id1
        sta hdr+5
        lda #$0F
        sta hdr+6
        sta hdr+7
        lda sector
        eor track
        eor id2
        eor id1
        sta hdr+1
        lda #<hdr_gcr
        ldx #>hdr_gcr
        jsr encode_start
        ldx #0
@e:     lda hdr,x
        jsr put_byte
        inx
        cpx #8
        bne @e
        rts

; Find the sector's header: at return (C clear) the 10th header byte has
; just been read.
find_header:
        jsr seek
        jsr find_id
        bcs @fail
        jsr make_header
        lda #0
        sta tries
@again: dec tries
        beq @fail
        jsr wait_sync
        ldy #0
@b:     bvc @b
        clv
        lda VIA2_PA
        cmp hdr_gcr,y
        bne @again
        iny
        cpy #10
        bne @b
        clc
        rts
@fail:  lda #1
        sta status
        sec
        rts

read_sector:
        jsr find_header
        bcc @data
        rts
@data:  jsr wait_sync
        ldy #0
@b1:    bvc @b1
        clv
        lda VIA2_PA
        sta RAW,y
        iny
        bne @b1
@b2:    bvc @b2
        clv
        lda VIA2_PA
        sta RAW+256,y
        iny
        cpy #69
        bne @b2
        lda #<RAW
        ldx #>RAW
        jsr decode_start
        jsr get_byte
        cmp #$07
        bne @nodata
        ldx #0
        stx chk
@d:     jsr get_byte
        sta BUFFER,x
        eor chk
        sta chk
        inx
        bne @d
        jsr get_byte
        cmp chk
        bne @sum
        lda #0
        sta status
        rts
@nodata:
        lda #2
        sta status
        rts
@sum:   lda #3
        sta status
        rts

write_sector:
        lda VIA2_PB
        and #$10
        bne @ok
        lda #4
        sta status
        rts
@ok:    lda #<RAW                   ; encoded ahead: no time for it later

        ldx #>RAW
        jsr encode_start
        lda #$07
        jsr put_byte
        ldx #0
        stx chk
@e:     lda BUFFER,x
        eor chk
        sta chk
        lda BUFFER,x
        jsr put_byte
        inx
        bne @e
        lda chk
        jsr put_byte
        lda #0
        jsr put_byte
        lda #0
        jsr put_byte
        jsr find_header
        bcc @gap
        rts
@gap:   ldy #7                      ; most of the header gap
@g:     bvc @g
        clv
        dey
        bne @g
        lda #$FF                    ; SYNC, then the block
        sta VIA2_PA
        sta VIA2_DDRA
        lda #PCR_WRITE
        sta VIA2_PCR
        ldy #5
@s:     bvc @s
        clv
        dey
        bne @s
@w1:    bvc @w1
        clv
        lda RAW,y
        sta VIA2_PA
        iny
        bne @w1
@w2:    bvc @w2
        clv
        lda RAW+256,y
        sta VIA2_PA
        iny
        cpy #69
        bne @w2
        lda #$55                    ; the shifter takes a byte one byte
        ldy #3                      ; late: let the last one out
@t:     bvc @t
        clv
        sta VIA2_PA
        dey
        bne @t
        lda #PCR_READ
        sta VIA2_PCR
        lda #$00
        sta VIA2_DDRA
        sta status
        rts

; ---- GCR -------------------------------------------------------------------

; Bit reader over the GCR bytes at A (low) / X (high).
decode_start:
        sta ptr
        stx ptr+1
        lda #0
        sta nbits
        rts

get_bit:
        lda nbits
        bne @have
        sty tmp
        ldy #0
        lda (ptr),y
        sta cur
        ldy tmp
        inc ptr
        bne @n
        inc ptr+1
@n:     lda #8
        sta nbits
@have:  dec nbits
        asl cur
        rts

get_nybble:
        lda #0
        sta code
        lda #5
        sta count
@b:     jsr get_bit
        rol code
        dec count
        bne @b
        ldy code
        lda gcr_decode,y
        rts

get_byte:
        jsr get_nybble
        asl
        asl
        asl
        asl
        sta count+1
        jsr get_nybble
        and #$0F
        ora count+1
        rts

; Bit writer into the bytes at A / X.
encode_start:
        sta ptr
        stx ptr+1
        lda #8
        sta nbits
        rts

put_nybble:
        tay
        lda gcr_encode,y
        sta code
        lda #5
        sta count
@b:     asl code
        rol cur
        dec nbits
        bne @n
        sty tmp
        ldy #0
        lda cur
        sta (ptr),y
        ldy tmp
        inc ptr
        bne @p
        inc ptr+1
@p:     lda #8
        sta nbits
@n:     dec count
        bne @b
        rts

put_byte:
        pha
        lsr
        lsr
        lsr
        lsr
        jsr put_nybble
        pla
        and #$0F
        jmp put_nybble

.segment "RODATA"
; Value -> 5-bit code, left-aligned in the byte.
gcr_encode:
        .byte $0A<<3, $0B<<3, $12<<3, $13<<3, $0E<<3, $0F<<3, $16<<3, $17<<3
        .byte $09<<3, $19<<3, $1A<<3, $1B<<3, $0D<<3, $1D<<3, $1E<<3, $15<<3
; 5-bit code -> value; $FF for the codes GCR never uses.
gcr_decode:
        .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
        .byte $FF, $08, $00, $01, $FF, $0C, $04, $05
        .byte $FF, $FF, $02, $03, $FF, $0F, $06, $07
        .byte $FF, $09, $0A, $0B, $FF, $0D, $0E, $FF

.segment "VECTORS"
        .word nmi, reset, irq
