; VYN BASIC: the statements.
;
; A statement's routine is entered with CHRGET past its token (A and the
; flags as CHRGET leaves them) and returns with the text pointer on the ':'
; or 0 that ends the statement; the statement loop checks that.

.include "basic.inc"

.segment "CODE"

; Runs the statement at CHRGOT (A and flags from CHRGET).
execute: beq @r          ; an empty statement
        sec
        sbc #$80
        bcc @let         ; no keyword: an assignment
        cmp #TOK_NEW - $80 + 1
        bcs @other
        asl
        tay
        lda stmtab+1,y
        pha
        lda stmtab,y
        pha
        jmp chrget
@other: cmp #TOK_GO - $80
        bne @bad
        jsr chrget       ; GO TO
        cmp #TOK_TO
        bne @bad
        jsr chrget
        jmp goto
@let:   jmp stlet
@bad:   jmp syntax
@r:     rts

; Statements that are not there yet end in a syntax error.
notyet = syntax

; END
stend:  bne @bad
        pla              ; not back to the statement loop
        pla
        jmp endprg
@bad:   jmp syntax

; STOP
ststop: bne @bad
        ldx #ERR_BREAK
        jmp brkstop
@bad:   jmp syntax

; CONT: on where END, STOP or RUN/STOP left off.
stcont: bne @bad
        lda oldtxt+1
        bne @ok
        ldx #ERR_CANT_CONT
        jmp error
@ok:    sta txtptr+1
        lda oldtxt
        sta txtptr
        lda oldlin
        sta curlin
        lda oldlin+1
        sta curlin+1
        lda #$00
        jsr SETMSG
        pla
        pla
        jmp newstt
@bad:   jmp syntax

; GOTO line
goto:   bcs @bad         ; needs a line number
        jsr linget
        jsr fndlin
        bcc @undef
        pla              ; leave this statement for the line's start
        pla
        jmp runlow
@undef: ldx #ERR_UNDEF_STMT
        jmp error
@bad:   jmp syntax

; RUN [line]: clears the variables and starts the program.
strun:  php
        jsr clearc
        plp
        beq @start
        bcs @bad
        jsr linget
        jsr fndlin
        bcs @go
        ldx #ERR_UNDEF_STMT
        jmp error
@bad:   jmp syntax
@start: lda txttab
        sta lowtr
        lda txttab+1
        sta lowtr+1
@go:    ldx #$FA
        txs
        jmp runlow

; IF expression THEN line / statement, IF expression GOTO line.
stif:   jsr frmnum
        jsr chrgot
        cmp #TOK_GOTO
        beq @tok
        cmp #TOK_THEN
        bne @bad
@tok:   lda fac+1
        ora fac+2
        ora fac+3
        ora fac+4
        beq strem        ; false: the rest of the line is skipped
        jsr chrgot
        cmp #TOK_GOTO
        beq @goto
        jsr chrget
        bcc goto
        jmp execute
@goto:  jsr chrget
        jmp goto
@bad:   jmp syntax

; REM: the rest of the line.
strem:  ldy #$00
@l:     lda (txtptr),y
        beq skipy
        iny
        bne @l

; DATA: up to the next ':' outside quotes (READ takes the items).
stdata: ldy #$00
        sty tmpb
@l:     lda (txtptr),y
        beq skipy
        cmp #'"'
        bne @nq
        lda tmpb
        eor #$FF
        sta tmpb
        bne @n
@nq:    cmp #':'
        bne @n
        ldx tmpb
        beq skipy
@n:     iny
        bne @l
skipy:  tya
        clc
        adc txtptr
        sta txtptr
        bcc :+
        inc txtptr+1
:       rts

; ON expression GOTO/GOSUB line, line...: the n-th line; none when n is 0
; or past the list.
ston:   jsr frmnum
        jsr getbyt
        stx tmpb
        jsr chrgot
        cmp #TOK_GOTO
        beq :+
        cmp #TOK_GOSUB
        bne @bad
