; Keyboard scan, run 60 times a second from the IRQ. CIA 1 drives one column
; of the matrix low at a time on port A; a key that is down pulls its row
; line on port B low. The matrix index of a key is column * 8 + row.

KEY_NONE = 64

; SCNKEY: finds the key that is down (the last one in scan order but for
; SHIFT, C= and CTRL, which set bits of shflag), then decodes it through the
; vector at keylog.
scnkey: lda #$00
        sta shflag
        ldy #KEY_NONE
        sty sfdx
        sta CIA1+0          ; every column
        ldx CIA1+1
        inx
        beq @done           ; no key at all
        lda #$FE
        sta inbit
        ldx #$00            ; matrix index
@col:   lda inbit
        sta CIA1+0
@deb:   lda CIA1+1
        cmp CIA1+1
        bne @deb
        eor #$FF
        sta bitci
        ldy #8
@row:   lsr bitci
        bcc @next
        lda modkey,x
        beq @key
        ora shflag
        sta shflag
        bne @next
@key:   stx sfdx
@next:  inx
        dey
        bne @row
        sec
        rol inbit
        bcs @col
@done:  jmp (keylog)

; The modifier keys' bits in shflag by matrix index (left SHIFT 15, right
; SHIFT 52, CTRL 58, C= 61).
modkey: .byte 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,1, 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0
        .byte 0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0, 0,0,0,0,1,0,0,0, 0,0,4,0,0,2,0,0

        AT $EB48
; The default key decoder (keylog): picks the table for the modifiers,
; switches the character sets on SHIFT+C=, then stores the key.
keydec: lda shflag
        cmp #$03
        bne @tab
        cmp lstshf
        beq @tab
        lda mode
        bmi @tab
        lda VIC+$18         ; SHIFT+C= just went down: the other set
        eor #$02
        sta VIC+$18
        lda shflag
@tab:   sta lstshf
        cmp #$04
        bcc @low
        lda #$04            ; CTRL rules over the others
@low:   tax
        lda tablo,x
        sta keytab
        lda tabhi,x
        sta keytab+1
; Stores the decoded key of this scan in the buffer, with auto-repeat.
keyput: ldy sfdx
        cpy #KEY_NONE
        beq @up
        lda (keytab),y
        cpy lstx
        beq @held
        sty lstx
        ldx #$10
        stx delay
        ldx #$04
        stx kount
        bne @store
@held:  bit rptflg
        bvs @done
        bmi @rep
        ldx #NREP - 1
@r:     cmp repkeys,x
        beq @rep
        dex
        bpl @r
        bmi @done
@rep:   ldx delay
        beq @cnt
        dec delay
        bne @done
@cnt:   dec kount
        bne @done
        ldx #$04
        stx kount
        ldx ndx             ; repeats only into an empty buffer
        bne @done
@store: cmp #$FF
        beq @done
        ldx ndx
        cpx xmax
        bcs @done
        sta keyd,x
        inc ndx
        bne @done
@up:    sty lstx
@done:  lda #$7F            ; leaves the RUN/STOP column selected
        sta CIA1+0
        rts

; Keys that repeat by default: space, the cursor keys, INST/DEL.
repkeys: .byte $20, $1D, $9D, $11, $91, $14, $94
NREP = * - repkeys

; By shflag: none, SHIFT, C=, SHIFT+C=, CTRL.
tablo:  .lobytes keynorm, keyshift, keycbm, keycbm, keyctrl
tabhi:  .hibytes keynorm, keyshift, keycbm, keycbm, keyctrl

; PETSCII of every key, one table per modifier; $FF: no character.
keynorm:
        .byte $14,$0D,$1D,$88,$85,$86,$87,$11   ; DEL RETURN CRSR-RT F7 F1 F3 F5 CRSR-DN
        .byte "3","W","A","4","Z","S","E",$FF
        .byte "5","R","D","6","C","F","T","X"
        .byte "7","Y","G","8","B","H","U","V"
        .byte "9","I","J","0","M","K","O","N"
        .byte "+","P","L","-",".",":","@",","
        .byte $5C,"*",";",$13,$FF,"=",$5E,"/"   ; pound * ; HOME RSHIFT = up-arrow /
        .byte "1",$5F,$FF,"2"," ",$FF,"Q",$03   ; 1 left-arrow CTRL 2 SPACE C= Q STOP
keyshift:
        .byte $94,$8D,$9D,$8C,$89,$8A,$8B,$91   ; INST S-RETURN CRSR-LF F8 F2 F4 F6 CRSR-UP
        .byte "#",$D7,$C1,"$",$DA,$D3,$C5,$FF
        .byte "%",$D2,$C4,"&",$C3,$C6,$D4,$D8
        .byte "'",$D9,$C7,"(",$C2,$C8,$D5,$D6
        .byte ")",$C9,$CA,"0",$CD,$CB,$CF,$CE
        .byte $DB,$D0,$CC,$DD,">","[",$BA,"<"
        .byte $A9,$C0,"]",$93,$FF,"=",$DE,"?"
        .byte "!",$5F,$FF,$22,$A0,$FF,$D1,$83
keycbm:
        .byte $94,$8D,$9D,$8C,$89,$8A,$8B,$91
        .byte $96,$B3,$B0,$97,$AD,$AE,$B1,$FF   ; C=3 light red, C=4 dark grey
        .byte $98,$B2,$AC,$99,$BC,$BB,$A3,$BD   ; C=5 grey, C=6 light green
        .byte $9A,$B7,$A5,$9B,$BF,$B4,$B8,$BE   ; C=7 light blue, C=8 light grey
        .byte $FF,$A2,$B5,$FF,$A7,$A1,$B9,$AA
        .byte $A6,$AF,$B6,$DC,">","[",$A4,"<"
        .byte $A8,$DF,"]",$93,$FF,"=",$DE,"?"
        .byte $81,$5F,$FF,$95,$A0,$FF,$AB,$83   ; C=1 orange, C=2 brown
keyctrl:
        .byte $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF
        .byte $1C,$17,$01,$9F,$1A,$13,$05,$FF   ; CTRL 3 red, 4 cyan
        .byte $9C,$12,$04,$1E,$03,$06,$14,$18   ; CTRL 5 purple, 6 green
        .byte $1F,$19,$07,$9E,$02,$08,$15,$16   ; CTRL 7 blue, 8 yellow
        .byte $12,$09,$0A,$92,$0D,$0B,$0F,$0E   ; CTRL 9 reverse on, 0 off
        .byte $FF,$10,$0C,$FF,$FF,$1B,$00,$FF
        .byte $1C,$FF,$1D,$FF,$FF,$1F,$1E,$FF
        .byte $90,$06,$FF,$05,$FF,$FF,$11,$FF   ; CTRL 1 black, 2 white
