; VYN BASIC: string values, string space and its garbage collection, and
; the string functions.
;
; A string is a length and an address. A variable holds them as length,
; address low, address high. A string value being worked on has its
; descriptor in an entry of the string value stack (tempst, up to temppt)
; as well as in fac (address fac+1/fac+2, length fac+3), and fac+4 holds
; the entry's address: collecting garbage moves strings, and the entries
; are where the values are found again afterwards (see refresh). Entries
; are taken and given back last in, first out, and all of them go at the
; start of each statement.
;
; New strings are made from FRETOP down towards STREND. When there is no
; room, the strings still in use (those of the variables, the array
; elements and the entries) are packed together up against MEMSIZ.

.include "basic.inc"

.segment "CODE"

; An entry for the string in fac; valtyp says string.
pushtmp: ldx temppt
        cpx #TEMPEND
        bcc :+
        ldx #ERR_FORMULA
        jmp error
:       lda fac+3
        sta $00,x
        lda fac+1
        sta $01,x
        lda fac+2
        sta $02,x
        stx fac+4
        inx
        inx
        inx
        stx temppt
        lda #$FF
        sta valtyp
        rts

; The string of the new room at frespc, A bytes long, into fac.
mkres:  sta fac+3
        lda frespc
        sta fac+1
        lda frespc+1
        sta fac+2
        jmp pushtmp

; A new string of the one character in A.
mkchr:  pha
        lda #$01
        jsr getspa
        pla
        ldy #$00
        sta (frespc),y
        lda #$01
        bne mkres

; Room for a string of A bytes: frespc its address. Collects garbage once
; when the room is not there.
getspa: sta slen
        lda #$00
        sta gcdone
@try:   sec
        lda fretop
        sbc slen
        tax
        lda fretop+1
        sbc #$00
        bcc @full
        cmp strend+1
        bcc @full
        bne @ok
        cpx strend
        bcc @full
@ok:    stx fretop
        sta fretop+1
        stx frespc
        sta frespc+1
        rts
@full:  lda gcdone
        bne @oom
        inc gcdone
        jsr garbag
        jmp @try
@oom:   ldx #ERR_OUT_OF_MEM
        jmp error

; Garbage collection. Each pass takes the highest string in use not yet
; moved, and moves it to just under those moved before; the descriptors
; that hold its address then get the new one. index2: the bottom of the
; packed strings; resho/resho+1: the address last moved; resho+2/+3: the
; highest below it found in this pass.
garbag: lda memsiz
        sta index2
        lda memsiz+1
        sta index2+1
        lda #$FF
        sta resho
        sta resho+1
@pass:  lda #$00
        sta resho+2
        sta resho+3
        sta resho+4      ; finding
        jsr roots
        lda resho+3
        bne @move
        lda index2       ; none left: the rest is free
        sta fretop
        lda index2+1
        sta fretop+1
        rts
@move:  lda resho+2
        sta resho
        lda resho+3
        sta resho+1
        ldy #$00
        lda (gcbest),y
        sta resho+4
        sec
        lda index2
        sbc resho+4
        sta index2
        bcs :+
        dec index2+1
:       ldy resho+4      ; upwards, so from its end
@cp:    dey
        lda (resho),y
        sta (index2),y
        tya
        bne @cp
        inc resho+4      ; (non-zero) updating
        jsr roots
        jmp @pass

; Calls gcvis for every string descriptor in use, index1 pointing at it.
roots:  ldx #tempst
@t:     cpx temppt
        bcs @v0
        stx index1
        lda #$00
        sta index1+1
        txa
        pha
        jsr gcvis
        pla
        clc
        adc #$03
        tax
        bne @t
@v0:    lda vartab
        sta index1
        lda vartab+1
        sta index1+1
@v:     lda index1
        cmp arytab
        bne :+
        lda index1+1
        cmp arytab+1
        beq @arrays
:       ldy #$00         ; a string variable: first name byte plain,
        lda (index1),y   ; second with bit 7
        bmi @vn
        iny
        lda (index1),y
        bpl @vn
        lda #$02
        jsr addidx
        jsr gcvis
        lda #$05
        .byte $2C
@vn:    lda #$07
        jsr addidx
        jmp @v
@arrays: lda index1
        cmp strend
        bne :+
        lda index1+1
        cmp strend+1
        bne :+
        rts
