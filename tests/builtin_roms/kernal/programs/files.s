; OPEN, CHKIN, CHKOUT, CHRIN, GETIN, CLOSE on the keyboard and the screen,
; and the KERNAL's error returns.
.include "kernal.inc"

.segment "CODE"
        lda #$93
        jsr CHROUT
        ; output to the screen through a file
        lda #$00
        jsr SETNAM
        lda #$01
        ldx #$03
        ldy #$FF
        jsr SETLFS
        jsr OPEN
        KEEP 0
        ldx #$01
        jsr CHKOUT
        KEEP 4
        ldx #$00
@out:   lda hello,x
        beq @outd
        jsr CHROUT
        inx
        bne @out
@outd:  jsr CLRCHN
        ; the screen as input: the rest of the cursor's line
        ldx #$00
        ldy #$00
        clc
        jsr PLOT
        ldx #$01
        jsr CHKIN
        ldy #$00
@in:    jsr CHRIN
        sta RESULT+16,y
        iny
        cmp #$0D
        bne @in
        jsr CLRCHN
        lda #$01
        jsr CLOSE
        KEEP 8
        ; the keyboard as input: keys typed, echoed, then the line
        lda #$02
        ldx #$00
        ldy #$FF
        jsr SETLFS
        jsr OPEN
        ldx #$02
        jsr CHKIN
        ldy #$00
@kb:    jsr CHRIN
        sta RESULT+32,y
        iny
        cmp #$0D
        bne @kb
        jsr CLRCHN
        lda #$02
        jsr CLOSE
        jsr GETIN               ; empty buffer: 0
        KEEP 48
        ; errors
        ldx #$07
        jsr CHKIN               ; 3: file not open
        KEEP 52
        lda #$05
        ldx #$03
        ldy #$FF
        jsr SETLFS
        jsr OPEN
        jsr OPEN                ; 2: file open
        KEEP 56
        lda #$06
        ldx #$00
        ldy #$FF
        jsr SETLFS
        jsr OPEN
        ldx #$06
        jsr CHKOUT              ; 7: not output file
        KEEP 60
        lda #$00
        jsr SETLFS
        jsr OPEN                ; logical file 0: 6
        KEEP 64
        jsr CLALL
        lda $98
        sta RESULT+68
        ldx #10                 ; the eleventh file: 1, too many files
@many:  txa
        pha
        ldy #$FF
        ldx #$03
        jsr SETLFS
        jsr OPEN
        pla
        tax
        dex
        bne @many
        lda #11
        ldx #$03
        ldy #$FF
        jsr SETLFS
        jsr OPEN
        KEEP 72
        jsr CLALL
        lda #$00                ; LOAD from the screen: 9, illegal device
        ldx #$03
        ldy #$00
        jsr SETLFS
        lda #$00
        jsr LOAD
        KEEP 76
        lda #$01                ; LOAD without a name: 8
        ldx #$08
        ldy #$00
        jsr SETLFS
        lda #$00
        jsr SETNAM
        lda #$00
        jsr LOAD
        KEEP 80
        lda #$01                ; nobody on the bus: 5, ST bit 7
        ldx #$08
        ldy #$00
        jsr SETLFS
        lda #$01
        ldx #<name
        ldy #>name
        jsr SETNAM
        lda #$00
        jsr LOAD
        KEEP 84
        jsr READST
        sta RESULT+88
        FINISH

hello:  .byte "HELLO", 0
name:   .byte "X"
