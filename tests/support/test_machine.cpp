/*
 * Sets up a machine with test ROMs, runs it by instructions or by frames, and exchanges keys and
 * text with it directly through RAM. Booting and typing both watch kernal_idle_cycle: zero means
 * no key wait has been seen yet, and a changed value marks a new one. File and ROM problems are
 * recorded as non-fatal test failures, so the calling test carries on.
 */
#include "tests/support/test_machine.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

std::vector<u8> test_read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

std::unique_ptr<Machine> test_machine_new() {
  auto m = std::make_unique<Machine>();
  machine_init(m.get(), 44100);
  const std::string dir = VYN_TEST_ROM_DIR;
  auto basic = test_read_file(dir + "/basic.bin");
  auto kernal = test_read_file(dir + "/kernal.bin");
  auto chargen = test_read_file(dir + "/chargen.bin");
  // The install call gets bare pointers without lengths, so sizes are checked first; on a mismatch
  // the machine is returned without ROMs or reset.
  if (basic.size() == 8192 && kernal.size() == 8192 && chargen.size() == 4096) {
    machine_install_roms(m.get(), basic.data(), kernal.data(), chargen.data());
    machine_reset(m.get());
  } else {
    ADD_FAILURE() << "test ROMs missing or of the wrong size in " << dir;
  }
  return m;
}

void test_poke(Machine* m, u16 addr, const std::vector<u8>& bytes) {
  // addr is 16 bits wide, so bytes past $FFFF continue at $0000.
  for (u8 b : bytes) m->ram[addr++] = b;
}

void test_run_cycles(Machine* m, u64 n) {
  const u64 end = m->cycle + n;
  while (m->cycle < end) cpu_step(&m->cpu);
  vic_sync(m);
}

bool test_boot(Machine* m, int max_frames) {
  for (int i = 0; i < max_frames && m->kernal_idle_cycle == 0; ++i) machine_run_frame(m);
  return m->kernal_idle_cycle != 0;
}

bool test_type(Machine* m, const std::string& text, int max_frames) {
  return test_type_frames(m, text, max_frames, [m] { machine_run_frame(m); });
}

bool test_type_frames(Machine* m, const std::string& text, int max_frames,
                      const std::function<void()>& frame) {
  size_t next = 0;
  for (int i = 0; i < max_frames; ++i) {
    if (m->ram[0xC6] == 0) {
      // An empty buffer only shows the last key was fetched, so success also needs a new idle
      // cycle.
      if (next == text.size()) {
        // Taken; let the KERNAL finish with it and wait again.
        const u64 seen = m->kernal_idle_cycle;
        // Shares i with the outer loop, so max_frames limits typing and waiting together.
        for (; i < max_frames; ++i) {
          frame();
          if (m->kernal_idle_cycle != seen) return true;
        }
        return false;
      }
      // 23 characters go in as 10, 10 and 3.
      u8 n = 0;
      while (n < 10 && next < text.size()) m->ram[0x0277 + n++] = u8(text[next++]);
      m->ram[0xC6] = n;
    }
    frame();
  }
  return false;
}

std::string test_screen_line(const Machine* m, int row) {
  std::string s;
  for (int col = 0; col < 40; ++col) {
    // Reversed $81 becomes 1, which gives 'A' (65).
    const u8 code = m->ram[0x0400 + row * 40 + col] & 0x7F;
    if (code < 32) s += char(code + 64);
    else if (code < 64) s += char(code);
    else s += '~';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
