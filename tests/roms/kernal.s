; VYN test KERNAL (8192 bytes at $E000).
;
; A test fixture of this project, not a replacement for the C64's KERNAL: just
; enough operating system to boot the emulated machine to a READY prompt, take
; keys and print text, so that tests run without the user's ROM images.
;
; It keeps the well-known locations programs and the emulator rely on:
; - reset at $FCE2, NMI entry $FE43, IRQ entry $FF48, vectors at $FFFA;
; - RAM vectors $0314 (IRQ), $0316 (BRK), $0318 (NMI), $0324 CHRIN,
;   $0326 CHROUT, $032A GETIN, $0330 LOAD, $0332 SAVE;
; - default IRQ handler at $EA31 and its exit at $EA81 (PLA/TAY/PLA/TAX/PLA/RTI);
; - keyboard buffer $0277, count $C6, maximum $0289, colour $0286,
;   cursor row $D6, column $D3, line pointer $D1/$D2, colour pointer $F3/$F4,
;   jiffy clock $A0-$A2, PAL flag $02A6;
; - the editor's wait-for-key loop inside $E5CD-$E5D4 (the emulator's idle
;   detection watches exactly that range);
; - LOAD continues at $F4A5 with $85 $93 and SAVE at $F5ED with $A5 $BA, the
;   device-dispatch points the emulator's disk traps look for. Without a trap
;   both fail with "device not present" (carry set, A = 5).
; - jump table: SCNKEY $FF9F, SETLFS $FFBA, SETNAM $FFBD, CHRIN $FFCF,
;   CHROUT $FFD2, LOAD $FFD5, SAVE $FFD8, RDTIM $FFDE, STOP $FFE1, GETIN $FFE4,
;   PLOT $FFF0; the others in $FF81-$FFF3 return with carry clear.
; On reset it starts a cartridge with the "CBM80" signature at $8004.

ndx     = $C6           ; keys in the buffer
kbuf    = $0277         ; keyboard buffer
xmax    = $0289         ; buffer size
color   = $0286         ; text colour
hibase  = $0288         ; screen page
palnts  = $02A6         ; 1 = PAL
shflag  = $028D         ; SHIFT held during the last scan
lstx    = $C5           ; matrix index of the last key seen (64 = none)
sfdx    = $CB           ; key found by the current scan
blnsw   = $CC
rvs     = $C7           ; reverse mode
pnt     = $D1           ; current screen line
pntr    = $D3           ; cursor column
tblx    = $D6           ; cursor row
user    = $F3           ; current colour RAM line
crsw    = $D0           ; non-zero while a screen line is being returned
lnlen   = $C8           ; length of that line
lnidx   = $CA           ; next column of it to return
stkey   = $91           ; STOP key row
time    = $A0           ; jiffy clock, 3 bytes, high first
status  = $90
verck   = $93
fnlen   = $B7
la      = $B8
sa      = $B9
fa      = $BA
fnadr   = $BB
ktmp    = $FB           ; scratch for the keyboard scan (free zero page)

cinv    = $0314

SCREEN  = $0400
COLRAM  = $D800

; ---------------------------------------------------------------------------
.segment "CODE"

; Processor port and CIAs.
ioinit: lda #$37
        sta $01
        lda #$2F
        sta $00
        lda #$7F
        sta $DC0D        ; no CIA interrupts
        sta $DD0D
        sta $DC00        ; keyboard: no column selected
        lda #$08         ; timers stopped, one-shot
        sta $DC0E
        sta $DD0E
        sta $DC0F
        sta $DD0F
        ldx #$00
        stx $DC03        ; port B: keyboard rows in
        dex
        stx $DC02        ; port A: keyboard columns out
        lda #$07
        sta $DD00        ; VIC bank 0, serial lines released
        lda #$3F
        sta $DD02
        lda $DC0D        ; drop anything pending
        lda $DD0D
        rts

; Clears zero page (but the port) and pages 2 and 3.
ramtas: lda #$00
        ldy #$02
@zp:    sta $0000,y
        iny
        bne @zp
@p23:   sta $0200,y
        sta $0300,y
        iny
        bne @p23
        lda #$04
        sta hibase
        lda #$00         ; memory bottom $0800, top $A000
        sta $0281
        sta $0283
        lda #$08
        sta $0282
        lda #$A0
        sta $0284
        rts

; RAM vectors $0314-$0333.
restor: ldy #$1F
@cp:    lda vectab,y
        sta cinv,y
        dey
        bpl @cp
        rts

