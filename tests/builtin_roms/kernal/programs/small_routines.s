; The small jump-table routines with their documented register results.
.include "kernal.inc"

.segment "CODE"
        lda #$56                ; SETTIM then RDTIM: A low, X middle, Y high
        ldx #$34
        ldy #$12
        sei                     ; no tick in between
        jsr SETTIM
        jsr RDTIM
        KEEP 0
        cli
        lda $A2                 ; the clock runs on
@tick:  cmp $A2
        beq @tick
        jsr RDTIM
        KEEP 4
        jsr SCREEN
        KEEP 8
        jsr IOBASE
        KEEP 12
        sec
        jsr MEMTOP
        KEEP 16
        ldx #$00                ; set then read back
        ldy #$90
        clc
        jsr MEMTOP
        sec
        jsr MEMTOP
        KEEP 20
        sec
        jsr MEMBOT
        KEEP 24
        lda #$42
        sta $90
        jsr READST
        KEEP 28
        lda #$00
        sta $90
        lda #$C0
        jsr SETMSG
        lda $9D
        sta RESULT+32
        ldx #<(RESULT+64)       ; VECTOR with carry set copies the vectors out
        ldy #>(RESULT+64)
        sec
        jsr VECTOR
        lda #$01                ; SETLFS / SETNAM land in their places
        ldx #$08
        ldy #$0F
        jsr SETLFS
        lda #$03
        ldx #$34
        ldy #$12
        jsr SETNAM
        ldx #5
@cp:    lda $B7,x
        sta RESULT+40,x
        dex
        bpl @cp
        jsr STOP                ; RUN/STOP not held: Z clear
        php
        pla
        and #$02
        sta RESULT+48
        lda #$7F                ; held at the last tick: Z set
        sta $91
        jsr STOP
        php
        pla
        and #$02
        sta RESULT+49
        lda #$FF
        sta $91
        FINISH