:       ldy #$02         ; the end of this array onto the stack
        lda (index1),y
        clc
        adc index1
        tax
        iny
        lda (index1),y
        adc index1+1
        pha
        txa
        pha
        ldy #$00         ; a string array: its elements, after the sizes
        lda (index1),y
        bmi @an
        iny
        lda (index1),y
        bpl @an
        ldy #$04
        lda (index1),y
        asl
        adc #$05
        jsr addidx
@el:    tsx
        lda $0101,x
        cmp index1
        bne :+
        lda $0102,x
        cmp index1+1
        beq @an
:       jsr gcvis
        lda #$03
        jsr addidx
        jmp @el
@an:    pla
        sta index1
        pla
        sta index1+1
        jmp @arrays

addidx: clc
        adc index1
        sta index1
        bcc :+
        inc index1+1
:       rts

; One descriptor (index1): while finding (resho+4 = 0), the highest string
; in string space under the last one moved; while updating, the one moved.
gcvis:  ldy #$00
        lda (index1),y
        beq @r           ; an empty string has no room
        ldy #$02
        lda (index1),y
        tax
        dey
        lda (index1),y   ; X:A its address
        cpx fretop+1     ; not in string space (program text, the input
        bcc @r           ; line): never moved
        bne :+
        cmp fretop
        bcc @r
:       ldy resho+4
        bne @upd
        cpx resho+1      ; under the last one moved
        bcc :+
        bne @r
        cmp resho
        bcs @r
:       cpx resho+3      ; and the highest so far
        bcc @r
        bne @take
        cmp resho+2
        bcc @r
@take:  sta resho+2
        stx resho+3
        lda index1
        sta gcbest
        lda index1+1
        sta gcbest+1
@r:     rts
@upd:   cmp resho
        bne @r
        cpx resho+1
        bne @r
        ldy #$01
        lda index2
        sta (index1),y
        iny
        lda index2+1
        sta (index1),y
        rts

; fac (X = 0) or arg (X = 8) from its entry again.
refresh: ldy fac+4,x
        lda a:$0000,y
        sta fac+3,x
        lda a:$0001,y
        sta fac+1,x
        lda a:$0002,y
        sta fac+2,x
        rts

; The string of fac (X = 0) or arg (X = 8) as the source of copyn.
srcx:   lda fac+1,x
        sta index2
        lda fac+2,x
        sta index2+1
        lda fac+3,x
        sta slen
        rts

; slen bytes from (index2) to (index1); index1 ends past them.
copyn:  ldy #$00
@l:     cpy slen
        beq @e
        lda (index2),y
        sta (index1),y
        iny
        bne @l
@e:     tya
        jmp addidx

; arg + fac, two strings.
concat: jsr both
        lda arg+3
        clc
        adc fac+3
        bcc :+
        ldx #ERR_STR_LONG
        jmp error
:       pha
        jsr getspa
        jsr both
        lda frespc
        sta index1
        lda frespc+1
        sta index1+1
        ldx #$08
        jsr srcx
        jsr copyn
        ldx #$00
        jsr srcx
        jsr copyn
        lda arg+4        ; both operands' entries go
        sta temppt
        pla
        jmp mkres

both:   ldx #$08
        jsr refresh
        ldx #$00
        jmp refresh

; arg compared with fac, two strings: A = 4 less, 2 equal, 1 greater.
strcmp: jsr both
        lda arg+4
        sta temppt
        ldy #$00
@l:     cpy arg+3
        beq @aend
        cpy fac+3
        beq @gt
        lda (arg+1),y
        cmp (fac+1),y
        bcc @lt
        bne @gt
        iny
        bne @l
@aend:  cpy fac+3
        beq @eq
@lt:    lda #$04
        rts
@gt:    lda #$01
        rts
@eq:    lda #$02
        rts

; A text item at CHRGOT (its first character in A) for READ and INPUT: in
; quotes, or up to a ',', a ':' or the end of the line.
datstr: cmp #'"'
        bne :+
        jmp string
:       lda txtptr
        sta fac+1
        lda txtptr+1
        sta fac+2
        ldy #$00
@u:     lda (fac+1),y
        beq @e
        cmp #','
        beq @e
        cmp #':'
        beq @e
        iny
        bne @u
