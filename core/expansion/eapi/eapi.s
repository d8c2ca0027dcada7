; The EasyFlash API driver for its two AM29F040 flash chips: a 768-byte
; block that a program copies from bank 0 of ROMH ($B800 or $F800) to any
; page-aligned place in RAM and calls through the jump table at offset $14.
;
; EAPIInit finds where the block runs (the return address a JSR leaves on
; the stack) and moves every absolute address into the block there: it walks
; the code instruction by instruction and adds the distance to each
; three-byte operand that points into the block's three pages.
;
; The chips take writes only in Ultimax mode, where the C64's RAM above $0FFF
; is gone; so each command cycle is written by a 10-byte routine put into the
; top of the cartridge's IO2 RAM ($DFF6-$DFFF, saved before and put back
; after). The chips are read in 16K mode ($DE02 = $07), in which the
; functions leave the cartridge. Interrupts are off while a function runs.
;
; Chip 0 is behind ROML ($8000-$9FFF), chip 1 behind ROMH ($A000-$BFFF,
; $E000-$FFFF in Ultimax mode). Command addresses: $555 and $2AA of a chip.

        .setcpu "6502"

BLOCK           = $C000         ; where the block is assembled
EF_BANK         = $DE00
EF_CONTROL      = $DE02
MODE_ULTIMAX    = $05
MODE_16K        = $07
TRAMP           = $DFF6         ; 10 bytes at the top of IO2 RAM
TRAMP_TARGET    = TRAMP + 4     ; the operand of its STA
ZP              = $4B           ; 4 bytes, only during EAPIInit, put back

; Functions that keep A, X and Y and return the error flag of `result` in C.
.macro enter
        php
        sei
        pha
        txa
        pha
        tya
        pha
.endmacro
.macro leave
        pla
        tay
        pla
        tax
        pla
        plp
        lsr result
.endmacro

        .segment "CODE"
        .byte $65, $61, $70, $69        ; "eapi"
        .byte "VYN AM29F040"
        .byte 0, 0, 0
page:   .byte >BLOCK                    ; the page the block's addresses point into

; Jump table. EAPIInit is reached by a branch: the JMPs are right only after
; it has run.
jumps:  clc                             ; $14 EAPIInit
        bcc init
        jmp write_flash                 ; $17 EAPIWriteFlash
        jmp erase_sector                ; $1A EAPIEraseSector
        jmp set_bank                    ; $1D EAPISetBank
        jmp get_bank                    ; $20 EAPIGetBank
        jmp set_ptr                     ; $23 EAPISetPtr
        jmp set_len                     ; $26 EAPISetLen
        jmp read_inc                    ; $29 EAPIReadFlashInc
        jmp write_inc                   ; $2C EAPIWriteFlashInc
        jmp no_slot                     ; $2F EAPISetSlot
        jmp get_slot                    ; $32 EAPIGetSlot
        .assert jumps - BLOCK = $14, error, "the jump table starts at $14"

; --- EAPIInit. Out: C clear and A = device ($A4), X = manufacturer ($01),
; Y = banks (64); C set when a chip does not answer as an AM29F040.
init:
        php
        sei
        ldx #3
:       lda ZP,x
        pha
        dex
        bpl :-
        lda #$60                        ; RTS
        sta ZP
        jsr ZP
        tsx
        lda $0100,x                     ; the page of that JSR: ours
        sta ZP + 1
        ldy #0
        sty ZP
        ldy #<(page - BLOCK)
        sec
        sbc (ZP),y
        beq relocated
        sta ZP + 2                      ; the distance
        lda (ZP),y
        sta ZP + 3                      ; the old page
        lda ZP + 1
        sta (ZP),y
        lda #<(jumps - BLOCK)
        sta ZP
walk:   ldy #0
        lda (ZP),y                      ; an opcode: its length into X
        cmp #$FF                        ; the end mark after the code
        beq relocated
        ldx #3
        cmp #$20                        ; JSR
        beq sized
        tay
        and #$0C                        ; absolute, absolute,X
        cmp #$0C
        beq sized
        tya
        and #$1D                        ; absolute,Y
        cmp #$19
        beq sized
        dex
        tya
        and #$0D                        ; implied and accumulator forms
        cmp #$08
        beq one
        tya
        and #$9F                        ; BRK, RTI, RTS
        bne sized
