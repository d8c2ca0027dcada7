; The fetch a bad line makes when a $D011 write starts it in mid-line while
; the chip is idle. $3FFF (the idle byte) holds $0F, $38FF $C3 and $3807
; $3C; character and colour stay 0 for the byte, so it shows black on the
; blue background in the group two cycles after its fetch. In one frame:
; line 107 with the write in cycle 16, line 116 in cycle 17, line 125 in
; cycle 53. Each line is idle: its YSCROLL matched no line since the chip
; last went idle, and a write two lines before moves YSCROLL out of the
; way. $C7F1: 1 on NTSC. $C480 is set after three frames.
;
; Timing as in vic_collisions.s, then each case's write starts a bad line
; whose next read waits for BA until cycle 55 of that line.

        .include "programs/delay.inc"

done    = $C480
param   = $C7F0
frames  = $FE

; From cycle 55 of a bad line: YSCROLL `dodge` in cycle 30 of the line two
; before the case, then `value` in cycle `w` of the case's line, `lines`
; lines after the bad line.
.macro  wake_case lines, dodge, value, w
        line_pad lines - 2
        wait (8 + (lines - 3) * 63 + 30) - 11
        lda #$18 | dodge
        sta $D011
        line_pad 2
        wait 84 + w
        lda #$18 | value
        sta $D011
.endmacro

.segment "CODE"
start:  picture_start
        tax
screen: sta $0400,x
        sta $0500,x
        sta $0600,x
        sta $06E8,x
        sta $D800,x
        sta $D900,x
        sta $DA00,x
        sta $DAE8,x
        inx
        bne screen
        lda #$0F
        sta $3FFF
        lda #$C3
        sta $38FF
        lda #$3C
        sta $3807
        show_and_wait $14, $1B

irq:    delay 53
        line_pad 1
        inc $FB          ; last write in cycle 11 or 12 of line 99
        wake_case 8, 4, 3, 16   ; line 107 (idle since 106)
        wake_case 9, 5, 4, 17   ; line 116 (idle since 115)
        wake_case 9, 6, 5, 53   ; line 125
        lda #$1B
        sta $D011
        frame_end