@e:     sty fac+3
        tya
        clc
        adc fac+1
        sta txtptr
        lda fac+2
        adc #$00
        sta txtptr+1
        lda txtptr       ; one back, for CHRGET to find the end
        bne :+
        dec txtptr+1
:       dec txtptr
        jsr pushtmp
        jmp chrget

; "string, byte" of LEFT$, RIGHT$ and MID$: the byte in A (flags set), the
; string back in fac.
sarg:   jsr chkstr
        lda fac+4
        pha
        jsr chkcom
        jsr frmnum
        jsr getbyt
        pla
        sta fac+4
        lda #$FF
        sta valtyp
        txa
        pha
        ldx #$00
        jsr refresh
        pla
        rts

fnleft: jsr sarg
        tax
        lda #$00
        beq subcls

fnright: jsr sarg
        tax
        cmp fac+3
        bcc :+
        ldx fac+3        ; all of it
:       stx slen
        lda fac+3
        sec
        sbc slen
        jmp subcls

fnmid:  jsr sarg
        bne :+
        jmp iqerr        ; characters count from 1
:       pha
        ldx #$FF
        jsr chrgot
        cmp #','
        bne :+
        jsr sarg
        tax
:       pla
        sec
        sbc #$01
subcls: pha
        jsr chkcls
        pla
; The X characters of fac from offset A on (fewer at its end) as a new
; string.
substr: sta subofs
        cmp fac+3
        bcc :+
        ldx #$00         ; starts past the end: empty
:       stx slen
        lda fac+3
        sec
        sbc subofs
        bcc :+
        cmp slen
        bcs :+
        sta slen
:       lda slen
        pha
        jsr getspa
        ldx #$00
        jsr refresh
        lda fac+1
        clc
        adc subofs
        sta index2
        lda fac+2
        adc #$00
        sta index2+1
        lda frespc
        sta index1
        lda frespc+1
        sta index1+1
        pla
        sta slen
        jsr copyn
        lda fac+4
        sta temppt
        lda slen
        jmp mkres

; STR$: the number as PRINT shows it, without the space after it.
fnstr:  jsr chknum
        lda #$80
        sta tostr
        lda #$00
        sta slen
        lda fac+4
        bpl @pos
        ldx #$00
        jsr negx
        lda #'-'
        .byte $2C
@pos:   lda #' '
        jsr digout
        jsr prtnum
        lda #$00
        sta tostr
        lda slen
        pha
        jsr getspa
        lda #<numbuf
        sta index2
        lda #>numbuf
        sta index2+1
        lda frespc
        sta index1
        lda frespc+1
        sta index1+1
        pla
        sta slen
        jsr copyn
        lda slen
        jmp mkres

; A character of a number: to the screen or file, or for STR$ into numbuf.
digout: bit tostr
        bmi :+
        jmp CHROUT
:       sty subofs
        ldy slen
        sta numbuf,y
        inc slen
        ldy subofs
        rts

; VAL: the number at the start of the string (after spaces and a sign); 0
; when there is none. A 0 after the string, for the while, ends it.
fnval:  jsr chkstr
        lda fac+4
        sta temppt
        lda txtptr
        pha
        lda txtptr+1
        pha
        lda fac+1
        sta index1
        sec
        sbc #$01
        sta txtptr
        lda fac+2
        sta index1+1
        sbc #$00
        sta txtptr+1
        ldy #$00         ; (a fraction ends it too)
:       cpy fac+3
        beq :+
        lda (index1),y
        cmp #'.'
        beq :+
        iny
        bne :-
:       sty subofs
        lda (index1),y   ; (kept where an overflow puts it back)
        sta gcdone
        lda #$40
        sta tostr
        lda #$00
        sta (index1),y
        jsr chrget
        ldx #$00
        cmp #'+'
        beq @sgn
        cmp #'-'
        bne @num
        dex
@sgn:   jsr chrget
@num:   txa
        pha
        lda #$00
        jsr setbyte
        jsr chrgot
        bcs :+
        jsr number
:       pla
        beq :+
        ldx #$00
        jsr negx
:       jsr valend
        pla
        sta txtptr+1
        pla
        sta txtptr
        rts

; The character after VAL's string back in its place.
valend: ldy subofs
        lda gcdone
        sta (index1),y
        lda #$00
        sta tostr
        rts
