; When a read clears a collision register. Sprites 0 and 1 show one pixel
; each, at the same X, in the first line of their display (line 100); the
; raster interrupt reads $D01E in cycle 30 and again in cycle 34 of that
; line and keeps the second value. The pixel moves one X position per
; frame over X = 120 .. 183; then the same for $D01F, sprite 0's pixel
; over a line of foreground (sprite 1 shows nothing).
; Results: $C400 + i for X = 120 + i ($D01E), $C440 + i ($D01F); $C480 is
; set to 1 when both sweeps are done.
;
; Timing: the interrupt of line 98 is taken with a jitter of up to three
; cycles (the main loop is a JMP). Line 99 is a bad line (YSCROLL 3) in
; which the sprites' DMA starts, so BA stays low from cycle 12 to 61. The
; INC's two writes land in cycles 11-13 and the next opcode fetch waits
; for BA: whatever the jitter, it runs in cycle 62 of line 99.

        .include "programs/delay.inc"

X0      = 120
result  = $C400
done    = $C480
idx     = $FC

.segment "CODE"
start:  take_irq irq, 98
        ldx #0
clear:  lda #0
        sta $0400,x      ; blank screen: character 0
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        sta $0340,x      ; sprite data at $0340 (pointer $0D), empty at $0380 ($0E)
        sta result,x
        inx
        bne clear
        ldx #7
chars:  sta $3000,x      ; character 0 blank, character 1 solid
        lda #$FF
        sta $3008,x
        lda #0
        dex
        bpl chars
        lda #$80
        sta $0340        ; one pixel: the first of the sprite's first line
        lda #$0D
        sta $07F8
        sta $07F9
        lda #$1C         ; screen $0400, characters $3000
        sta $D018
        lda #$1B
        sta $D011
        lda #$C8
        sta $D016
        lda #99          ; DMA starts in line 99, shown from line 100
        sta $D001
        sta $D003
        lda #X0
        sta $D000
        sta $D002
        lda #0
        sta $D010
        sta $D017
        sta $D01B
        sta $D01C
        sta $D01D
        sta idx
        lda #$03
        sta $D015
        lda $D01E
        lda $D01F
        lda #$01         ; line 98 may have come by while the program set up
        sta $D019
        cli
main:   jmp main

irq:    delay 59
        inc $FB          ; last write in cycle 11 or 12 of line 99
        delay 28         ; from cycle 62 of line 99
rd1:    ldx $D01E        ; read in cycle 30 of line 100
rd2:    lda $D01E        ; read in cycle 34
        ldy idx
        sta result,y
        iny
        sty idx
        tya
        and #$3F
        clc
        adc #X0
        sta $D000
        sta $D002
        cpy #$40
        bne notyet
        ; The second sweep: $D01F, sprite 0 over a line of foreground.
        lda #$1F
        sta rd1+1
        sta rd2+1
        lda #$0E
        sta $07F9
        ldx #39
        lda #1
fill:   sta $0400+6*40,x ; text row 6: lines 99 .. 106
        dex
        bpl fill
notyet: cpy #$80
        bne ack
        lda #1
        sta done
        lda #0
        sta $D01A
ack:    lda #$01
        sta $D019
nmi_rti: rti
