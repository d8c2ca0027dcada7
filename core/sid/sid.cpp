// Placeholder until the SID is built: registers only, no sound.
#include "core/sid/sid.h"
#include "core/machine/machine.h"

void sid_reset(Sid* sid, u32 rate) {
  sid->sample_rate = rate;
  for (u8& r : sid->regs) r = 0;
}
void sid_clock(Sid*) {}
void sid_write(Sid* sid, u8 reg, u8 value) {
  sid->bus_value = value;
  sid->regs[reg & 31] = value;
}
u8 sid_read(Sid* sid, u8) { return sid->bus_value; }
void sid_set_model(Machine* m, int model) {
  m->sid.model = model == 1;
  sid_reset(&m->sid, m->sid.sample_rate);
}
void sid_set_rate(Machine* m, u32 rate) { m->sid.sample_rate = rate; }
int sid_audio_available(Machine* m) {
  return int(m->sid.ring.ring_write - m->sid.ring.ring_read);
}
int sid_audio_read(Machine*, i16*, int) { return 0; }
