; The small jump-table routines and the file and channel routines for the
; keyboard (0), the screen (3) and the serial bus (4-31). Files on the
; datasette (1; it has LOAD and SAVE, tape.s) and RS-232 (2) are not
; served: they answer "device not present".

; SETLFS: A = logical file, X = device, Y = secondary address.
setlfs: sta la
        stx fa
        sty sa
        rts

; SETNAM: A = name length, X/Y = its address.
setnam: sta fnlen
        stx fnadr
        sty fnadr+1
        rts

; READST: A = the status byte.
readst: lda status
; Sets bits of the status byte: A is ORed in.
udst:   ora status
        sta status
        rts

; SETMSG: A = message flags (bit 7 control messages, bit 6 error messages).
setmsg: sta msgflg
        lda status
        rts

; SETTMO: A = IEEE timeout flag (kept for programs; the serial bus has none).
settmo: sta timout
        rts

; MEMTOP / MEMBOT: carry set reads the limit into X/Y, carry clear sets it.
memtop: bcc @set
        ldx memsiz
        ldy memsiz+1
@set:   stx memsiz
        sty memsiz+1
        rts
membot: bcc @set
        ldx memstr
        ldy memstr+1
@set:   stx memstr
        sty memstr+1
        rts

; IOBASE: X/Y = the address of the I/O chips' registers (CIA 1).
iobase: ldx #<CIA1
        ldy #>CIA1
        rts

; SCREEN: X = columns, Y = rows.
screen: ldx #40
        ldy #25
        rts

; PLOT: carry set reads the cursor (X = row, Y = column), carry clear
; moves it there.
plot:   bcs @get
        stx tblx
        sty pntr
        jsr stupt
@get:   ldx tblx
        ldy pntr
        rts

; RDTIM: A/X/Y = the jiffy clock, least significant byte in A.
rdtim:  sei
        lda time+2
        ldx time+1
        ldy time
        cli
        rts

; SETTIM: sets the jiffy clock from A/X/Y, least significant byte in A.
settim: sei
        sta time+2
        stx time+1
        sty time
        cli
        rts

; UDTIM: the jiffy clock counts on, back to 0 after 24 hours; the RUN/STOP
; key's row is read into stkey.
udtim:  inc time+2
        bne @day
        inc time+1
        bne @day
        inc time
@day:   lda time
        cmp #$4F
        bne stopkey
        lda time+1
        cmp #$1A
        bne stopkey
        lda time+2
        cmp #$01
        bne stopkey
        lda #$00
        sta time
        sta time+1
        sta time+2
stopkey: lda CIA1+1
        cmp CIA1+1
        bne stopkey
        sta stkey
        rts

; STOP: Z set when RUN/STOP was down at the last clock tick; the channels
; are then reset and the keyboard buffer emptied.
stop:   lda stkey
        cmp #$7F
        bne @r
        php
        jsr clrchn
        lda #$00
        sta ndx
        plp
@r:     rts

; GETIN: one character from the input channel, 0 from an empty keyboard.
getin:  lda dfltn
        bne chrin
        jmp kbget

; CHRIN: one character from the input channel. Keeps X and Y.
chrin:  stx xsav
        tya
        pha
        lda dfltn
        bne @dev
        jsr kbdin
        jmp @r
@dev:   cmp #$03
        bne @ser
        jsr scrin
        jmp @r
@ser:   bcc @none           ; tape, RS-232
        lda status          ; the serial bus: a CR once the file has ended
        beq @acp
        lda #$0D
        bne @r
@acp:   jsr acptr
        jmp @r
@none:  lda #$00
@r:     sta data
        pla
        tay
        ldx xsav
        lda data
        clc
        rts

; CHROUT: A to the output channel. Keeps A, X and Y.
chrout: pha
        lda dflto
        cmp #$03
        bne @nscr
        pla
        jmp scrout
@nscr:  bcc @none           ; keyboard, tape, RS-232: nothing
        pla
        jmp ciout
@none:  pla
        clc
        rts

; Looks logical file X up in the table: Z set and the table index in X
; when it is open.
lookup: stx data
        ldx ldtnd
@l:     dex
        bmi @no
        lda lat,x
        cmp data
        bne @l
        rts
@no:    lda #$FF            ; Z clear
        rts

; Makes table entry X the current file: la, fa, sa.
setfile: lda lat,x
        sta la
        lda fat,x
        sta fa
        lda sat,x
        sta sa
        rts

; KERNAL errors: carry set and A = the error number; shown as
; "I/O ERROR #n" when error messages are on.
err1:   lda #1              ; too many files
        .byte $2C
err2:   lda #2              ; file open
        .byte $2C
err3:   lda #3              ; file not open
        .byte $2C
err4:   lda #4              ; file not found
        .byte $2C
err5:   lda #5              ; device not present
        .byte $2C
err6:   lda #6              ; not input file
        .byte $2C
err7:   lda #7              ; not output file
        .byte $2C
