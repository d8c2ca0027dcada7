; Calls the EasyFlash's EAPI driver as a program using the cartridge does:
; copies the block from bank 0's ROMH ($B800) to $5000 (not where it was
; assembled, so EAPIInit must move it), initialises it and calls each
; function. What the calls return lands at $0340 on: the registers, or the
; processor status (carry = error) after the call. Ends with a write of 0 to
; $D7FF (the test's debug port).

RES     = $0340
EAPI    = $5000

        .segment "CODE"
        sei
        lda #$07                ; 16K: ROMH at $A000
        sta $DE02
        ldx #0
copy:   lda $B800,x
        sta EAPI,x
        lda $B900,x
        sta EAPI + $100,x
        lda $BA00,x
        sta EAPI + $200,x
        inx
        bne copy

        jsr EAPI + $14          ; EAPIInit
        sta RES + 0
        stx RES + 1
        sty RES + 2
        php
        pla
        sta RES + 3

        lda #5
        jsr EAPI + $1D          ; EAPISetBank
        lda #0
        jsr EAPI + $20          ; EAPIGetBank
        sta RES + 4

        lda #$00                ; bank 5, chip 0
        ldx #$23
        ldy #$81
        jsr EAPI + $17          ; EAPIWriteFlash
        php
        pla
        sta RES + 5
        lda #$5A                ; bank 5, chip 1
        ldx #$56
        ldy #$A4
        jsr EAPI + $17
        php
        pla
        sta RES + 6
        lda #$FF                ; a 1 over the 0 just programmed
        ldx #$23
        ldy #$81
        jsr EAPI + $17
        php
        pla
        sta RES + 7
        stx RES + 16            ; registers kept through a call
        sty RES + 17

        lda #9                  ; the sector of banks 8-15, chip 0
        ldy #$80
        jsr EAPI + $1A          ; EAPIEraseSector
        php
        pla
        sta RES + 8

        lda #5
        ldx #$55
        ldy #$A4
        jsr EAPI + $23          ; EAPISetPtr
        ldx #3
        ldy #0
        lda #0
        jsr EAPI + $26          ; EAPISetLen
        jsr EAPI + $29          ; EAPIReadFlashInc
        sta RES + 9
        jsr EAPI + $29
        sta RES + 10
        jsr EAPI + $29
        sta RES + 11
        jsr EAPI + $29          ; the length has run out
        php
        pla
        sta RES + 12

        lda #20                 ; the last byte of bank 20's ROML, then
        ldx #$FF                ; the first of bank 21's
        ldy #$9F
        jsr EAPI + $23
        lda #$11
        jsr EAPI + $2C          ; EAPIWriteFlashInc
        php
        pla
        sta RES + 13
        lda #$22
        jsr EAPI + $2C
        php
        pla
        sta RES + 14

        lda #$77
        jsr EAPI + $32          ; EAPIGetSlot
        sta RES + 15

        lda #0
        sta $D7FF
done:   jmp done
