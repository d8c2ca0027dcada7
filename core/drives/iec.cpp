// Serial bus line equations.
#include "core/drives/iec.h"

#include "core/drives/drive1581_batch.h"

namespace {

u8 port_value(u8 out, u8 ddr) { return u8(~ddr | out); }

}  // namespace

IecLines iec_lines(const Machine* m) {
  const u8 pa = port_value(m->cia2.pra, m->cia2.ddra);
  IecLines l;
  l.atn = (pa >> 3) & 1;
  l.clk = (pa >> 4) & 1;
  l.data = (pa >> 5) & 1;
  if (drive1541_active(m)) {
    const u8 pb = port_value(m->drive1541.via1.orb, m->drive1541.via1.ddrb);
    l.clk |= (pb >> 3) & 1;
    // The ATN acknowledge: while ATN and PB4 differ the drive's gates pull
    // DATA by themselves, so a drive that has not answered ATN holds DATA.
    if (pb & 0x02)
      l.data = 1;
    else
      l.data |= ((pb >> 4) & 1) ^ l.atn;
  } else if (drive1581_active(m)) {
    const u8 pb = port_value(m->drive1581.cia.prb, m->drive1581.cia.ddrb);
    l.clk |= (pb >> 3) & 1;
    // The 1581 answers ATN by itself only while PB4 is set.
    if (pb & 0x02)
      l.data = 1;
    else if (l.atn)
      l.data |= (pb >> 4) & 1;
  }
  return l;
}

u8 iec_c64_port_a_input(Machine* m) {
  iec_c64_port_a_sync(m);
  const IecLines l = iec_lines(m);
  return u8((l.data ? 0 : 0x80) | (l.clk ? 0 : 0x40));
}

void iec_c64_port_a_written(Machine* m) {
  if (drive1541_active(m))
    via_set_ca1(&m->drive1541.via1, iec_lines(m).atn);
  else if (drive1581_active(m))
    drive1581_atn_check(m);
}

void iec_c64_port_a_sync(Machine* m) { drive_sync(m); }

u8 iec_1541_pins_b(const Machine* m) {
  const IecLines l = iec_lines(m);
  return u8(l.atn << 7 | 0x1A | l.clk << 2 | l.data);
}
