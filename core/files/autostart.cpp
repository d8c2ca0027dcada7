#include "core/files/autostart.h"

#include <cstdio>

#include "core/files/program.h"
#include "core/machine/kernal.h"
#include "core/machine/machine.h"

namespace {

constexpr u16 KEYBUF = 0x0277;       // the KERNAL's keyboard buffer
constexpr u16 KEYBUF_COUNT = 0x00C6; // characters waiting in it
constexpr u16 KEYBUF_MAX = 0x0289;   // its length as the KERNAL sees it
constexpr u8 PETSCII_RETURN = 13;
constexpr u64 IDLE_WINDOW = 40000;   // cycles a wait-for-key sighting stays valid

u32 ring_index(int i) { return static_cast<u32>(i) & (TYPE_RING_SIZE - 1); }

void feed_keyboard_buffer(Machine* m) {
  if (m->type_count <= 0 || m->ram[KEYBUF_COUNT] != 0) return;
  u32 limit = m->ram[KEYBUF_MAX];
  if (limit == 0 || limit > 10) limit = 10;
  u32 moved = 0;
  while (moved < limit && m->type_count > 0) {
    const u8 c = m->type_ring[ring_index(m->type_read)];
    m->type_read = static_cast<int>(ring_index(m->type_read + 1));
    m->type_count -= 1;
    m->ram[KEYBUF + moved] = c;
    moved += 1;
    // One line per frame: BASIC must execute it before the next one comes.
    if (c == PETSCII_RETURN) break;
  }
  m->ram[KEYBUF_COUNT] = static_cast<u8>(moved);
}

void start_autostart(Machine* m) {
  switch (m->autostart_kind) {
  case AUTOSTART_PRG:
    if (prg_load(m, m->autostart_prg, m->autostart_prg_len) == 0) {
      const unsigned addr = m->autostart_prg[0] | (m->autostart_prg[1] << 8);
      if (addr == 0x0801) {
        type_text(m, "RUN\r");
      } else {
        char line[16];
        std::snprintf(line, sizeof line, "SYS%u\r", addr);
        type_text(m, line);
      }
    }
    break;
  case AUTOSTART_TAPE:
    type_text(m, "LOAD\rRUN\r");
    break;
  case AUTOSTART_DISK:
    type_text(m, "LOAD\"");
    type_text(m, "*");
    type_text(m, "\",8,1\rRUN\r");
    break;
  default:
    break;
  }
  m->autostart_kind = AUTOSTART_NONE;
  feed_keyboard_buffer(m);
}

} // namespace

void type_text(Machine* m, const char* text) {
  for (const char* p = text; *p != 0 && m->type_count < TYPE_RING_SIZE; ++p) {
    u8 c = static_cast<u8>(*p);
    if (c == '\n') c = PETSCII_RETURN;
    else if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 'a' + 'A');
    m->type_ring[ring_index(m->type_read + m->type_count)] = c;
    m->type_count += 1;
  }
}

void autostart_frame(Machine* m) {
  const bool idle = m->reset_cycle < m->kernal_idle_cycle &&
                    m->cycle - m->kernal_idle_cycle < IDLE_WINDOW;
  // A KERNAL that is not the standard one may never pass the wait-for-key
  // loop at the usual address; after three seconds it is not waited for.
  const bool wait_for_idle =
      kernal_is_standard(m) || m->cycle - m->reset_cycle <= 3ull * m->clock_hz;
  if (wait_for_idle && !idle) return;
  if (m->autostart_kind == AUTOSTART_NONE) feed_keyboard_buffer(m);
  else start_autostart(m);
}
