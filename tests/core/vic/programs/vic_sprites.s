; Eight sprites over a full text screen, moved every frame and restyled
; (priority, multicolour, both expansions, collision interrupts) every few
; frames by the raster interrupt, which also reads the collision registers
; at times. The main program waits and writes the screen now and then, so
; the sprites run through long stretches of untouched window lines.

seed    = $FB
frame   = $FC
irqs    = $C7F0

.segment "CODE"
start:  sei
        lda #$7F
        sta $DC0D        ; no CIA interrupts, only the VIC-II's
        lda $DC0D
        lda #$A7
        sta seed
        ldx #0
fill:   txa
        sta $0400,x      ; every character, in every colour
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        sta $D800,x
        sta $D900,x
        sta $DA00,x
        sta $DAE8,x
        jsr rand
        sta $3000,x      ; sprite data: pointers $C0-$C7
        jsr rand
        sta $3100,x
        inx
        bne fill
        ldx #7
init:   txa
        ora #$C0
        sta $07F8,x
        txa
        asl
        tay
        lda xs,x
        sta $D000,y
        lda ys,x
        sta $D001,y
        txa
        sta $D027,x      ; sprite colours 0-7
        dex
        bpl init
        lda #$FF
        sta $D015
        lda #<irq
        sta $0314
        lda #>irq
        sta $0315
        lda #$1B
        sta $D011
        lda #$20
        sta $D012        ; in the top border
        lda #$01
        sta $D01A
        sta $D019
        cli

loop:   jsr rand
        tay
wait:   nop
        nop
        dey
        bne wait
        jsr rand
        and #$07
        bne loop
        jsr rand
        tay
        sta $0400,y      ; now and then a character
        jmp loop

        .include "programs/lfsr.inc"

irq:    inc irqs
        inc frame
        ldx #7
move:   txa
        asl
        tay
        txa
        clc
        adc #1
        adc $D000,y      ; X moves by the sprite's number plus one
        sta $D000,y
        lda $D001,y
        clc
        adc #1
        sta $D001,y
        dex
        bpl move
        lda frame
        and #$07
        bne done
        jsr rand
        sta $D01B
        jsr rand
        sta $D01C
        jsr rand
        sta $D01D
        jsr rand
        sta $D017
        and #$06
        ora #$01
        sta $D01A        ; collision interrupts on or off
        jsr rand
        sta $D010
        and #$01
        beq done
        lda $D01E        ; and the collision registers cleared
        lda $D01F
done:   lda $D019        ; every flag that came, raster or collision
        sta $D019
        jmp $EA81

; Neighbours overlap at first, then drift apart.
xs:     .byte 24, 40, 56, 72, 88, 104, 120, 136
ys:     .byte 60, 72, 84, 96, 108, 120, 132, 144
