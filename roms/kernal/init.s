; Start-up: the chips, memory, vectors and the screen editor.

; IOINIT: CIAs, SID, processor port and the serial bus lines.
ioinit: lda #$7F
        sta CIA1+$0D        ; no CIA interrupts
        sta CIA2+$0D
        sta CIA1+$00        ; keyboard: RUN/STOP column selected
        lda #$08            ; timers stopped, one-shot
        sta CIA1+$0E
        sta CIA2+$0E
        sta CIA1+$0F
        sta CIA2+$0F
        ldx #$00
        stx CIA1+$03        ; port B: keyboard rows in
        stx CIA2+$03        ; user port in
        stx SID+$18         ; volume 0
        dex
        stx CIA1+$02        ; port A: keyboard columns out
        lda #$07            ; VIC bank 0, serial lines released, TXD high
        sta CIA2+$00
        lda #$3F
        sta CIA2+$02
        lda #$E7            ; cassette motor off, BASIC, KERNAL and I/O in
        sta $01
        lda #$2F
        sta $00
        lda CIA1+$0D        ; drop anything pending
        lda CIA2+$0D
; The 60 Hz interrupt from CIA 1 timer A, by the PAL/NTSC flag.
settmr: ldx palnts
        lda tmrlo,x
        sta CIA1+$04
        lda tmrhi,x
        sta CIA1+$05
        lda #$81
        sta CIA1+$0D
        lda CIA1+$0E
        and #$80            ; keeps the TOD's 50/60 Hz choice
        ora #$11            ; start, force load, continuous
        sta CIA1+$0E
        rts

tmrlo:  .byte <17045, <16421     ; NTSC, PAL: clock / 60
tmrhi:  .byte >17045, >16421

; RAMTAS: clears zero page and pages 2 and 3, finds the top of RAM, sets
; the memory limits, the tape buffer and the screen page.
ramtas: lda #$00
        tay
@clr:   sta $0002,y
        sta $0200,y
        sta $0300,y
        iny
        bne @clr
        ldx #<TBUFFR
        stx tape1
        ldx #>TBUFFR
        stx tape1+1
        ; RAM ends where a byte stops keeping what is written: below the
        ; BASIC ROM, or at the end of memory. Each page's first byte is
        ; tried with two patterns and put back.
        lda #$08
        sta sal+1
        sty sal
@page:  inc sal+1
        lda sal+1
        cmp #$D0
        beq @top            ; I/O and ROM from here on
        lda (sal),y
        tax
        lda #$55
        sta (sal),y
        cmp (sal),y
        bne @restore
        lda #$AA
        sta (sal),y
        cmp (sal),y
        bne @restore
        txa
        sta (sal),y
        jmp @page
@restore: txa
        sta (sal),y
@top:   ldx #$00
        ldy sal+1
        clc
        jsr memtop
        ldx #$00
        ldy #$08
        clc
        jsr membot
        lda #$04
        sta hibase
        rts

; RESTOR: the RAM vectors $0314-$0333 get their defaults.
restor: ldx #<vectab
        ldy #>vectab
        clc
; VECTOR: carry clear copies the 32 bytes at X/Y into the RAM vectors, carry
; set copies the vectors there.
vector: stx sal
        sty sal+1
        ldy #$1F
@cp:    lda cinv,y
        bcs @out
        lda (sal),y
        sta cinv,y
        bcc @next
@out:   sta (sal),y
@next:  dey
        bpl @cp
        rts

vectab: .word irqdef, brkdef, nmidef
        .word open, close, chkin, chkout, clrchn
        .word chrin, chrout, stop, getin, clall
        .word brkdef                              ; USRCMD
        .word loaddisp, savedisp

; The VIC-II's registers after CINT: no sprites, 25 rows of 40 columns of
; text, screen at $0400, character set 1, light blue border, blue screen.
vicinit: .byte $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
        .byte $00,$1B,$00,$00,$00,$00,$C8,$00,$14,$0F,$00,$00,$00,$00,$00,$00
        .byte $0E,$06,$01,$02,$03,$04,$00,$01,$02,$03,$04,$05,$06,$07
VICINIT_LEN = * - vicinit

; CINT: the VIC-II, the screen editor's variables, a clear screen; the
; PAL/NTSC flag and the 60 Hz interrupt.
cintx:  ldx #VICINIT_LEN - 1
@vic:   lda vicinit,x
        sta VIC,x
        dex
        bpl @vic
        ldx #$00
        stx mode
        stx ndx
        stx rvs
        stx crsw
        stx qtsw
        stx insrt
        stx blnon
        stx rptflg
        stx dfltn
        lda #$03
        sta dflto
        lda #$0E
        sta color
        lda #$0A
        sta xmax
        lda #$10
        sta delay
        lda #$04
        sta kount
        lda #KEY_NONE
        sta lstx
        sta sfdx
        lda #<keydec
        sta keylog
        lda #>keydec
        sta keylog+1
        lda #$01
        sta blnsw           ; no blinking until the editor waits
        lda #20
        sta blnct
        lda hibase
        bne @page
        lda #$04
        sta hibase
@page:  jsr clrscr
        ; A PAL VIC-II counts 312 lines, the NTSC ones 262 or 263: the
        ; raster counter's low byte goes past $10 while bit 8 is set only
        ; on PAL. Watch one pass through the lines from 256 on.
@w1:    bit VIC+$11
        bmi @w1
@w2:    bit VIC+$11
        bpl @w2
        lda #$00
@w3:    cmp VIC+$12
        bcs @low
        lda VIC+$12
@low:   bit VIC+$11
        bmi @w3
        ldx #$00
        cmp #$10
        bcc @ntsc
        inx
@ntsc:  stx palnts
        jmp settmr

; A cartridge that starts itself carries "CBM80" at $8004. Z set if so.
cartchk: ldx #5
@c:     lda $8003,x
        cmp cbm80-1,x
        bne @r
        dex
        bne @c
@r:     rts
cbm80:  .byte $C3,$C2,$CD,"80"
