; VYN's free KERNAL (8192 bytes at $E000).
;
; Written for VYN from the C64's documented programming interfaces: the
; jump table at $FF81-$FFF3 with each routine's register interface, the
; hardware and RAM vectors with their defaults, the zero-page and page 2-3
; variables in their documented places, and the entry points programs jump
; to directly at their documented addresses. Everything between those
; fixed points is this KERNAL's own.
;
; Parts: init.s (reset, IOINIT, RAMTAS, RESTOR, CINT), editor.s (screen
; output), input.s (line input), keyboard.s (the 60 Hz scan), io.s (files,
; channels and the small routines), serial.s (the serial bus), loadsave.s
; (LOAD and SAVE on the serial bus), tape.s, tape_io.s and tape_save.s (LOAD
; and SAVE on the datasette).

.include "vars.inc"
.include "tape.inc"

; Pads to a documented address; the assembly fails if code ran past it.
.macro AT addr
  .out .sprintf("  %5d bytes free before $%04X", addr - *, addr)
  .if * > addr
    .error .sprintf("code runs past $%04X", addr)
  .endif
  .res addr - *, $AA
.endmacro

.segment "CODE"
.org $E000

.include "editor.s"

        AT $E544
        jmp clrscr          ; clear the screen
        AT $E566
        jmp home            ; cursor home

; The editor waits for a key. While it does the CPU stays within
; $E5CD-$E5D4 but for interrupts, and the cursor blinks.
kbwait: lda #$01
        sta blnct           ; the cursor shows at the next tick
        AT $E5CD
edwait: lda ndx
        sta blnsw           ; blinks while the buffer is empty
        beq edwait
        sei
        lda blnon
        beq @off
        ldy pntr            ; the cursor was shown: the cell comes back
        lda gdbln
        sta (pnt),y
        lda gdcol
        sta (user),y
        lda #$00
        sta blnon
@off:   jsr getkey
        cli
        cmp #$83            ; SHIFT+RUN/STOP types LOAD and RUN
        bne @key
        ldx #RUNTXT_LEN
        stx ndx
@cp:    lda runtxt-1,x
        sta keyd-1,x
        dex
        bne @cp
        jmp edwait
@key:   jmp kbkey

.include "input.s"

        AT $E716
        jmp scrout          ; put a character on the screen

.include "init.s"
.include "tape_io.s"

; ---------------------------------------------------------------------------
; The default IRQ handler (vector $0314): the clock, the cursor blink and
; the keyboard, 60 times a second.
        AT $EA31
irqdef: jsr udtim
        lda blnsw
        bne @noblink
        dec blnct
        bne @noblink
        lda #20
        sta blnct
        ldy pntr
        lsr blnon
        bcs @hide
        inc blnon
        lda (pnt),y
        sta gdbln
        eor #$80
        sta (pnt),y
        lda (user),y
        sta gdcol
        lda color
        sta (user),y
        bne @noblink
@hide:  lda gdbln
        sta (pnt),y
        lda gdcol
        sta (user),y
@noblink:
        lda cas1            ; no tape routine holds it: the motor stays off
        bne @motor
        lda $01
        ora #$20
        sta $01
@motor: jsr scnkey
        AT $EA7E
irqack: lda CIA1+$0D        ; acknowledges CIA 1
        AT $EA81
irqexit: pla
        tay
        pla
        tax
        pla
        rti

        AT $EA87
.include "keyboard.s"

; The key decoder lies where the keylog vector's default points.
.assert keydec = $EB48, error, "keydec must sit at $EB48"

.include "io.s"
.include "tape_save.s"

; ---------------------------------------------------------------------------
; The RAM vectors' documented defaults.
        AT $F13E
        jmp getin
        AT $F157
        jmp chrin
        AT $F1CA
        jmp chrout
        AT $F20E
        jmp chkin
        AT $F250
        jmp chkout
        AT $F291
        jmp close
        AT $F32F
        jmp clall
        AT $F333
        jmp clrchn
        AT $F34A
        jmp open

; LOAD: A = 0 load, 1 verify; X/Y the address for secondary address 0.
        AT $F49E
load:   stx memuss
        sty memuss+1
        jmp (iload)
        AT $F4A5
loaddisp: sta verck         ; $85 $93: the device dispatch behind the vector
        lda #$00
        sta status
        lda fa
        beq @illeg
        cmp #$03
        beq @illeg
        bcc @low
        jmp loadser
@low:   cmp #$01
        bne @nodev
        jmp loadtp
@illeg: jmp err9
@nodev: jmp err5

; SAVE: A = zero-page address of the start pointer, X/Y the end address.
        AT $F5DD
save:   stx eal
        sty eal+1
        tax
        lda $00,x
        sta stal
        lda $01,x
        sta stal+1
        jmp (isave)
        AT $F5ED
savedisp: lda fa            ; $A5 $BA: the device dispatch behind the vector
        beq @illeg
        cmp #$03
        beq @illeg
        bcc @low
        lda #$00
        sta status
        jmp saveser
