; CHROUT of the control codes and PLOT: the test reads the screen, colour
; RAM and the results.
.include "kernal.inc"

.segment "CODE"
        ldx #$00
@p:     lda text,x
        beq @plot
        jsr CHROUT
        inx
        bne @p
@plot:  sec                     ; where the cursor ended
        jsr PLOT
        KEEP 0
        ldx #10                 ; PLOT moves the cursor
        ldy #5
        clc
        jsr PLOT
        lda #'P'
        jsr CHROUT
        sec
        jsr PLOT
        KEEP 4
        FINISH

text:
        .byte $93                       ; clear, home
        .byte "AB", $9D, "C", $0D        ; row 0: AC (left then overwrite)
        .byte "HIJ", $9D, $9D, $14, $0D  ; row 1: IJ (DEL left of the cursor)
        .byte "KL", $9D, $94, "M", $0D   ; row 2: KML (INST opens a gap)
        .byte $12, "R", $92, "S", $0D    ; row 3: reversed R, plain S
        .byte $90,"0",$05,"1",$1C,"2",$9F,"3",$9C,"4",$1E,"5",$1F,"6",$9E,"7"
        .byte $81,"8",$95,"9",$96,"A",$97,"B",$98,"C",$99,"D",$9A,"E",$9B,"F",$0D ; row 4: colours 0-15
        .byte $9A, $22, $11, $93, $12, $22, $11, $0D ; row 5: quote mode shows the codes, then acts
        .byte "X", $1D, $1D, "Y", $0D     ; row 7: X..Y
        .byte $13, $11, $11, $11, $11, $11, $11, $11, $11, "H", $0D ; home, down 8: row 8
        .byte "0123456789012345678901234567890123456789WRAP", $0D ; rows 9-10: one logical line
        .byte $0E, $8E, $08                ; lower case, upper case, lock SHIFT+C=
        .byte 0
