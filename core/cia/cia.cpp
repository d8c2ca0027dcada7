// Placeholder until the CIA is built: registers only, no timers.
#include "core/cia/cia.h"

void cia_reset(Cia6526* cia) { *cia = Cia6526{}; }
void cia_set_model(Cia6526* cia, int new_model) { cia->new_model = new_model != 0; }
void cia_cycle(Cia6526*) {}
void cia_tod_tick(Cia6526*) {}
void cia_flag_pulse(Cia6526*) {}
u8 cia_read(Machine*, Cia6526* cia, int, u8 reg) {
  switch (reg & 15) {
    case 0: return cia->pra;
    case 1: return cia->prb;
    case 2: return cia->ddra;
    case 3: return cia->ddrb;
    default: return 0xFF;
  }
}
void cia_write(Machine*, Cia6526* cia, int, u8 reg, u8 value) {
  switch (reg & 15) {
    case 0: cia->pra = value; break;
    case 1: cia->prb = value; break;
    case 2: cia->ddra = value; break;
    case 3: cia->ddrb = value; break;
    default: break;
  }
}