@low:   cmp #$01
        bne @nodev
        lda #$00
        sta status
        jmp savetp
@illeg: jmp err9
@nodev: jmp err5

        AT $F69B
        jmp udtim
        AT $F6DD
        jmp rdtim
        AT $F6E4
        jmp settim
        AT $F6ED
        jmp stop

.include "serial.s"
.include "loadsave.s"
.include "tape.s"

; ---------------------------------------------------------------------------
; Power-on and reset.
        AT $FCE2
reset:  ldx #$FF
        sei
        txs
        cld
        jsr cartchk
        bne @cold
        jmp ($8000)
@cold:  jsr ioinit
        jsr ramtas
        jsr restor
        jsr cint
        cli
        jmp ($A000)

        AT $FD15
        jmp restor
        AT $FD1A
        jmp vector
        AT $FD50
        jmp ramtas
        AT $FDA3
        jmp ioinit
        AT $FDF9
        jmp setnam
        AT $FE00
        jmp setlfs
        AT $FE07
        jmp readst
        AT $FE18
        jmp setmsg
        AT $FE21
        jmp settmo
        AT $FE25
        jmp memtop
        AT $FE34
        jmp membot

; NMI: the hardware vector's entry, then the default handler (vector
; $0318): a cartridge that starts itself gets it; RESTORE with RUN/STOP
; held is a warm start.
        AT $FE43
nmi:    sei
        jmp (nminv)
        AT $FE47
nmidef: pha
        txa
        pha
        tya
        pha
        lda CIA2+$0D        ; acknowledges CIA 2
        bmi nmiexit         ; a CIA 2 interrupt, not RESTORE
        jsr cartchk
        bne @nocart
        jmp ($8002)
@nocart: lda #$7F
        sta CIA1+$00
        jsr stopkey
        jsr stop
        bne nmiexit
; BRK (vector $0316) and RUN/STOP+RESTORE: vectors, chips and screen
; editor set up again, then BASIC's warm start.
        AT $FE66
brkdef: jsr restor
        jsr ioinit
        jsr cint
        jmp ($A002)

        AT $FEBC
nmiexit: pla
        tay
        pla
        tax
        pla
        rti

; ---------------------------------------------------------------------------
; IRQ and BRK enter here; A, X and Y are pushed, then the IRQ vector
; ($0314) or, for BRK, the BRK vector ($0316) is taken.
        AT $FF48
irq:    pha
        txa
        pha
        tya
        pha
        tsx
        lda $0104,x         ; the status pushed by the interrupt
        and #$10
        beq @hw
        jmp (cbinv)
@hw:    jmp (cinv)
        AT $FF5B
cint:   jmp cintx

; ---------------------------------------------------------------------------
; The jump table.
        AT $FF81
        jmp cint            ; $FF81 CINT
        jmp ioinit          ; $FF84 IOINIT
        jmp ramtas          ; $FF87 RAMTAS
        jmp restor          ; $FF8A RESTOR
        jmp vector          ; $FF8D VECTOR
        jmp setmsg          ; $FF90 SETMSG
        jmp secnd           ; $FF93 SECOND
        jmp tksa            ; $FF96 TKSA
        jmp memtop          ; $FF99 MEMTOP
        jmp membot          ; $FF9C MEMBOT
        jmp scnkey          ; $FF9F SCNKEY
        jmp settmo          ; $FFA2 SETTMO
        jmp acptr           ; $FFA5 ACPTR
        jmp ciout           ; $FFA8 CIOUT
        jmp untlk           ; $FFAB UNTLK
        jmp unlsn           ; $FFAE UNLSN
        jmp listen          ; $FFB1 LISTEN
        jmp talk            ; $FFB4 TALK
        jmp readst          ; $FFB7 READST
        jmp setlfs          ; $FFBA SETLFS
        jmp setnam          ; $FFBD SETNAM
        jmp (iopen)         ; $FFC0 OPEN
        jmp (iclose)        ; $FFC3 CLOSE
        jmp (ichkin)        ; $FFC6 CHKIN
        jmp (ickout)        ; $FFC9 CHKOUT
        jmp (iclrch)        ; $FFCC CLRCHN
        jmp (ibasin)        ; $FFCF CHRIN
        jmp (ibsout)        ; $FFD2 CHROUT
        jmp load            ; $FFD5 LOAD
        jmp save            ; $FFD8 SAVE
        jmp settim          ; $FFDB SETTIM
        jmp rdtim           ; $FFDE RDTIM
        jmp (istop)         ; $FFE1 STOP
        jmp (igetin)        ; $FFE4 GETIN
        jmp (iclall)        ; $FFE7 CLALL
        jmp udtim           ; $FFEA UDTIM
        jmp screen          ; $FFED SCREEN
        jmp plot            ; $FFF0 PLOT
        jmp iobase          ; $FFF3 IOBASE

        AT $FFFA
        .word nmi, reset, irq