vectab: .word irqdef, brkdef, nmidef
        .word noop, noop, noop, noop, noop    ; OPEN CLOSE CHKIN CHKOUT CLRCHN
        .word chrin_kb, chrout_scr, stop_kb, getin_kb
        .word noop, noop                       ; CLALL, USRCMD
        .word $F4A5, $F5ED                     ; LOAD, SAVE device dispatch

vicinit: .byte $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00
        .byte $00,$1B,$00,$00,$00,$00,$C8,$00,$14,$0F,$00,$00,$00,$00,$00,$00
        .byte $0E,$06,$01,$02,$03,$04,$00,$01,$02,$03,$04,$05,$06,$07,$0C
VICINIT_LEN = * - vicinit

; Screen editor and VIC-II set-up, PAL/NTSC detection, 60 Hz timer.
cint:   ldx #VICINIT_LEN - 1
@vic:   lda vicinit,x
        sta $D000,x
        dex
        bpl @vic
        lda #14
        sta color
        lda #10
        sta xmax
        lda #64
        sta lstx
        lda #$00
        sta ndx
        sta rvs
        sta crsw
        jsr clrscr
        ; The raster compare line 311 exists only on PAL chips: arm it, wait
        ; a little more than one PAL frame and look at the raster latch.
        lda #$37
        sta $D012
        lda #$9B
        sta $D011
        lda #$0F
        sta $D019
        ldy #17
        ldx #0
@wait:  dex
        bne @wait
        dey
        bne @wait
        lda $D019
        and #$01
        sta palnts
        lda #$1B
        sta $D011
        lda #$00
        sta $D012
        lda #$0F
        sta $D019
        ; fall through
; CIA 1 timer A: the 60 Hz interrupt for the keyboard and the clock.
settim: ldx palnts
        lda timlo,x
        sta $DC04
        lda timhi,x
        sta $DC05
        lda #$81
        sta $DC0D
        lda #$11         ; start, force load, continuous
        sta $DC0E
        rts

timlo:  .byte <17045, <16421     ; NTSC, PAL: clock / 60
timhi:  .byte >17045, >16421

; Screen line pointers for row tblx.
setpnt: ldx tblx
        lda rowlo,x
        sta pnt
        sta user
        lda rowhi,x
        clc
        adc hibase
        sta pnt+1
        lda rowhi,x
        clc
        adc #>COLRAM
        sta user+1
        rts

rowlo:
.repeat 25, i
        .byte <(i * 40)
.endrepeat
rowhi:
.repeat 25, i
        .byte >(i * 40)
.endrepeat

; Clear the screen to spaces in the text colour and home the cursor.
clrscr: lda #$00
        sta tblx
        sta pntr
@row:   jsr setpnt
        jsr clrline
        inc tblx
        lda tblx
        cmp #25
        bne @row
        lda #$00
        sta tblx
        jmp setpnt

; Clear the line at pnt/user.
clrline: ldy #39
@c:     lda #$20
        sta (pnt),y
        lda color
        sta (user),y
        dey
        bpl @c
        rts

; Scroll the screen and colour RAM up by one row; the last row is cleared.
scroll: lda #$00
        sta tblx
@row:   jsr setpnt
        lda pnt
        clc
        adc #40
        sta ktmp
        lda pnt+1
        adc #0
        sta ktmp+1
        lda user
        clc
        adc #40
        sta ktmp+2
        lda user+1
        adc #0
        sta ktmp+3
        ldy #39
@cp:    lda (ktmp),y
        sta (pnt),y
        lda (ktmp+2),y
        sta (user),y
        dey
        bpl @cp
        inc tblx
        lda tblx
        cmp #24
        bne @row
        jsr setpnt
        jmp clrline

; Cursor to the start of the next row, scrolling at the bottom.
newline: lda #$00
        sta pntr
        sta rvs
        inc tblx
        lda tblx
        cmp #25
        bcc @ok
        jsr scroll
        lda #24
        sta tblx
@ok:    jmp setpnt

; The screen's CHROUT: prints the PETSCII character in A. Keeps A, X and Y.
chrout_scr:
        pha
        txa
        pha
        tya
        pha
        tsx
        lda $0103,x
        jsr putc
        pla
        tay
        pla
        tax
        pla
        clc
        rts

putc:   ldx #NCTL - 1
@ctl:   cmp ctlcode,x
        beq @go
        dex
        bpl @ctl
        ldx #15