:       sta tmpb2
        lda tmpb
        bne @l
        jmp stdata
@l:     jsr chrget
        bcs @bad         ; a line number
        dec tmpb
        beq @take
        jsr linget
        jsr chrgot
        cmp #','
        beq @l
        rts
@take:  lda tmpb2
        cmp #TOK_GOSUB
        beq :+
        jsr chrgot
        jmp goto
:       jmp stgosub
@bad:   jmp syntax

; OPEN file [, device [, secondary address [, "name"]]]
stopen: jsr frmnum
        jsr getbyt
        stx tmpb
        lda #$01
        sta devnum
        lda #$00
        sta secadr
        sta namlen
        jsr chrgot
        beq @open
        jsr chkcom
        jsr frmnum
        jsr getbyt
        stx devnum
        jsr chrgot
        beq @open
        jsr chkcom
        jsr frmnum
        jsr getbyt
        stx secadr
        jsr chrgot
        beq @open
        jsr chkcom
        jsr frmevl
        bit valtyp
        bmi :+
        ldx #ERR_TYPE
        jmp error
:       lda fac+3
        sta namlen
        lda fac+1
        sta fnptr
        lda fac+2
        sta fnptr+1
@open:  lda namlen
        ldx fnptr
        ldy fnptr+1
        jsr SETNAM
        lda tmpb
        ldx devnum
        ldy secadr
        jsr SETLFS
        jsr OPEN
        bcc :+
        jmp kerr
:       rts

; CLOSE file
stclose: jsr frmnum
        jsr getbyt
        txa
        jsr CLOSE
        bcc :+
        jmp kerr
:       rts

; PRINT# file [, items]: PRINT to the file. CMD file [, items]: the same,
; and the output stays there.
stprtf: jsr chanout
        beq :+
        jsr chkcom
:       jsr stprint
        jsr CLRCHN
        lda #$00
        sta channl
        rts
stcmd:  jsr chanout
        beq :+
        jsr chkcom
        jmp stprint
:       rts
chanout: jsr frmnum
        jsr getbyt
        stx channl
        jsr CHKOUT
        bcc :+
        jmp kerr
:       jmp chrgot

; NEW
stnew:  bne @bad
        jsr scrtch
        lda curlin+1     ; a program cannot go on after its own NEW
        cmp #$FF
        beq @r
        jmp ready
@r:     rts
@bad:   jmp syntax

; CLR
stclr:  bne @bad
        pla              ; open loops and subroutines go too
        tay
        pla
        ldx #STACK_BASE
        txs
        pha
        tya
        pha
        jmp clearc
@bad:   jmp syntax

; POKE address, byte
stpoke: jsr adrbyt
        ldy #$00
        txa
        sta (tmpptr),y
        rts

; "address, byte": the address into tmpptr, the byte into X.
adrbyt: jsr frmnum
        jsr getadr
        lda linnum
        sta tmpptr
        lda linnum+1
        sta tmpptr+1
        jsr chkcom
        jsr frmnum
        jmp getbyt

; WAIT address, mask [, toggle]: until (PEEK(address) EOR toggle) AND mask
; is not zero.
stwait: jsr adrbyt
        stx tmpb
        ldx #$00
        jsr chrgot
        beq @set
        jsr chkcom
        jsr frmnum
        jsr getbyt
@set:   stx tmpb2
        ldy #$00
@w:     lda (tmpptr),y
        eor tmpb2
        and tmpb
        beq @w
        rts

; SYS address: calls it with A, X, Y and P from $030C-$030F, and keeps what
; they hold on return there.
stsys:  jsr frmnum
        jsr getadr
        lda #>(@back - 1)
        pha
        lda #<(@back - 1)
        pha
        lda spreg
        pha
        lda sareg
        ldx sxreg
        ldy syreg
        plp
        jmp (linnum)
@back:  php
        sta sareg
        stx sxreg
        sty syreg
        pla
        sta spreg
        rts

