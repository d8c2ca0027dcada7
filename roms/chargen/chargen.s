; VYN's free character ROM (4096 bytes, at $D000 in the CPU's view).
;
; A font of VYN's own design, in the machine's layout: set 1 (upper case
; and graphics) in the first 2 KB, set 2 (lower and upper case) in the
; second, each with screen codes 0-127 followed by their reversed forms at
; 128-255. Every glyph is written once, as eight rows of dots (# = ink), in
; the .inc files; R turns a row into its byte.

.macro R row
  .assert .strlen(row) = 8, error, "a glyph row has 8 dots"
  ROWBITS .set 0
  .repeat 8, I
    .if .strat(row, I) = '#'
      ROWBITS .set ROWBITS | ($80 >> I)
    .endif
  .endrepeat
  .byte ROWBITS ^ INV
.endmacro

.segment "CHARGEN"
fontstart:

SET .set 1
INV .set $00
.include "font.inc"
INV .set $FF
.include "font.inc"
SET .set 2
INV .set $00
.include "font.inc"
INV .set $FF
.include "font.inc"

.assert * - fontstart = 4096, error, "the character ROM is 4096 bytes"