@col:   cmp colcodes,x
        beq @setcol
        dex
        bpl @col
        ; printable ranges to screen codes
        cmp #$20
        bcc @done
        cmp #$40
        bcc @store       ; $20-$3F as they are
        cmp #$60
        bcc @sub40       ; $40-$5F -> $00-$1F
        cmp #$80
        bcc @sub20       ; $60-$7F -> $40-$5F
        cmp #$A0
        bcc @done
        cmp #$C0
        bcc @sub40       ; $A0-$BF -> $60-$7F
        cmp #$FF
        beq @pi
        sec
        sbc #$80         ; $C0-$FE -> $40-$7E
        jmp @store
@pi:    lda #$5E
        jmp @store
@sub20: sec
        sbc #$20
        jmp @store
@sub40: sec
        sbc #$40
@store: ldx rvs
        beq @norvs
        ora #$80
@norvs: ldy pntr
        sta (pnt),y
        lda color
        sta (user),y
        jmp crright
@done:  rts
@setcol: stx color
        rts
@go:    lda ctlhi,x
        pha
        lda ctllo,x
        pha
        rts

ctlcode: .byte $0D,   $8D,   $93,    $13,    $11,    $91,  $1D,     $9D
        .byte $14,   $12,   $92,    $0E,    $8E
NCTL = * - ctlcode
; Handlers in the order of ctlcode, less one: RTS adds it back.
ctllo:  .lobytes newline-1, newline-1, clrscr-1, crhome-1, crdown-1, crup-1, crright-1
        .lobytes crleft-1, crdel-1, rvson-1, rvsoff-1, lower-1, upper-1
ctlhi:  .hibytes newline-1, newline-1, clrscr-1, crhome-1, crdown-1, crup-1, crright-1
        .hibytes crleft-1, crdel-1, rvson-1, rvsoff-1, lower-1, upper-1

crright: inc pntr
        lda pntr
        cmp #40
        bcc crdone
        jmp newline
crdone: rts
crhome: lda #$00
        sta tblx
        sta pntr
        jmp setpnt
crdown: lda pntr
        pha
        jsr newline
        pla
        sta pntr
        rts
crup:   lda tblx
        beq crdone
        dec tblx
        jmp setpnt
crleft: lda pntr
        beq crdone
        dec pntr
        rts
crdel:  lda pntr
        beq crdone
        dec pntr
        ldy pntr
        lda #$20
        sta (pnt),y
        rts
rvson:  lda #$01
        sta rvs
        rts
rvsoff: lda #$00
        sta rvs
        rts
lower:  lda #$17
        sta $D018
        rts
upper:  lda #$15
        sta $D018
        rts

; PETSCII colour codes in colour order 0-15.
colcodes: .byte $90,$05,$1C,$9F,$9C,$1E,$1F,$9E,$81,$95,$96,$97,$98,$99,$9A,$9B

; Takes the first key from the buffer into A (buffer not empty, IRQ off).
getkey: ldy kbuf
        ldx #$00
@shift: lda kbuf+1,x
        sta kbuf,x
        inx
        cpx ndx
        bne @shift
        dec ndx
        tya
        rts

; The keyboard's CHRIN: edits a screen line until RETURN, then returns the
; line's characters one per call, followed by $0D.
chrin_kb:
        txa
        pha
        tya
        pha
        jsr chrin_in
        sta $D7
        pla
        tay
        pla
        tax
        lda $D7
        clc
        rts

chrin_in:
        lda crsw
        beq @edit
        jmp retline
@edit:  cli
        jmp edwait

noop:   clc
        rts

; ---------------------------------------------------------------------------
; The editor's wait-for-key loop. While the editor waits the CPU never leaves
; $E5CD-$E5D4 (but for interrupts).
.segment "EDITWAIT"
edwait: lda ndx          ; $E5CD
        sta blnsw        ; $E5CF
        nop              ; $E5D1
        nop              ; $E5D2
        nop              ; $E5D3
        beq edwait       ; $E5D4

; ---------------------------------------------------------------------------
.segment "CODE2"
        sei
        jsr getkey
        cli
        cmp #$0D
        beq @eol
        jsr putc
        jmp edwait
@eol:   ldy #39          ; the line ends after its last non-space
@trim:  lda (pnt),y
        cmp #$20
        bne @end
        dey
        bpl @trim
@end:   iny
        sty lnlen
        lda #$00
        sta lnidx
        lda #$01
        sta crsw
        ; fall through

; Next character of the line being returned.
retline:
        ldy lnidx
        cpy lnlen
        bcs @last
        inc lnidx
        lda (pnt),y
        and #$7F
        cmp #$20
        bcc @add40       ; $00-$1F -> $40-$5F
        cmp #$40
        bcc @ok          ; $20-$3F as they are
        cmp #$60
        bcc @add80       ; $40-$5F -> $C0-$DF
        clc
        adc #$40         ; $60-$7F -> $A0-$BF
        clc
        rts
