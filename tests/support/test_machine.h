#pragma once
// Shared helpers for tests that run the whole machine on the project's own
// test ROMs (built from tests/roms/ into VYN_TEST_ROM_DIR).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/machine/machine.h"

// Reads a whole file; fails the calling test (ADD_FAILURE) and returns an
// empty vector when it cannot be read.
std::vector<u8> test_read_file(const std::string& path);

// The Machine is large; tests keep it on the heap. Returns a machine after
// machine_init(44100) with the test ROMs installed and a reset done.
std::unique_ptr<Machine> test_machine_new();

// Copies bytes into RAM at addr (no bus cycles).
void test_poke(Machine* m, u16 addr, const std::vector<u8>& bytes);

// Runs cpu_step until the machine's cycle counter has advanced by at least n.
void test_run_cycles(Machine* m, u64 n);

// Runs frames until the KERNAL waits for a key (kernal_idle_cycle set), at
// most max_frames. Returns whether it got there.
bool test_boot(Machine* m, int max_frames = 300);

// Types PETSCII text through the KERNAL keyboard buffer ($0277, count $C6),
// up to 10 characters whenever the buffer is empty, running frames until
// every character was taken and the KERNAL waits again (at most max_frames).
// Returns whether all of it was taken.
bool test_type(Machine* m, const std::string& text, int max_frames = 300);
// The same with frames run by the caller's own runner.
bool test_type_frames(Machine* m, const std::string& text, int max_frames,
                      const std::function<void()>& frame);

// Text row 0-24 of the screen at $0400 as ASCII: screen codes 0-31 become
// '@', 'A'-'Z', '[', '\\', ']', '^', '_', 32-63 stay, anything else is '~';
// the reverse bit is ignored. Trailing spaces are cut.
std::string test_screen_line(const Machine* m, int row);