err8:   lda #8              ; missing file name
        .byte $2C
err9:   lda #9              ; illegal device number
        pha
        jsr clrchn
        bit msgflg
        bvc @quiet
        ldy #msg_ioerr - msgs
        jsr msgout
        pla
        pha
        ora #$30
        jsr chrout
@quiet: pla
        sec
        rts

; Prints message Y of the table below (up to its byte with bit 7 set).
msgout: lda msgs,y
        pha
        and #$7F
        jsr chrout
        iny
        pla
        bpl msgout
        clc
        rts

msgs:
msg_ioerr:  .byte $0D, "I/O ERROR ", '#' | $80
msg_search: .byte $0D, "SEARCHING FOR", ' ' | $80
msg_load:   .byte $0D, "LOADIN", 'G' | $80
msg_verify: .byte $0D, "VERIFYIN", 'G' | $80
msg_save:   .byte $0D, "SAVING", ' ' | $80
msg_srch:   .byte $0D, "SEARCHIN", 'G' | $80
msg_found:  .byte $0D, "FOUND", ' ' | $80
msg_play:   .byte $0D, "PRESS PLAY ON TAP", 'E' | $80
msg_rec:    .byte $0D, "PRESS RECORD & PLAY ON TAP", 'E' | $80
msg_ok:     .byte $0D, "O", 'K' | $80

; Prints the file name (control messages only).
prname: ldy #$00
@l:     cpy fnlen
        beq @r
        lda (fnadr),y
        jsr chrout
        iny
        bne @l
@r:     rts

; Prints a control message when BASIC runs in direct mode.
ctlmsg: bit msgflg
        bpl @r
        jsr msgout
@r:     rts

; OPEN: opens logical file la on device fa with secondary address sa and
; the name set by SETNAM.
open:   ldx la
        bne @la
        jmp err6
@la:    jsr lookup
        bne @new
        jmp err2
@new:   ldx ldtnd
        cpx #10
        bcc @room
        jmp err1
@room:  inc ldtnd
        lda la
        sta lat,x
        lda sa
        ora #$60
        sta sat,x
        sta sa
        lda fa
        sta fat,x
        beq @ok             ; keyboard
        cmp #$03
        beq @ok             ; screen
        bcc @nodev          ; tape, RS-232
        ; serial: with a name, the drive gets it on channel sa
        lda sa
        bmi @ok             ; no secondary address
        lda fnlen
        beq @ok
        jsr opensr
        bcs @nodev
@ok:    clc
        rts
@nodev: dec ldtnd
        jmp err5

; Sends the file name bytes to the listening device.
sendnam: ldy #$00
@l:     cpy fnlen
        beq @r
        lda (fnadr),y
        jsr ciout
        iny
        bne @l
@r:     rts

; CHKIN: logical file X becomes the input channel.
chkin:  jsr lookup
        bne err3b
        jsr setfile
        lda fa
        beq @set            ; keyboard
        cmp #$03
        beq @set
        bcc err5b           ; tape, RS-232
        jsr talk
        lda sa
        bpl @sa
        jsr tkatn           ; no secondary address: just turn the bus round
        jmp @chk
@sa:    jsr tksa
@chk:   lda status
        bmi err5b
        lda fa
@set:   sta dfltn
        clc
        rts
err5b:  jmp err5

; CHKOUT: logical file X becomes the output channel.
chkout: jsr lookup
        bne err3b
        jsr setfile
        lda fa
        bne @nk
        jmp err7            ; the keyboard takes no output
@nk:    cmp #$03
        beq @set
        bcc err5b
        jsr listen
        lda sa
        bpl @sa
        jsr scatn
        jmp @chk
@sa:    jsr secnd
@chk:   lda status
        bmi err5b
        lda fa
@set:   sta dflto
        clc
        rts
err3b:  jmp err3

; CLOSE: closes logical file A; a serial file gets its close command.
close:  tax
        jsr lookup
        bne @r              ; not open: nothing to do
        txa
        pha
        jsr setfile
        lda fa
        cmp #$04
        bcc @drop
        lda sa
        bmi @drop
        lda fa
        jsr listen
        lda sa
        and #$0F
        ora #$E0
        jsr secnd
        jsr unlsn
@drop:  pla                 ; the last entry moves into the freed slot
        tax
        dec ldtnd
        ldy ldtnd
        lda lat,y
        sta lat,x
        lda fat,y
        sta fat,x
        lda sat,y
        sta sat,x
@r:     clc
        rts

; CLRCHN: the serial devices get UNLISTEN / UNTALK; keyboard and screen
; become the channels again.
clrchn: lda #$03
        cmp dflto
        bcs @in
        jsr unlsn
@in:    lda #$03
        cmp dfltn
        bcs @set
        jsr untlk
@set:   lda #$03
        sta dflto
        lda #$00
        sta dfltn
        rts

; CLALL: forgets every open file and resets the channels.
clall:  lda #$00
        sta ldtnd
        jmp clrchn