@add80: ora #$80
        clc
        rts
@add40: ora #$40
@ok:    clc
        rts
@last:  lda #$00
        sta crsw
        jsr newline
        lda #$0D
        clc
        rts

; The keyboard's GETIN: a key from the buffer, or 0.
getin_kb:
        lda ndx
        beq @none
        sei
        jsr getkey
        cli
@none:  clc
        rts

stop_kb: lda stkey
        cmp #$7F         ; Z set while RUN/STOP is held
        clc
        rts

; BRK: back to BASIC's warm start.
brkdef: ldx #$FF
        txs
        cli
        jmp ($A002)

; NMI: acknowledge CIA 2 and return. Programs hook $0318 for more.
nmidef: pha
        txa
        pha
        tya
        pha
        lda $DD0D
        jmp irqexit

; ---------------------------------------------------------------------------
; Default IRQ: clock, keyboard, acknowledge CIA 1.
.segment "IRQDEF"
irqdef: jsr udtim
        jsr scnkey
        lda $DC0D
        jmp irqexit

.segment "IRQEXIT"
irqexit: pla
        tay
        pla
        tax
        pla
        rti

; ---------------------------------------------------------------------------
; Keyboard scan: one key per scan, no auto-repeat. Columns are driven low one
; at a time on CIA 1 port A; a pressed key pulls its port B line low.
.segment "SCNKEY"
scnkey: lda #64
        sta sfdx
        lda #$00
        sta shflag
        sta $DC00
        lda $DC01
        cmp #$FF
        beq @found       ; nothing pressed at all
        ldx #$00         ; x = matrix index
        lda #$FE
        sta ktmp         ; column select pattern
@col:   lda ktmp
        sta $DC00
        lda $DC01
        eor #$FF
        sta ktmp+1       ; rows pressed in this column
        ldy #8
@row:   lsr ktmp+1
        bcc @next
        cpx #15          ; left SHIFT
        beq @shift
        cpx #52          ; right SHIFT
        beq @shift
        cpx #58          ; CTRL and C= are not keys of their own here
        beq @next
        cpx #61
        beq @next
        stx sfdx
        jmp @next
@shift: lda #$01
        sta shflag
@next:  inx
        dey
        bne @row
        sec
        rol ktmp
        bcs @col
@found: lda #$7F
        sta $DC00
        lda sfdx
        cmp lstx
        beq @rts
        sta lstx
        cmp #64
        beq @rts
        tax
        lda shflag
        beq @plain
        lda keyshift,x
        jmp @put
@plain: lda keyplain,x
@put:   beq @rts
        ldx ndx
        cpx xmax
        bcs @rts
        sta kbuf,x
        inc ndx
@rts:   rts

; Jiffy clock and STOP key row.
udtim:  inc time+2
        bne @st
        inc time+1
        bne @st
        inc time
@st:    lda #$7F
        sta $DC00
        lda $DC01
        sta stkey
        rts

; ---------------------------------------------------------------------------
.segment "CODE3"

; PETSCII of each matrix position (index = port A line * 8 + port B line).
keyplain:
        .byte $14,$0D,$1D,$88,$85,$86,$87,$11   ; DEL RETURN CRSR-RT F7 F1 F3 F5 CRSR-DN
        .byte "3","W","A","4","Z","S","E",$00
        .byte "5","R","D","6","C","F","T","X"
        .byte "7","Y","G","8","B","H","U","V"
        .byte "9","I","J","0","M","K","O","N"
        .byte "+","P","L","-",".",":","@",","
        .byte $5C,"*",";",$13,$00,"=",$5E,"/"   ; pound * ; HOME RSHIFT = up-arrow /
        .byte "1",$5F,$00,"2"," ",$00,"Q",$03   ; 1 left-arrow CTRL 2 SPACE C= Q STOP
keyshift:
        .byte $94,$8D,$9D,$8C,$89,$8A,$8B,$91   ; INS S-RETURN CRSR-LF F8 F2 F4 F6 CRSR-UP
        .byte "#",$D7,$C1,"$",$DA,$D3,$C5,$00
        .byte "%",$D2,$C4,"&",$C3,$C6,$D4,$D8
        .byte "'",$D9,$C7,"(",$C2,$C8,$D5,$D6
        .byte ")",$C9,$CA,"0",$CD,$CB,$CF,$CE
        .byte $DB,$D0,$CC,$DD,">","[",$BA,"<"
        .byte $A9,$C0,"]",$93,$00,"=",$DE,"?"
        .byte "!",$5F,$00,$22," ",$00,$D1,$83

