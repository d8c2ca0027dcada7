; VYN BASIC: arrays, between ARYTAB and STREND.
;
; An array: its two name bytes (marked as a simple variable's are), its
; whole size (low byte first), the number of dimensions, each dimension's
; size (high byte first, the last subscript's first), then the elements,
; the first subscript counting fastest: 5 bytes for a number, 2 for an
; integer (high byte first), 3 for a string (length, address).

.include "basic.inc"

ndims   = $09
elsize  = $0C
sidx    = $12           ; the stack index of the subscript being used
sbase   = $07           ; and of the last subscript (the top)
loopk   = $02
acc     = $49           ; 2 bytes
aryptr  = lowtr

.segment "CODE"

; varpnt = the element of the array varnam (type intflg) at CHRGOT, '('.
; For DIM (dimflg non-zero) the array is made, its sizes the subscripts + 1.
; The subscripts stay on the stack, under the name, while they are used.
aryget: lda dimflg
        pha
        lda intflg
        pha
        lda varnam+1
        pha
        lda varnam
        pha
        lda #$00
        sta dimflg       ; (an array in a subscript is only looked up)
        pha
@sub:   jsr chrget
        jsr frmnum
        lda fac+3
        ora fac+4
        bne @iq
        lda fac+2
        bmi @iq
        pla
        tax
        inx
        lda fac+2
        pha
        lda fac+1
        pha
        txa
        pha
        jsr chrgot
        cmp #','
        beq @sub
        jsr chkcls
        pla
        sta ndims
        tsx
        stx sbase
        txa
        clc
        adc ndims
        adc ndims
        tax
        lda $0101,x
        sta varnam
        lda $0102,x
        sta varnam+1
        lda $0103,x
        sta intflg
        lda $0104,x
        sta dimflg
        ldy #$05
        bit intflg
        bpl :+
        ldy #$02
:       bvc :+
        ldy #$03
:       sty elsize
        lda arytab
        sta aryptr
        lda arytab+1
        sta aryptr+1
@find:  lda aryptr
        cmp strend
        bne :+
        lda aryptr+1
        cmp strend+1
        beq @new
:       ldy #$00
        lda (aryptr),y
        cmp varnam
        bne @nx
        iny
        lda (aryptr),y
        cmp varnam+1
        beq @found
@nx:    ldy #$02
        lda (aryptr),y
        clc
        adc aryptr
        tax
        iny
        lda (aryptr),y
        adc aryptr+1
        sta aryptr+1
        stx aryptr
        jmp @find
@iq:    jmp iqerr
@found: lda dimflg
        beq :+
        ldx #ERR_REDIM
        jmp error
:       ldy #$04
        lda (aryptr),y
        cmp ndims
        bne @bad
        jmp @elem
@bad:   ldx #ERR_BAD_SUBSCRIPT
        jmp error

@new:   lda elsize       ; its size: the element's times each dimension
        sta acc
        lda #$00
        sta acc+1
        jsr eachdim
@size:  jsr dimsize
        jsr mul16
        jsr nextdim
        bne @size
        lda ndims        ; and the header
        asl
        bcs @oom
        adc #$05
        adc acc
        sta acc
        bcc :+
        inc acc+1
        beq @oom
:       lda #$00
        sta loopk        ; collected yet
@room:  clc
        lda strend
        adc acc
        tax
        lda strend+1
        adc acc+1
        bcs @full
        cmp fretop+1
        bcc @fits
        bne @full
        cpx fretop
        bcc @fits
        beq @fits
@full:  lda loopk
        bne @oom
        inc loopk
        jsr garbag
        jmp @room
@oom:   ldx #ERR_OUT_OF_MEM
        jmp error
@fits:  stx strend       ; zeroes, then the header over them
        sta strend+1
        lda aryptr
        sta index1
        lda aryptr+1
        sta index1+1
        ldy #$00
@z:     lda index1
        cmp strend
        bne :+
        lda index1+1
        cmp strend+1
        beq @zd
:       tya
        sta (index1),y
        inc index1
        bne @z
        inc index1+1
        bne @z
@zd:
        ldy #$00
        lda varnam
        sta (aryptr),y
        iny
        lda varnam+1
        sta (aryptr),y
        iny
        lda acc
        sta (aryptr),y
        iny
        lda acc+1
        sta (aryptr),y
        iny
        lda ndims
        sta (aryptr),y
        jsr eachdim
@hdr:   jsr dimsize
        iny
        lda arg+2
        sta (aryptr),y
        iny
        lda arg+1
        sta (aryptr),y
        jsr nextdim
        bne @hdr
        lda dimflg
        bne @done

@elem:  lda #$00         ; the offset: acc * size + subscript, from the
        sta acc          ; last subscript to the first
        sta acc+1
        ldy #$05
        jsr eachdim
@off:   lda (aryptr),y
        sta arg+2
        iny
        lda (aryptr),y
        sta arg+1
        iny
        tya
        pha
        ldx sidx
        lda $0102,x      ; the subscript under the size?
        cmp arg+2
        bcc :+
        bne @bad2
        lda $0101,x
        cmp arg+1
        bcs @bad2
:       jsr mul16
        ldx sidx
        clc
        lda acc
        adc $0101,x
        sta acc
        lda acc+1
        adc $0102,x
        sta acc+1
        pla
        tay
        jsr nextdim
        bne @off
        sty tmpb2        ; the header's length
        lda elsize
        sta arg+1
        lda #$00
        sta arg+2
        jsr mul16
        clc
        lda acc
        adc tmpb2
        tax
        lda acc+1
        adc #$00
        tay
        txa
        clc
        adc aryptr
        sta varpnt
        tya
        adc aryptr+1
        sta varpnt+1
@done:  lda #$00
        sta dimflg
        lda ndims        ; the subscripts and the name off the stack
        asl
        adc #$04
        adc sbase
        tax
        txs
        rts
@bad2:  ldx #ERR_BAD_SUBSCRIPT
        jmp error

; Walking the subscripts on the stack: eachdim starts at the last one,
; nextdim goes on (Z set after the first one). Both keep Y.
eachdim: lda ndims
        sta loopk
        lda sbase
        sta sidx
        rts
nextdim: inc sidx
        inc sidx
        dec loopk
        rts

; The size of the dimension being walked into arg+1/arg+2: 11 when made on
; first use, the subscript + 1 for DIM.
dimsize: lda #11
        ldx #$00
        bit dimflg
        bpl :+
        ldx sidx
        lda $0101,x
        clc
        adc #$01
        pha
        lda $0102,x
        adc #$00
        tax
        pla
:       sta arg+1
        stx arg+2
        rts

; acc = acc * (arg+1, arg+2); past 16 bits: OUT OF MEMORY.
mul16:  lda acc
        sta arg+3
        lda acc+1
        sta arg+4
        lda #$00
        sta acc
        sta acc+1
        ldx #16
@l:     asl acc
        rol acc+1
        bcs @ovf
        asl arg+1
        rol arg+2
        bcc @n
        clc
        lda acc
        adc arg+3
        sta acc
        lda acc+1
        adc arg+4
        sta acc+1
        bcs @ovf
@n:     dex
        bne @l
        rts
@ovf:   ldx #ERR_OUT_OF_MEM
        jmp error

; DIM array(sizes)[, array(sizes)...]
stdim:  lda #$80
        sta dimflg
        jsr getnam
        cmp #'('
        beq :+
        jmp syntax
:       jsr aryget
        jsr chrgot
        cmp #','
        bne :+
        jsr chrget
        jmp stdim
:       rts
