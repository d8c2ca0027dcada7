; Calls the KERNAL's LOAD, VERIFY or SAVE through the jump table with the
; case the test poked at $C0F0, and keeps what came back at $C0E0.
;   $C0F0 operation: 0 LOAD, 1 VERIFY, 2 SAVE
;   $C0F1 secondary address   $C0F2 name length (name at $C100)
;   $C0F4/5 LOAD address (secondary address 0)
;   $C0F6/7 SAVE start        $C0F8/9 SAVE end
;   $C0E0 P, $C0E1 A, $C0E2 X, $C0E3 Y, $C0E4 ST, $C0E5 $2A when done
params  = $C0F0
result  = $C0E0
name    = $C100

        .segment "CODE"
        lda #1
        ldx #8
        ldy params+1
        jsr $FFBA               ; SETLFS
        lda params+2
        ldx #<name
        ldy #>name
        jsr $FFBD               ; SETNAM
        lda params+0
        cmp #2
        beq save
        ldx params+4
        ldy params+5
        jsr $FFD5               ; LOAD (A = 0) or VERIFY (A = 1)
        jmp done
save:   lda params+6
        sta $FB
        lda params+7
        sta $FC
        lda #$FB
        ldx params+8
        ldy params+9
        jsr $FFD8               ; SAVE
done:   php
        sta result+1
        stx result+2
        sty result+3
        pla
        sta result+0
        lda $90
        sta result+4
        lda #$2A
        sta result+5
idle:   jmp idle