setlfs: sta la
        stx fa
        sty sa
        rts

setnam: sta fnlen
        stx fnadr
        sty fnadr+1
        rts

rdtim:  sei
        lda time+2
        ldx time+1
        ldy time
        cli
        rts

plot:   bcc @set
        ldx tblx
        ldy pntr
        rts
@set:   stx tblx
        sty pntr
        jsr setpnt
        clc
        rts

; ---------------------------------------------------------------------------
; LOAD: A = 0 load / 1 verify, X/Y = address for secondary address 0.
.segment "LOADDEV"
load:   stx $C3          ; $F49E
        sty $C4
        jmp ($0330)      ; -> $F4A5
        sta verck        ; $F4A5: $85 $93
        lda #$00
        sta status
        lda #$05         ; no device answers here
        sec
        rts

; SAVE: A = zero-page pointer to the start address, X/Y = end address.
.segment "SAVEDEV"
save:   stx $AE          ; $F5DD
        sty $AF
        tax
        lda $00,x
        sta $C1
        lda $01,x
        sta $C2
        jmp ($0332)      ; -> $F5ED
        lda fa           ; $F5ED: $A5 $BA
        lda #$05
        sec
        rts

; ---------------------------------------------------------------------------
.segment "RESET"
reset:  ldx #$FF
        sei
        txs
        cld
        ldx #5
@cart:  lda $8003,x
        cmp cbm80-1,x
        bne @nocart
        dex
        bne @cart
        jmp ($8000)
@nocart: jsr ioinit
        jsr ramtas
        jsr restor
        jsr cint
        cli
        jmp ($A000)

cbm80:  .byte $C3,$C2,$CD,"80"

; ---------------------------------------------------------------------------
.segment "NMIENTRY"
nmi:    sei              ; $FE43
        jmp ($0318)

.segment "IRQENTRY"
irq:    pha              ; $FF48
        txa
        pha
        tya
        pha
        tsx
        lda $0104,x
        and #$10
        beq @hw
        jmp ($0316)
@hw:    jmp (cinv)

; ---------------------------------------------------------------------------
; Jump table. Entries that this KERNAL does not provide return carry clear.
.segment "JUMPS"
        jmp cint         ; $FF81 CINT
        jmp ioinit       ; $FF84 IOINIT
        jmp ramtas       ; $FF87 RAMTAS
        jmp restor       ; $FF8A RESTOR
        jmp noop         ; $FF8D VECTOR
        jmp noop         ; $FF90 SETMSG
        jmp noop         ; $FF93 SECOND
        jmp noop         ; $FF96 TKSA
        jmp noop         ; $FF99 MEMTOP
        jmp noop         ; $FF9C MEMBOT
        jmp scnkey       ; $FF9F SCNKEY
        jmp noop         ; $FFA2 SETTMO
        jmp noop         ; $FFA5 ACPTR
        jmp noop         ; $FFA8 CIOUT
        jmp noop         ; $FFAB UNTLK
        jmp noop         ; $FFAE UNLSN
        jmp noop         ; $FFB1 LISTEN
        jmp noop         ; $FFB4 TALK
        jmp noop         ; $FFB7 READST
        jmp setlfs       ; $FFBA SETLFS
        jmp setnam       ; $FFBD SETNAM
        jmp ($031A)      ; $FFC0 OPEN
        jmp ($031C)      ; $FFC3 CLOSE
        jmp ($031E)      ; $FFC6 CHKIN
        jmp ($0320)      ; $FFC9 CHKOUT
        jmp ($0322)      ; $FFCC CLRCHN
        jmp ($0324)      ; $FFCF CHRIN
        jmp ($0326)      ; $FFD2 CHROUT
        jmp load         ; $FFD5 LOAD
        jmp save         ; $FFD8 SAVE
        jmp noop         ; $FFDB SETTIM
        jmp rdtim        ; $FFDE RDTIM
        jmp ($0328)      ; $FFE1 STOP
        jmp ($032A)      ; $FFE4 GETIN
        jmp ($032C)      ; $FFE7 CLALL
        jmp udtim        ; $FFEA UDTIM
        jmp noop         ; $FFED SCREEN
        jmp plot         ; $FFF0 PLOT
        jmp noop         ; $FFF3 IOBASE

.segment "VECTORS"
        .word nmi, reset, irq
