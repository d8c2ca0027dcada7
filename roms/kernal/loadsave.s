; LOAD and SAVE on the serial bus. The entry points and the device
; dispatch behind the load and save vectors are placed in kernal.s.

; LOAD after the vector: A = 0 load / 1 verify; device fa, name, sa (0: to
; the caller's address at memuss, else to the file's own); X/Y return the
; address after the last byte loaded.
loadser: ldy fnlen
        bne @named
        jmp err8
@named: bit msgflg
        bpl @quiet
        ldy #msg_search - msgs
        jsr msgout
        jsr prname
@quiet: lda sa
        pha
        lda #$60            ; channel 0: the drive's load channel
        sta sa
        jsr opensr
        bcc @open
        pla
        jmp err5
@open:  lda fa
        jsr talk
        lda sa
        jsr tksa
        jsr acptr           ; the file's load address
        pha
        lda status
        lsr
        lsr
        bcc @found
        pla
        pla
        jsr untlk
        jsr closesr
        jmp err4
@found: jsr acptr
        tay
        pla
        tax
        pla
        bne @own
        ldx memuss
        ldy memuss+1
@own:   txa
        pha
        tya
        pha
        ldy #msg_load - msgs
        lda verck
        beq @lmsg
        ldy #msg_verify - msgs
@lmsg:  jsr ctlmsg
        pla
        sta eal+1
        pla
        sta eal
@loop:  jsr stop
        bne @more
        jsr untlk
        jsr closesr
        lda #$00            ; stopped by RUN/STOP
        sec
        rts
@more:  jsr acptr
        tax
        lda status
        and #$02
        bne @end            ; the drive fell silent
        txa
        ldy #$00
        ldx verck
        beq @store
        cmp (eal),y
        beq @next
        lda #$10            ; verify error
        jsr udst
        jmp @next
@store: sta (eal),y
@next:  inc eal
        bne @eof
        inc eal+1
@eof:   bit status
        bvc @loop
@end:   jsr untlk
        jsr closesr
        ldx eal
        ldy eal+1
        clc
        rts

; SAVE after the vector: stal..eal-1 to device fa under the name.
saveser: lda fnlen
        bne @named
        jmp err8
@named: lda #$61            ; channel 1: the drive's save channel
        sta sa
        jsr opensr
        bcc @open
        jmp err5
@open:  bit msgflg
        bpl @quiet
        ldy #msg_save - msgs
        jsr msgout
        jsr prname
@quiet: lda fa
        jsr listen
        lda sa
        jsr secnd
        lda stal
        sta sal
        jsr ciout
        lda stal+1
        sta sal+1
        jsr ciout
        ldy #$00
@loop:  lda sal
        cmp eal
        lda sal+1
        sbc eal+1
        bcs @done
        jsr stop
        beq @stop
        lda (sal),y
        jsr ciout
        inc sal
        bne @loop
        inc sal+1
        bne @loop
@done:  jsr unlsn
        jsr closesr
        clc
        rts
@stop:  jsr unlsn
        jsr closesr
        lda #$00
        sec
        rts

; LISTEN, OPEN channel sa with the file name, UNLISTEN. Carry set when no
; device answers.
opensr: lda #$00
        sta status
        lda fa
        jsr listen
        lda sa
        ora #$F0
        jsr secnd
        lda status
        bpl @ok
        sec
        rts
@ok:    jsr sendnam
        jsr unlsn
        clc
        rts

; LISTEN, CLOSE channel sa, UNLISTEN.
closesr: lda fa
        jsr listen
        lda sa
        and #$0F
        ora #$E0
        jsr secnd
        jmp unlsn
