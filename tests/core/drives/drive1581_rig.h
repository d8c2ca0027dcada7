#pragma once
// A machine with a D81 made by the test in the 1581, and helpers that run
// the drive one bus cycle at a time without its CPU: each register access
// through drive1581_read/write is one drive cycle, as a CPU access is.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/drives/disk.h"
#include "core/drives/drives.h"
#include "core/machine/machine.h"
#include "tests/support/test_machine.h"

inline std::vector<u8> drive1581_test_rom() {
  return test_read_file(std::string(VYN_TEST_ROM_DIR) + "/testdrive1581.bin");
}

// A D81 whose every physical sector says where it is: byte i of cylinder
// c, side h, sector s is a mix of the four, different in every sector.
inline std::vector<u8> pattern_d81() {
  std::vector<u8> d81(819200);
  for (std::size_t i = 0; i < d81.size(); ++i) {
    const std::size_t s = i / 512;
    d81[i] = u8(i * 7 + s * 31 + (s >> 3));
  }
  return d81;
}

inline std::size_t d81_offset(int cylinder, int side, int sector) {
  return std::size_t((cylinder * 20 + side * 10 + sector - 1) * 512);
}

// The controller on its own: the 1581 record initialised, the motor on
// through the CIA (PA2 low), a pattern D81 inserted.
struct FdcRig {
  std::unique_ptr<Machine> owner = test_machine_new();
  Machine* m = owner.get();
  Wd1772& f = m->drive1581.fdc;
  Drive1581& d = m->drive1581;
  std::vector<u8> d81 = pattern_d81();

  explicit FdcRig(bool write_protected = false, bool disk = true) {
    disk_set_write_protect(m, write_protected);
    if (disk) {
      EXPECT_EQ(disk_attach(m, d81.data(), d81.size()), 0);
    }
    drive1581_init(m);
    motor(true);
  }
  void motor(bool on) {
    drive1581_write(m, 0x4002, 0x45);  // PA0 side, PA2 motor, PA6 LED out
    drive1581_write(m, 0x4000, u8((on ? 0x00 : 0x04) | (d.cia.pra & 0x41)));
  }
  void side(int s) {
    drive1581_write(m, 0x4000, u8((d.cia.pra & ~0x01) | (s & 1)));
  }
  // n drive cycles with no access to the controller.
  void tick(u64 n) {
    for (u64 i = 0; i < n; ++i) drive1581_read(m, 0x0000);
  }
  u8 reg(int r) { return drive1581_read(m, u16(0x6000 + r)); }
  void set(int r, u8 v) { drive1581_write(m, u16(0x6000 + r), v); }
  bool busy() const { return (f.status & FDC_BUSY) != 0; }
  // Runs until the command ends; false when it is still busy after max.
  bool wait(u64 max = 4000000) {
    for (u64 i = 0; i < max && busy(); ++i) tick(1);
    return !busy();
  }
  // The head to the cylinder by seek (track register follows).
  void seek(int cylinder) {
    set(3, u8(cylinder));
    set(0, 0x1B);
    EXPECT_TRUE(wait());
    EXPECT_EQ(d.cylinder, cylinder);
  }
  // Runs a read-type command, taking every byte it offers (polling the
  // status register as a drive ROM does); returns the bytes.
  std::vector<u8> read_bytes(u8 command, u64 max = 4000000) {
    std::vector<u8> out;
    set(0, command);
    for (u64 i = 0; i < max; ++i) {
      const u8 s = reg(0);
      if (s & FDC_DRQ) out.push_back(reg(3));
      else if (!(s & FDC_BUSY)) return out;
    }
    ADD_FAILURE() << "command $" << std::hex << int(command) << " still busy";
    return out;
  }
  // Runs a write-type command, giving the bytes as they are asked for;
  // returns how many were asked for.
  std::size_t write_bytes(u8 command, const std::vector<u8>& bytes, u64 max = 4000000) {
    std::size_t n = 0;
    set(0, command);
    for (u64 i = 0; i < max; ++i) {
      const u8 s = reg(0);
      if (s & FDC_DRQ) {
        set(3, n < bytes.size() ? bytes[n] : 0);
        ++n;
      } else if (!(s & FDC_BUSY)) {
        return n;
      }
    }
    ADD_FAILURE() << "command $" << std::hex << int(command) << " still busy";
    return n;
  }
};

// CRC-16/CCITT bit by bit, as the controller's documentation gives it.
inline u16 crc_bitwise(const std::vector<u8>& bytes) {
  u16 crc = 0xFFFF;
  for (u8 b : bytes) {
    crc ^= u16(b << 8);
    for (int i = 0; i < 8; ++i) crc = u16((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}
