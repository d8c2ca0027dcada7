; Reads a CIA 1 timer's interrupt flag at every cycle offset around its
; underflow, the way CIA timing test programs do on the real machine.
;
; For offset d = 0 .. count-1: the timer is loaded with LATCH and started in
; one-shot mode, d + const cycles later the ICR is read (result in r1+d), and
; some cycles later read again (r2+d). The interrupt is enabled in the mask so
; that bit 7 shows when the chip raises /IRQ; the CPU runs with I set and
; never takes it. The screen is blanked so that no bad line steals a cycle.
;
; Parameters, set by the test in zero page:
;   p_cr  ($F0/$F1) address of the timer's control register ($DC0E or $DC0F)
;   p_lat ($F2/$F3) address of its latch low byte ($DC04 or $DC06)
;   mask  ($F4)     ICR mask to set ($81 for timer A, $82 for timer B)
;   count ($F5)     number of offsets, at most 64

p_cr    = $F0
p_lat   = $F2
mask    = $F4
count   = $F5
ptr     = $F6
tmp     = $F8

r1      = $C100
r2      = $C200
done    = $C0FF

LATCH   = 24

.segment "CODE"
start:  sei
        lda #$00
        sta $D011
        sta $D015
        sta done
        ldx #$00
loop:   ldy #$00
        tya
        sta $DC0E
        sta $DC0F
        lda #$7F
        sta $DC0D
        lda #LATCH
        sta (p_lat),y
        iny
        lda #$00
        sta (p_lat),y    ; high byte: the stopped timer loads the latch
        dey
        lda mask
        sta $DC0D
        lda $DC0D        ; whatever the last run left
        nop
        nop
        lda $DC0D
        ; Entering the slide d bytes before its end delays by d + 3 cycles.
        stx tmp
        sec
        lda #<slide_end
        sbc tmp
        sta ptr
        lda #>slide_end
        sbc #$00
        sta ptr+1
        lda #$19         ; start, one-shot, force load
        sta (p_cr),y
        jmp (ptr)
slide:  .res 64, $C9     ; CMP #$C9 ...
slide_end:
        .byte $C5, $EA   ; ... ending in CMP $EA (3 cycles) or CMP #$C5, NOP
        lda $DC0D
        sta r1,x
        ldy #8
@wait:  dey
        bne @wait
        lda $DC0D
        sta r2,x
        inx
        cpx count
        beq @end
        jmp loop
@end:   lda #$01
        sta done
@hang:  jmp @hang