one:    dex
sized:  cpx #3
        bne next
        ldy #2
        lda (ZP),y
        sec
        sbc ZP + 3
        cmp #3
        bcs next
        lda (ZP),y
        clc
        adc ZP + 2
        sta (ZP),y
next:   txa
        clc
        adc ZP
        sta ZP
        bcc walk
        inc ZP + 1
        bcs walk
relocated:
        ldx #0
:       pla
        sta ZP,x
        inx
        cpx #4
        bne :-
        jsr tramp_install
        lda #$90                        ; autoselect on both chips
        jsr both_chips
        lda #0                          ; manufacturer and device of each
        sta tmp
        ldx #1
:       lda $8000,x
        eor ids,x
        ora tmp
        sta tmp
        lda $A000,x
        eor ids,x
        ora tmp
        sta tmp
        dex
        bpl :-
        lda #$F0                        ; both reading again
        jsr both_chips
        jsr tramp_remove
        plp
        lda tmp
        cmp #1                          ; C set unless every ID matched
        lda #$A4
        ldx #$01
        ldy #64
        rts

; The command in A to both chips.
both_chips:
        ldy #$80
        jsr chip_command
        ldy #$E0
chip_command:
        sty cmd_base
        bne unlocked_command            ; always: Y is $80 or $E0
; The unlock cycles and the command in A to the chip at adr_lo/adr_hi.
command_prefix:
        pha
        jsr target_setup
        pla
unlocked_command:
        pha
        jsr unlock
        pla
        jmp cmd_555

; --- EAPIWriteFlash: A = value, X/Y = address in the current bank.
; Out: C set when the byte could not be programmed.
write_flash:
        sta val
        stx adr_lo
        sty adr_hi
        enter
        jsr program_byte
        leave
        rts

; --- EAPIEraseSector: A = a bank of the 64 KB sector, Y = $80 (ROML) or
; $A0/$E0 (ROMH). Out: C set when the sector did not erase.
erase_sector:
        sta EF_BANK
        sty adr_hi
        enter
        lda #0
        sta adr_lo
        jsr tramp_install
        lda #$80
        jsr command_prefix
        jsr unlock
        jsr set_target
        lda #$30
        jsr tramp_call
:       jsr stub                        ; DQ7 is low until the sector is erased ($FF)
        bpl :-
        jsr tramp_remove
        lda bank
        sta EF_BANK
        leave
        rts

; --- EAPISetBank: A = bank.
set_bank:
        sta bank
        sta EF_BANK
        rts

; --- EAPIGetBank: A = the bank set last.
get_bank:
        lda bank
no_slot:
        rts

; --- EAPISetPtr: A = bank, X/Y = address for EAPIReadFlashInc and
; EAPIWriteFlashInc.
set_ptr:
        sta ptr_bank
        stx ptr_lo
        sty ptr_hi
        rts

; --- EAPISetLen: X/Y/A = the number of bytes (low, middle, high) for
; EAPIReadFlashInc.
set_len:
        stx len
        sty len + 1
        sta len + 2
        rts

; --- EAPIReadFlashInc: A = the byte at the pointer, which moves on. C set
; when the length had run out (A is then no byte read). X, Y kept.
read_inc:
        lda len
        ora len + 1
        ora len + 2
        bne :+
        sec
        rts
:       php
        sei
        lda len
        bne dec_low
        lda len + 1
        bne dec_mid
        dec len + 2
dec_mid:
        dec len + 1
dec_low:
        dec len
        lda #MODE_16K
        sta EF_CONTROL
        lda ptr_bank
        sta EF_BANK
        jsr ptr_to_adr
        jsr stub
        sta val
        lda bank
        sta EF_BANK
        jsr ptr_step
        plp
        lda val
        clc
        rts

; --- EAPIWriteFlashInc: A = value to program at the pointer, which moves on.
; Out: C set on failure.
write_inc:
        sta val
        enter
        jsr ptr_to_adr
        lda ptr_bank
        sta EF_BANK
        jsr program_byte
        lda bank
        sta EF_BANK
        jsr ptr_step
        leave
        rts

