; Loads at $C000: reports through the debug cartridge port which RAM
; expansion answers: 1 an REU (a byte stashed and fetched back), 2 a GeoRAM
; (a byte written through its window in a selected page reads back in that
; page only), 0 none.
        .segment "CODE"
        .word $C000
        .org $C000
start:  sei
        lda #$A5                ; REU: stash $C100 (= $A5) to REU 0, fetch to $C101
        sta $C100
        lda #$00
        sta $C101
        sta $DF02
        sta $DF04
        sta $DF05
        sta $DF06
        sta $DF08
        lda #$C1
        sta $DF03
        lda #$01
        sta $DF07
        lda #$90                ; stash, at once
        sta $DF01
        lda #$01
        sta $DF02
        lda #$C1
        sta $DF03
        lda #$01
        sta $DF07
        lda #$00
        sta $DF08
        sta $DF04               ; the stash moved the REU address on
        lda #$91                ; fetch, at once
        sta $DF01
        lda $C101
        cmp #$A5
        bne geo
        lda #$01
        sta $D7FF
geo:    lda #$03                ; GeoRAM: page 3 of block 1 gets $5A at $DE10
        sta $DFFE
        lda #$01
        sta $DFFF
        lda #$5A
        sta $DE10
        lda #$04                ; page 4: must not show it
        sta $DFFE
        lda $DE10
        cmp #$5A
        beq none
        lda #$03
        sta $DFFE
        lda $DE10
        cmp #$5A
        bne none
        lda #$02
        sta $D7FF
none:   lda #$00
        sta $D7FF
idle:   jmp idle
