; A BASIC program (10 SYS2061) that reads back what tells the machine
; models apart and shows it as hex bytes on rows 20 to 23:
;   row 20: the low byte of the last raster line (312, 263 or 262 lines a
;           frame: $37, $06 or $05)
;   row 21: the light pen's X latch for a pulse at the same place in a frame
;           (the 856x VIC-IIs latch one position apart from the 656x)
;   row 22: for eight timer lengths, what the first ICR read that sees timer
;           A's flag shows: the 6526 sets IR a cycle after the flag, the 6526A
;           with it, so only the 6526 can show $01 where both show $81
;   row 23: eight samples of voice 3's pulse+triangle through OSC3, whose
;           combined wave differs between the 6581 and the 8580
        .segment "CODE"
        .word $0801
        .org $0801
        .word basic_end, 10
        .byte $9E, "2061", 0
basic_end:
        .word 0
        ; $080D = 2061
ptr     = $FB           ; and $FC: where the next hex byte goes
maxline = $FD
acc     = $FE
        sei
        ldx #200        ; rows 20 to 24
        lda #$20
clear:  sta $0400 + 20 * 40 - 1,x
        dex
        bne clear

; Row 20: the highest raster line above 255 seen in one pass.
        lda #0
        sta maxline
high:   bit $D011
        bpl high
line:   lda $D012
        cmp maxline
        bcc lower
        sta maxline
lower:  bit $D011
        bmi line
        lda #<($0400 + 20 * 40)
        ldx #>($0400 + 20 * 40)
        jsr start_row
        lda maxline
        jsr hex

; Row 21: a light pen pulse through CIA 1's PB4 on raster line $80.
        lda #$EF
        sta $DC01
        lda #$80
wait80: cmp $D012
        bne wait80
        lda #$10
        sta $DC03       ; PB4 an output, low: the pen line falls here
        lda #$00
        sta $DC03
        lda #$FF
        sta $DC01
        lda #<($0400 + 21 * 40)
        ldx #>($0400 + 21 * 40)
        jsr start_row
        lda $D013
        jsr hex

; Row 22: timer A one-shot with latches 16 to 23, read back at once.
        lda #<($0400 + 22 * 40)
        ldx #>($0400 + 22 * 40)
        jsr start_row
        lda #$7F
        sta $DC0D
        lda #$81
        sta $DC0D       ; timer A may set IR (the CPU ignores it: SEI)
        ldy #16
timer:  lda #0
        sta $DC0E
        sta acc
        lda $DC0D       ; nothing pending
        sty $DC04
        lda #0
        sta $DC05
        lda #$19        ; one-shot, force load, start
        sta $DC0E
        ldx #6
reads:  lda $DC0D
        ora acc
        sta acc
        dex
        bne reads
        lda acc
        jsr hex
        iny
        cpy #24
        bne timer
        lda #$7F
        sta $DC0D

; Row 23: OSC3 of voice 3, pulse + triangle, from a reset oscillator.
        lda #<($0400 + 23 * 40)
        ldx #>($0400 + 23 * 40)
        jsr start_row
        lda #$00
        sta $D410       ; pulse width 0
        sta $D411
        sta $D40E
        lda #$11
        sta $D40F
        lda #$08        ; test bit: the accumulator is held at 0
        sta $D412
        lda #$50        ; pulse (width 0: always high) + triangle, running
        sta $D412
        ldy #8
osc:    ldx #40
delay:  dex
        bne delay
        lda $D41B
        jsr hex
        dey
        bne osc
        lda #$00
        sta $D412
idle:   jmp idle

start_row:
        sta ptr
        stx ptr + 1
        rts

; A as two hex digits and a blank at ptr; ptr moves on by three. Keeps Y.
hex:    pha
        lsr
        lsr
        lsr
        lsr
        jsr digit
        pla
        and #$0F
        jsr digit
        lda #$20
digit_out:
        sty acc + 1
        ldy #0
        sta (ptr),y
        inc ptr
        bne same
        inc ptr + 1
same:   ldy acc + 1
        rts
digit:  cmp #10
        bcc decimal
        sbc #9          ; screen codes 1..6 are A..F (carry set)
        jmp digit_out
decimal:
        ora #$30
        jmp digit_out
