; A pseudo-random mix of everything a program does to the VIC-II while it
; draws: screen, colour and character writes, every register, bank
; switches, register and open-bus reads, sprites, and waits of every length
; between them, plus a raster interrupt (and at times collision interrupts)
; whose handler writes the border.
; Nothing here is meant to look like anything; two machines that run it
; must only agree on every cycle.

seed    = $FB
tmp     = $FC
irqs    = $C7F0
log     = $C600

.segment "CODE"
start:  sei
        lda #$7F
        sta $DC0D        ; no CIA interrupts, only the raster's
        lda $DC0D
        ldx #0
fill:   txa
        sta $2000,x      ; character RAM in bank 0
        eor #$5A
        sta $2100,x
        sta $4400,x      ; a screen in bank 1
        sta $6000,x
        sta $0340,x      ; sprite data at $0340 (and on)
        dex
        bne fill
        lda #<irq
        sta $0314
        lda #>irq
        sta $0315
        lda #$80
        sta $D012
        lda #$1B
        sta $D011
        lda #$01
        sta $D01A        ; raster interrupt on
        sta $D019
        lda #$0D
        ldx #7
ptrs:   sta $07F8,x      ; sprite pointers: data at $0340
        sta $47F8,x
        dex
        bpl ptrs
        lda #$A7
        sta seed
        cli

loop:   jsr rand
        and #$0F
        asl
        tax
        lda actions+1,x
        pha
        lda actions,x
        pha
        jsr rand         ; a second random byte for the action, in A and Y
        tay
        rts              ; to the action

actions:
        .word a_screen-1, a_colour-1, a_border-1, a_back-1
        .word a_d016-1, a_d018-1, a_d011-1, a_bank-1
        .word a_chars-1, a_raster-1, a_open-1, a_coll-1
        .word a_sprites-1, a_sprpos-1, a_wait-1, a_bank1-1

a_screen: sta $0400,y
        sta $0500,y
        jmp loop
a_colour: sta $D800,y
        sta $D900,y
        jmp loop
a_border: sta $D020
        jmp loop
a_back: sta $D021
        and #$03
        tax
        tya
        sta $D022,x
        jmp loop
a_d016: and #$1F         ; 38 or 40 columns, scroll, multicolour
        ora #$C0
        sta $D016
        jmp loop
a_d018: and #$03
        tax
        lda d018s,x
        sta $D018
        jmp loop
a_d011: and #$07
        tax
        lda d011s,x
        sta $D011
        jmp loop
a_bank: and #$01
        ora #$96         ; bank 0 or 1 (DDR A leaves bits 0-1 outputs)
        sta $DD00
        jmp loop
a_chars: sta $2000,y
        sta $2300,y
        jmp loop
a_raster: lda $D012
        sta log,y
        lda $D011
        sta log+$80,y
        jmp loop
a_open: lda $DE00
        sta log,y
        jmp loop
a_coll: lda $D01E
        ora $D01F
        sta log,y
        tya
        and #$07
        ora #$01         ; collision interrupts on or off, the raster's on
        sta $D01A
        jmp loop
a_sprites: and #$E3      ; sometimes no sprite at all
        sta $D015
        sty $D017
        sty $D01D
        tya
        eor seed
        sta $D01B        ; priority and multicolour
        lsr
        sta $D01C
        jmp loop
a_sprpos: and #$0F
        tax
        tya
        sta $D000,x
        jmp loop
a_wait: iny
wait1:  nop
        dey
        bne wait1
        jmp loop
a_bank1: sta $4400,y
        sta $6000,y
        jmp loop

        .include "programs/lfsr.inc"

irq:    inc irqs
        lda irqs
        sta $D020
        lda $D019        ; every flag that came, raster or collision
        sta $D019
        jmp $EA81

d018s:  .byte $14, $18, $1C, $16
d011s:  .byte $1B, $3B, $5B, $13, $1F, $7B, $0B, $1B
