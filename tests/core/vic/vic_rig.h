#pragma once
// A machine whose VIC-II is stepped directly (no CPU), for picture and
// timing checks that place register writes on exact cycles.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/machine/machine.h"
#include "core/vic/vic.h"

inline constexpr u32 VIC_TEST_PALETTE[16] = {
    0xFF000000, 0xFFFFFFFF, 0xFF68372B, 0xFF70A4B2, 0xFF6F3D86, 0xFF588D43,
    0xFF352879, 0xFFB8C76F, 0xFF6F4F25, 0xFF433900, 0xFF9A6759, 0xFF444444,
    0xFF6C6C6C, 0xFF9AD284, 0xFF6C5EB5, 0xFF959595};

inline std::unique_ptr<Machine> vic_rig(u32 model = MODEL_PAL, u32 c64c = 0) {
  auto m = std::make_unique<Machine>();
  for (int i = 0; i < 16; i++) m->palette[i] = VIC_TEST_PALETTE[i];
  m->model = model;
  m->c64c = c64c;
  m->cia2.ddra = 3;  // bank 0
  m->cia2.pra = 3;
  vic_reset(m.get());
  return m;
}

// Steps the chip until it has just run cycle `cycle` of raster line `line`.
inline void vic_run_to(Machine* m, int line, int cycle) {
  for (int guard = 0; guard < 70 * 320 * 2; guard++) {
    vic_cycle(m);
    if (m->vic.raster == line && m->vic.cycle == cycle) return;
  }
  std::abort();
}

inline void vic_run_frame(Machine* m) {
  m->frame_ready = 0;
  while (!m->frame_ready) vic_cycle(m);
  m->frame_ready = 0;
}

// One register write as the CPU makes it, followed by the next cycle (the
// chip takes one colour write per cycle, as one CPU access per cycle gives).
inline void vic_set(Machine* m, int reg, int value) {
  vic_write(m, static_cast<u8>(reg), static_cast<u8>(value));
  vic_cycle(m);
}

inline void vic_regs(Machine* m, std::initializer_list<std::pair<int, int>> writes) {
  for (auto [r, v] : writes) vic_set(m, r, v);
}

inline u32 vic_px(const Machine* m, int col, int row) { return m->framebuffer[row * FB_WIDTH + col]; }

// Colour index of a pixel, or -1 if it is not one of the palette colours.
inline int vic_px_index(const Machine* m, int col, int row) {
  const u32 p = vic_px(m, col, row);
  for (int i = 0; i < 16; i++)
    if (VIC_TEST_PALETTE[i] == p) return i;
  return -1;
}

// With VYN_VIC_DUMP set, writes the Framebuffer as a PPM into that folder
// for a look by eye.
inline void vic_dump(const Machine* m, const std::string& name) {
  const char* dir = std::getenv("VYN_VIC_DUMP");
  if (!dir) return;
  FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", FB_WIDTH, FB_HEIGHT);
  for (int i = 0; i < FB_WIDTH * FB_HEIGHT; i++) {
    const u32 p = m->framebuffer[i];
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}
