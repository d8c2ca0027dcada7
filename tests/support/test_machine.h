#pragma once
// Shared helpers for tests that run the whole machine on the project's own
// test ROMs (built from tests/roms/ into VYN_TEST_ROM_DIR).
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
