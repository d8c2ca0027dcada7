// Placeholder until the VIC-II is built: counts PAL raster lines so frames end.
#include "core/vic/vic.h"
#include "core/machine/machine.h"

void vic_build_tables() {}
void vic_reset(Machine* m) {
  m->vic = VicII{};
  m->vic.cycle = 1;
}
void vic_cycle(Machine* m) {
  VicII& v = m->vic;
  if (++v.cycle > 63) {
    v.cycle = 1;
    if (++v.raster >= 312) {
      v.raster = 0;
      m->frame_ready = 1;
    }
  }
}
u8 vic_read(Machine* m, u8 reg) { return reg < 47 ? m->vic.regs[reg] : 0xFF; }
void vic_write(Machine* m, u8 reg, u8 value) {
  if (reg < 47) m->vic.regs[reg] = value;
}
void vic_lightpen_input(Machine*, int) {}
bool vic_ba_next_cycle(Machine*) { return false; }