; PRINT items: expressions, ';' (nothing), ',' (the next ten-column zone),
; TAB( and SPC(. A RETURN follows unless the last item is ';' or ','.
stprint: beq @cr
@item:  cmp #';'
        beq @next
        cmp #','
        beq @comma
        cmp #TOK_TAB
        beq @tab
        cmp #TOK_SPC
        beq @tab
        jsr frmevl
        bit valtyp
        bmi @str
        jsr prtfac
        jmp @after
@str:   jsr prtstr
@after: jsr chrgot
        bne @item
@cr:    jmp chrout_cr
@comma: sec
        jsr PLOT
        tya
@mod:   sec
        sbc #10
        bcs @mod
        eor #$FF         ; -(column mod 10 - 10) = cursor steps to the zone
        adc #$01
        tax
        jsr rights
@next:  jsr chrget
        bne @item
        rts
@tab:   pha
        jsr chrget
        jsr frmnum
        jsr getbyt
        jsr chkcls
        pla
        cmp #TOK_SPC
        beq @spc
        stx tmpb         ; TAB: from the cursor's column on to X
        sec
        jsr PLOT
        sty tmpb2
        lda tmpb
        sec
        sbc tmpb2
        bcc @after
        tax
@spc:   jsr rights
        jmp @after

; X cursor steps to the right.
rights: txa
        beq @r
@l:     lda #$1D
        jsr CHROUT
        dex
        bne @l
@r:     rts

; Prints the string value (address fac+1/fac+2, length fac+3).
prtstr: ldy #$00
@l:     cpy fac+3
        beq @r
        lda (fac+1),y
        jsr CHROUT
        iny
        bne @l
@r:     lda fac+4        ; printed: its entry goes
        sta temppt
        rts

; LIST [first][-[last]]
stlist: lda #$00
        sta linnum
        sta linnum+1
        lda #$FF
        sta lstend
        sta lstend+1
        jsr chrgot
        beq @go
        bcs @dash
        jsr linget
        lda linnum
        sta lstend
        lda linnum+1
        sta lstend+1
        jsr chrgot
        beq @go
@dash:  cmp #TOK_MINUS
        bne @bad
        lda #$FF
        sta lstend
        sta lstend+1
        jsr chrget
        beq @go
        bcs @bad
        lda linnum       ; the first line, while linget reads the last
        pha
        lda linnum+1
        pha
        jsr linget
        lda linnum
        sta lstend
        lda linnum+1
        sta lstend+1
        pla
        sta linnum+1
        pla
        sta linnum
        jsr chrgot
        beq @go
@bad:   jmp syntax
@go:    jsr fndlin
@line:  ldy #$01
        lda (lowtr),y
        beq @done
        jsr STOP
        bne @on
        ldx #ERR_BREAK
        jmp error
@on:    ldy #$03         ; past the last line asked for?
        lda lstend+1
        cmp (lowtr),y
        bcc @done
        bne @show
        dey
        lda lstend
        cmp (lowtr),y
        bcc @done
@show:  jsr crifneed
        ldy #$02
        lda (lowtr),y
        sta fac+1
        iny
        lda (lowtr),y
        sta fac+2
        lda #$00
        sta fac+3
        sta fac+4
        jsr prtnum
        lda #' '
        jsr CHROUT
        lda lowtr
        clc
        adc #$04
        sta index2
        lda lowtr+1
        adc #$00
        sta index2+1
        lda #$00
        sta dores
@ch:    ldy #$00
        lda (index2),y
        beq @eol
        cmp #'"'
        bne :+
        pha
        lda dores
        eor #$FF
        sta dores
        pla
:       jsr qplopv
        inc index2
        bne @ch
        inc index2+1
        bne @ch
@eol:   jsr chrout_cr
        jsr nextlow
        jmp @line
@done:  jmp ready

qplopv: jmp (iqplop)

; LOAD ["name"[,device[,secondary address]]], VERIFY the same.
stload: lda #$00
        .byte $2C        ; (BIT abs: skips the next LDA)
stverify:
        lda #$01
        sta verck
        jsr lsparm
        lda verck
        ldx txttab
        ldy txttab+1
        jsr LOAD
        bcs kerr
        stx tmpptr       ; the end of what was loaded
        sty tmpptr+1
        lda verck
        bne @verify
        jsr READST
        and #$10
        beq @ok
        ldx #ERR_LOAD
        jmp error
@ok:    lda #$00         ; a loaded program cannot CONTinue
        sta oldtxt+1
        lda curlin+1
        cmp #$FF
        bne @prog
        lda tmpptr       ; direct mode: the program ends where the load did
        sta vartab
        lda tmpptr+1
        sta vartab+1
        jsr lnkprg
        jsr clearc
        jmp ready
@prog:  jsr lnkprg       ; in a program: it starts again from its first line
        lda txttab
        sta lowtr
        lda txttab+1
        sta lowtr+1
        ldx #$FA
        txs
        jmp runlow
@verify: jsr READST
        and #$10
        beq @same
        ldx #ERR_VERIFY
        jmp error
@same:  lda curlin+1
        cmp #$FF
        bne @r
        ldx #<msgok
        ldy #>msgok
        jmp prtstr0
@r:     rts

; The KERNAL's error number in A: 0 is the STOP key.
kerr:   tax
        beq @brk
        cpx #ERR_NEXT_WITHOUT_FOR
        bcc :+
        ldx #ERR_LOAD
:       jmp error
@brk:   ldx #ERR_BREAK
        jmp error

; SAVE ["name"[,device[,secondary address]]]: the program, TXTTAB to VARTAB.
stsave: jsr lsparm
        ldx vartab
        ldy vartab+1
        lda #txttab
        jsr SAVE
        bcs kerr
        rts

; The file parameters: name (default none), device (1, the datasette),
; secondary address (0).
lsparm: lda #$00
        sta namlen
        sta secadr
        lda #$01
        sta devnum
        jsr chrgot
        beq @set
        jsr frmevl
        bit valtyp
        bmi @name
        ldx #ERR_TYPE
        jmp error
@name:  lda fac+1
        sta fnptr
        lda fac+2
        sta fnptr+1
        lda fac+3
        sta namlen
        jsr chrgot
        beq @set
        jsr chkcom
        jsr frmnum
        jsr getbyt
        stx devnum
        jsr chrgot
        beq @set
        jsr chkcom
        jsr frmnum
        jsr getbyt
        stx secadr
@set:   lda namlen
        ldx fnptr
        ldy fnptr+1
        jsr SETNAM
        lda #$00
        ldx devnum
        ldy secadr
        jmp SETLFS

; ---------------------------------------------------------------------------
.segment "TABLES"

msgok:  .byte "OK", $0D, 0

; Statement routines by token $80-$A2, less one for the RTS that starts them.
stmtab: .word stend-1, stfor-1, stnext-1, stdata-1        ; END FOR NEXT DATA
        .word stinpf-1, stinput-1, stdim-1, stread-1      ; INPUT# INPUT DIM READ
        .word stlet-1, goto-1, strun-1, stif-1            ; LET GOTO RUN IF
        .word strestore-1, stgosub-1, streturn-1, strem-1 ; RESTORE GOSUB RETURN REM
        .word ststop-1, ston-1, stwait-1, stload-1        ; STOP ON WAIT LOAD
        .word stsave-1, stverify-1, notyet-1, stpoke-1    ; SAVE VERIFY DEF POKE
        .word stprtf-1, stprint-1, stcont-1, stlist-1     ; PRINT# PRINT CONT LIST
        .word stclr-1, stcmd-1, stsys-1, stopen-1         ; CLR CMD SYS OPEN
        .word stclose-1, stget-1, stnew-1                 ; CLOSE GET NEW
