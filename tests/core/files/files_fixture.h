#pragma once
// Small helpers shared by the program-file tests.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/machine/machine.h"

// A machine after machine_init, without ROMs: enough for loading and typing.
std::unique_ptr<Machine> bare_machine();

// The record's bytes, to prove that a refused file changed nothing.
std::vector<u8> machine_bytes(const Machine* m);
bool machine_equals(const Machine* m, const std::vector<u8>& before);

// A PRG image: load address, then the body.
std::vector<u8> make_prg(u16 addr, const std::vector<u8>& body);

// A P00 file around a PRG image.
std::vector<u8> make_p00(const std::vector<u8>& prg);

struct T64Entry {
  u8 type;
  u16 start, end;
  u32 offset;
};
// A T64 archive: the header with the given slot count, the directory, then
// payload placed at data_offset.
std::vector<u8> make_t64(const std::vector<T64Entry>& entries, u16 slots, std::size_t data_offset,
                         const std::vector<u8>& payload);

std::string ram_text(const Machine* m, u16 addr, std::size_t n);