; --- EAPISetSlot / EAPIGetSlot: an EasyFlash has one slot.
get_slot:
        lda #0
        rts

; The pointer as the address to work on (target_setup done).
ptr_to_adr:
        lda ptr_lo
        sta adr_lo
        lda ptr_hi
        sta adr_hi
        jmp target_setup

; The pointer to the next byte: from the end of a bank's ROML or ROMH to the
; start of the same area in the next bank.
ptr_step:
        inc ptr_lo
        bne :+
        inc ptr_hi
        lda ptr_hi
        and #$1F
        bne :+
        lda ptr_hi
        sec
        sbc #$20
        sta ptr_hi
        inc ptr_bank
:       rts

; Programs `val` at adr_lo/adr_hi of the bank in $DE00; result = 1 when the
; chip reports a failure or the byte reads back wrong.
program_byte:
        jsr tramp_install
        jsr program_cycles
        jmp tramp_remove
program_cycles:
        lda #$A0
        jsr command_prefix
        jsr set_target
        lda val
        jsr tramp_call
        ; Data polling: DQ7 shows the complement of the data until the byte
        ; is in; DQ5 set means the chip gave up.
poll:   jsr stub
        cmp val
        beq polled
        and #$20                        ; DQ5 clear: still at work
        beq poll
        jsr stub
        cmp val
        bne failed
polled: rts
failed: lda #$F0                        ; back to reading
        jsr cmd_555
        inc result
        rts

; From adr_lo/adr_hi: the chip (cmd_base: its Ultimax page $80 or $E0) and
; the read stub set to the address as seen in 16K mode.
target_setup:
        lda adr_lo
        sta stub + 1
        lda adr_hi
        and #$BF                        ; $E000-$FFFF reads at $A000-$BFFF
        sta stub + 2
        ldx #$80
        cmp #$A0
        bcc :+
        ldx #$E0
:       stx cmd_base
        rts

; The Ultimax routine's target: the address in Ultimax mode.
set_target:
        lda adr_lo
        sta TRAMP_TARGET
        lda stub + 2
        cmp #$A0
        bcc :+
        ora #$40
:       sta TRAMP_TARGET + 1
        rts

; $AA at $555, $55 at $2AA of the chip at cmd_base.
unlock:
        lda #$AA
        jsr cmd_555
        lda #$55
cmd_2aa:
        ldx #$AA
        ldy #$02
        bne cmd_at
; A at $555 of the chip at cmd_base.
cmd_555:
        ldx #$55
        ldy #$05
cmd_at:
        stx TRAMP_TARGET
        pha
        tya
        ora cmd_base
        sta TRAMP_TARGET + 1
        pla
; Writes A to TRAMP_TARGET in Ultimax mode, back in 16K mode after.
tramp_call:
        ldy #MODE_ULTIMAX
        ldx #MODE_16K
        jmp TRAMP

; Saves the top of IO2 RAM and puts the Ultimax routine there.
tramp_install:
        ldx #9
:       lda TRAMP,x
        sta tramp_save,x
        lda tramp_code,x
        sta TRAMP,x
        dex
        bpl :-
        rts

tramp_remove:
        ldx #9
:       lda tramp_save,x
        sta TRAMP,x
        dex
        bpl :-
        rts
        .byte $FF                       ; the end of the walk: no opcode of ours

        .segment "DATA"
; STY $DE02 / STA target / STX $DE02 / RTS: copied to TRAMP.
ids:    .byte $01, $A4                  ; AMD, AM29F040
tramp_code:
        .byte $8C, <EF_CONTROL, >EF_CONTROL
        .byte $8D, $FF, $FF
        .byte $8E, <EF_CONTROL, >EF_CONTROL
        .byte $60
bank:           .byte 0
ptr_bank:       .byte 0
ptr_lo:         .byte 0
ptr_hi:         .byte $80
len:            .byte 0, 0, 0
val:            .byte 0
adr_lo:         .byte 0
adr_hi:         .byte 0
cmd_base:       .byte $80
result:         .byte 0
tmp:            .byte 0
tramp_save:     .res 10

; A read of any address, its operand set by the functions.
        .segment "STUB"
stub:   lda $FFFF
        rts
