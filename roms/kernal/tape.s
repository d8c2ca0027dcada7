; The datasette: LOAD, VERIFY and SAVE on device 1.
;
; On tape a file is two blocks, a header (192 bytes: type, start and end
; address, 16 bytes of name, the rest spaces) and the data, each recorded
; twice: a leader of short pulses, the countdown $89..$81 and the block
; with its checksum (the XOR of its bytes), then after a short gap the
; countdown $09..$01 and the same block again. A byte is a long and a
; medium pulse (the marker), its eight bits LSB first and an odd parity
; bit, a bit being short-medium for 0 and medium-short for 1; long-short
; ends a block. Pulses are whole cycles, timed between falling edges of
; the read line (CIA 1's FLAG) and between rising edges of the write line
; (bit 3 of the processor port). Bit 5 of the port runs the motor while it
; is low; bit 4 reads 0 while a button of the deck is down.
;
; The KERNAL works the tape with interrupts off and the screen blanked, so
; that no bad line or interrupt stretches its timing: timer A of CIA 1 beats
; every 8 cycles and timer B counts its underflows, pulse lengths in 8-cycle
; units; writing, timer A times each half pulse.

; ---------------------------------------------------------------------------
; LOAD / VERIFY after the vector's dispatch.
loadtp: ldy #msg_play - msgs
        jsr tpbutton
        bcc :+
        jmp tpbrk
:       bit msgflg
        bpl @quiet
        ldy #msg_srch - msgs
        lda fnlen
        beq @nn
        ldy #msg_search - msgs
        jsr msgout
        jsr prname
        jmp @quiet
@nn:    jsr msgout
@quiet: jsr tpon
        jsr rdtimers
@find:  jsr bufrange
        lda #$00
        sta tvfy
        jsr rdblock
        bcc :+
        jmp @stop
:       cmp #$00
        bne @find           ; a damaged block: on to the next
        tay
        lda (tape1),y
        cmp #$05            ; the end-of-tape marker
        bne :+
        jmp @none
:       cmp #$01            ; a program, relocatable or not
        beq @prog
        cmp #$03
        bne @find
@prog:  jsr found
        jsr namptr
        ldy #$00
@name:  cpy fnlen
        beq @match
        cpy #16
        beq @match
        lda (fnadr),y
        cmp (tcnt),y
        bne @find
        iny
        bne @name
@match: ldy #$01            ; start and end address
        lda (tape1),y
        sta stal
        iny
        lda (tape1),y
        sta stal+1
        iny
        lda (tape1),y
        sec
        sbc stal
        sta eal
        iny
        lda (tape1),y
        sbc stal+1
        sta eal+1           ; the length for now
        ldy #$00
        lda (tape1),y
        lsr
        lsr
        bcs @to             ; type 3 goes where it was saved from
        lda sa
        bne @to
        lda memuss          ; type 1 with secondary address 0: to the caller's
        sta stal
        lda memuss+1
        sta stal+1
@to:    lda stal
        clc
        adc eal
        sta eal
        lda stal+1
        adc eal+1
        sta eal+1
        ldy #msg_load - msgs
        lda verck
        sta tvfy
        beq @lmsg
        ldy #msg_verify - msgs
@lmsg:  jsr ctlmsg
        jsr rdblock
        bcc @st
        tax
        beq @stop
        lda #$14            ; the tape ended inside the block: a short block
@st:    jsr udst
        jsr tpoff
        ldx eal
        ldy eal+1
        clc
        rts
@stop:  tax
        bne @none           ; the tape ended before the file was found
        jsr tpoff
        jmp tpbrk
@none:  jsr tpoff
        jmp err4
tpbrk:  lda #$00            ; RUN/STOP
        sec
        rts

; ---------------------------------------------------------------------------
; Waits for the next pulse. C clear: A = 0 short, 1 medium, 2 long, 3 none
; of these. C set: A = 0 RUN/STOP, 1 the buttons are up (the tape has
; ended), 2 no pulse for about a second. Keeps Y.
rdpulse: lda #$00
        sta tmo
        sta tmo+1
        lda #$10
@w:     bit CIA1+$0D        ; 14 cycles a round
        bne @edge
        dec tmo
        bne @w
        bit $01
        bne @up
        lda CIA1+$01
        bpl @stop
        lda #$10
        dec tmo+1
        bne @w
        lda #$02
        sec
        rts
@up:    lda #$01
        sec
        rts
@stop:  lda #$00
        sec
        rts
@edge:  ldx CIA1+$06
        lda tlast
        stx tlast
        sec
        sbc tlast           ; timer B counts down
        ldx tmo+1           ; more than about 2100 cycles: no pulse of ours
        bne @bad
        ldx tmo
        beq @cls
        cpx #256 - 150
        bcc @bad
@cls:   ldx #$00
        cmp #T_MIN
        bcc @bad
        cmp #T_SM
        bcc @r
        inx
        cmp #T_ML
        bcc @r
        inx
        cmp #T_MAX
        bcc @r
@bad:   ldx #$03
@r:     lda CIA1+$01        ; RUN/STOP
        bpl @stop
        txa
        clc
        rts

; Reads the next byte. C clear: A = the byte, tbit non-zero when it was not
; read cleanly. C set: A = 0 to 2 as rdpulse, 3 the end-of-block mark.
rdbyte: lda #$00
        sta tbit
        sta tpar
@hunt:  jsr rdpulse
        bcs @r
        cmp #$02
        bne @hunt
@mark:  jsr rdpulse
        bcs @r
        cmp #$01
        beq @bits
        cmp #$02
        beq @mark
        bcs @hunt
        lda #$03            ; long-short
        sec
@r:     rts
@bits:  ldy #9
@bit:   jsr rdpulse
        bcs @r
        sta tfirst
        jsr rdpulse
        bcs @r
        cmp #$02
        bcs @bad
        ldx tfirst
        cpx #$02
        bcs @bad
        eor tfirst
        beq @bad            ; two alike
        txa                 ; medium first: a 1
        bpl @val
@bad:   inc tbit
        lda #$00
@val:   tax
        eor tpar
        sta tpar
        txa
        lsr
        dey
        beq @end
        ror tbyte
        jmp @bit
@end:   lda tpar            ; odd parity over the nine bits
        bne @ok
        inc tbit
@ok:    lda tbyte
        clc
        rts

; Finds the countdown before a block: tcopy = its first value ($89 or
; $09); the second copy of a block whose first copy was good is passed
; over. C set: A = 0 RUN/STOP, 1 the tape has ended.
rdsync: jsr rdbyte
        bcs @fail
        ldx tbit
        bne rdsync
        tax
        and #$7F
        beq rdsync
        cmp #10
        bcs rdsync
        cmp #5              ; at least the countdown's last five bytes
        bcc rdsync
        txa
        and #$80
        ora #$09
        sta tcopy
        txa
@down:  sta tcks
        and #$7F
        cmp #$01
        beq @done
        jsr rdbyte
        bcs @fail
        ldx tbit
        bne rdsync
        tax
        inx
        cpx tcks
        beq @down
        bne rdsync
@done:  lda tcopy
        bmi @first
        lda tskip
        beq @ok             ; a second copy that is wanted
@pass:  jsr rdbyte          ; passed over up to its end-of-block mark
        bcc @pass
        cmp #$02
        bcc @brk
@first: lda #$00
        sta tskip
        lda tcopy
        bpl rdsync
@ok:    clc
        rts
@fail:  cmp #$02
        bcs rdsync
@brk:   sec
        rts

; Reads the block for stal..eal into memory (compares with it when tvfy is
; set). A good first copy is kept, otherwise the second one is read. C
; clear: A = 0, or the ST bits of what went wrong ($04 short block, $08
; long block, $30 checksum, $10 verify). C set: A = 0 RUN/STOP, 1 the tape
; has ended.
rdblock: jsr rdsync
        bcc @copy
        rts
@copy:  lda stal
        sta sal
        lda stal+1
        sta sal+1
        lda #$00
        sta tcks
        sta tres
@byte:  lda sal
        cmp eal
        lda sal+1
        sbc eal+1
        bcs @sum
        jsr rdbyte
        bcs @short
        ldx tbit
        beq @good
        pha
        lda #$20
        jsr seterr
        pla
@good:  tax
        eor tcks
        sta tcks
        txa
        ldy #$00
        ldx tvfy
        bne @cmp
        sta (sal),y
        beq @next
@cmp:   cmp (sal),y
        beq @next
        lda tres
        ora #$01            ; differs from memory
        sta tres
@next:  inc sal
        bne @byte
        inc sal+1
        jmp @byte
@short: tax
        beq @brk            ; RUN/STOP
        lda #$04
        jsr seterr
        jmp @judge
@sum:   jsr rdbyte
        bcs @short
        ldx tbit
        bne @ck
        eor tcks
        beq @tail
@ck:    lda #$20
        jsr seterr
@tail:  jsr rdbyte          ; the end-of-block mark comes next
        bcc @long
        tax
        beq @brk
        bne @judge
@long:  lda #$08
        jsr seterr
@judge: lda tres
        and #$2C
        bne @bad
        lda tcopy           ; good: a first copy's second one is passed over
        and #$80
        sta tskip
        lda tres
        beq @r
        lda #$10            ; verify error
@r:     clc
@brk:   rts
@bad:   lda tcopy
        bpl @fin            ; the second copy was bad too
        lda #$00
        sta tskip
        jsr rdsync
        bcs @lost
        lda tcopy
        bmi @fin            ; the next block's first copy: this one is lost
        jmp @copy
@lost:  tax
        beq @brk
@fin:   lda tres
        and #$2C
        ora #$10
        clc
        rts
seterr: ora tres
        sta tres
        rts
