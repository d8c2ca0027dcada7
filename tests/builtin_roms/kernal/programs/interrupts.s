; A program on the KERNAL's IRQ entry points and RAM vectors: its own IRQ
; handler chained to $EA31, then one that leaves through $EA81, and a BRK
; handler.
.include "kernal.inc"

COUNT1  = RESULT+0
COUNT2  = RESULT+1
BRKSEEN = RESULT+2
CLOCK0  = RESULT+3
CLOCK1  = RESULT+4
CLOCK2  = RESULT+5

.segment "CODE"
        sei
        lda #<irq1
        sta $0314
        lda #>irq1
        sta $0315
        cli
        lda #30                 ; 30 of our interrupts
@w1:    cmp COUNT1
        bne @w1
        lda $A2
        sta CLOCK0
        sei
        lda #<irq2
        sta $0314
        lda #>irq2
        sta $0315
        cli
        lda #30
@w2:    cmp COUNT2
        bne @w2
        lda $A2                 ; the clock stood still meanwhile
        sta CLOCK1
        lda #<brk1
        sta $0316
        lda #>brk1
        sta $0317
        brk
        .byte $EA               ; BRK skips the byte after it
        lda BRKSEEN
        ora #$80
        sta BRKSEEN
        sei                     ; the defaults back
        jsr RESTOR
        cli
        lda $A2
@w3:    cmp $A2
        beq @w3
        lda $A2
        sta CLOCK2
        FINISH

irq1:   inc COUNT1
        jmp $EA31               ; the KERNAL's handler: clock, cursor, keys
irq2:   inc COUNT2
        lda $DC0D               ; acknowledge CIA 1 and return at once
        jmp $EA81
brk1:   inc BRKSEEN
        jmp $EA81
