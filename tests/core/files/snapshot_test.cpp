// Snapshots: the whole machine out and back to the cycle, and every kind of
// file this build must refuse without touching the running machine.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/drives/disk.h"
#include "core/drives/drive1541.h"
#include "core/expansion/cartridge.h"
#include "core/expansion/reu.h"
#include "core/tape/tape.h"
#include "core/files/open_file.h"
#include "core/files/snapshot.h"
#include "core/machine/machine.h"
#include "tests/core/drives/disk_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// A machine to load into, as the running program has it: the test ROMs and
// the test drive ROM installed (the ROMs are the program's, not the file's).
std::unique_ptr<Machine> target_machine() {
  auto m = test_machine_new();
  const auto drive_rom = test_read_file(std::string(VYN_TEST_ROM_DIR) + "/testdrive1541.bin");
  EXPECT_EQ(drive1541_set_rom(m.get(), drive_rom.data()), 0);
  return m;
}

std::vector<u8> save(Machine* m) {
  const u64 n = snapshot_save(m, nullptr, 0);
  std::vector<u8> out(n);
  EXPECT_EQ(snapshot_save(m, out.data(), n), n);
  return out;
}

u64 hash_frame(const Machine* m) {
  u64 h = 1469598103934665603ull;
  for (u32 px : m->framebuffer) h = (h ^ px) * 1099511628211ull;
  return h;
}

// An 8K cartridge: the CRT header, one CHIP packet at $8000.
std::vector<u8> crt_8k() {
  std::vector<u8> c(64, 0);
  std::memcpy(c.data(), "C64 CARTRIDGE   ", 16);
  c[0x13] = 0x40;  // header length, big-endian
  c[0x14] = 1;     // version 1.0
  c[0x18] = 0;     // EXROM active
  c[0x19] = 1;     // GAME inactive
  const u8 chip[16] = {'C', 'H', 'I', 'P', 0, 0, 0x20, 0x10, 0, 0, 0, 0, 0x80, 0x00, 0x20, 0x00};
  c.insert(c.end(), chip, chip + 16);
  for (int i = 0; i < 8192; ++i) c.push_back(u8(i * 13));
  return c;
}

// A TAP file of n pulses of the given length.
std::vector<u8> tap_file(u32 n, u8 pulse) {
  std::vector<u8> t = {'C', '6', '4', '-', 'T', 'A', 'P', 'E', '-', 'R', 'A', 'W', 1, 0, 0, 0,
                       u8(n), u8(n >> 8), u8(n >> 16), u8(n >> 24)};
  t.insert(t.end(), n, pulse);
  return t;
}

// A machine in the middle of things: an 8K cartridge in the port, the
// VIC-II workout program running (registers, sprites, raster interrupts), a
// tone on the SID, data in a 512 KB REU, a disk in the 1541 running on the
// project's test drive ROM, a tape playing; stopped in the middle of a frame.
std::unique_ptr<Machine> busy_machine() {
  auto m = test_machine_new();
  const auto crt = crt_8k();
  EXPECT_EQ(cart_attach_crt(m.get(), crt.data(), crt.size()), 0);
  EXPECT_EQ(reu_set_size(m.get(), 512), 0);
  const auto drive_rom = test_read_file(std::string(VYN_TEST_ROM_DIR) + "/testdrive1541.bin");
  EXPECT_EQ(drive1541_set_rom(m.get(), drive_rom.data()), 0);
  const auto d64 = make_d64();
  EXPECT_EQ(disk_attach(m.get(), d64.data(), d64.size()), 0);
  machine_reset(m.get());
  EXPECT_TRUE(test_boot(m.get()));
  EXPECT_TRUE(m->drive1541.active);
  const auto tap = tap_file(5000, 0x30);
  EXPECT_EQ(tape_insert(m.get(), tap.data(), tap.size(), false), 0);
  for (u32 i = 0; i < 4096; ++i) m->reu.mem[i * 97] = u8(i);
  const auto prog = test_read_file(std::string(VYN_BINARY_DIR) + "/tests/core/vic/vic_stress.bin");
  test_poke(m.get(), 0xC000, prog);
  m->cpu.pc = 0xC000;
  // A sawtooth on voice 1 at full volume.
  for (const auto& [reg, v] : std::vector<std::pair<u16, u8>>{
           {0xD400, 0x00}, {0xD401, 0x1C}, {0xD405, 0x09}, {0xD406, 0xF0}, {0xD418, 0x0F}, {0xD404, 0x21}})
    machine_cpu_write(m.get(), reg, v);
  for (int i = 0; i < 20; ++i) machine_run_frame(m.get());
  test_run_cycles(m.get(), 7777);
  return m;
}

}  // namespace

TEST(Snapshot, SaveLoadSaveGivesTheSameBytes) {
  auto m = busy_machine();
  const auto first = save(m.get());
  ASSERT_TRUE(snapshot_is_snapshot(first.data(), first.size()));
  EXPECT_LE(first.size(), snapshot_max_size());
  auto other = target_machine();
  ASSERT_EQ(snapshot_load(other.get(), first.data(), first.size()), 0);
  EXPECT_TRUE(other->drive1541.active);
  EXPECT_EQ(other->cycle, m->cycle);
  EXPECT_EQ(other->cpu.pc, m->cpu.pc);
  EXPECT_EQ(std::memcmp(other->ram, m->ram, sizeof m->ram), 0);
  EXPECT_EQ(std::memcmp(other->reu.mem, m->reu.mem, 512 * 1024), 0);
  EXPECT_EQ(save(other.get()), first);
  // The running program's parts stay its own: wiring and host key queue.
  EXPECT_EQ(other->cpu.user, other.get());
}

// The loaded machine goes on exactly as the one that was never stopped:
// pictures, sound and cycle counts, frame by frame.
TEST(Snapshot, ARunContinuedAfterALoadIsTheSameRun) {
  auto a = busy_machine();
  const auto snap = save(a.get());
  auto b = target_machine();
  ASSERT_EQ(snapshot_load(b.get(), snap.data(), snap.size()), 0);
  // The output stage (resampler and its filters) is the host's, not the
  // machine's: give the loaded machine the same one, so that every sample
  // tells whether the chips went on alike.
  const size_t host = offsetof(Sid, sample_rate);
  std::memcpy(reinterpret_cast<u8*>(&b->sid) + host, reinterpret_cast<const u8*>(&a->sid) + host,
              sizeof(Sid) - host);
  u64 loud = 0;
  for (int f = 0; f < 300; ++f) {
    machine_run_frame(a.get());
    machine_run_frame(b.get());
    ASSERT_EQ(a->cycle, b->cycle) << "frame " << f;
    // The first frame was half drawn before the snapshot, in the other
    // machine's picture.
    if (f > 0) {
      ASSERT_EQ(hash_frame(a.get()), hash_frame(b.get())) << "frame " << f;
    }
    i16 sa[4096], sb[4096];
    const int na = sid_audio_read(a.get(), sa, 4096), nb = sid_audio_read(b.get(), sb, 4096);
    ASSERT_EQ(na, nb) << "frame " << f;
    ASSERT_EQ(std::memcmp(sa, sb, sizeof(i16) * size_t(na)), 0) << "frame " << f;
    for (int i = 0; i < na; ++i) loud += sa[i] != 0;
  }
  EXPECT_GT(loud, 1000u);  // the tone did play
}

// Snapshots taken all through a busy run are all taken back: no check
// refuses a state the machine really gets into.
TEST(Snapshot, EveryPointOfABusyRunLoads) {
  auto m = busy_machine();
  auto target = test_machine_new();
  u32 rng = 99;
  for (int i = 0; i < 60; ++i) {
    rng = rng * 1103515245u + 12345u;
    test_run_cycles(m.get(), 1 + (rng >> 16) % 5000);
    const auto s = save(m.get());
    ASSERT_EQ(snapshot_load(target.get(), s.data(), s.size()), 0) << "at cycle " << m->cycle;
  }
}

namespace {

void put32(std::vector<u8>& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = u8(v >> (8 * i));
}

// A stream by hand: literal and repeat records after a header.
std::vector<u8> header() {
  std::vector<u8> b = {'V', 'Y', 'N', ' ', 'S', 'N', 'A', 'P', 'S', 'H', 'O', 'T', 0x1A, 0, 0, 0};
  b.resize(32);
  put32(b, 16, SNAPSHOT_VERSION);
  put32(b, 20, u32(sizeof(Machine)));
  put32(b, 24, snapshot_fingerprint());
  return b;
}
void varint(std::vector<u8>& b, u64 n) {
  do {
    const u8 low = n & 0x7F;
    n >>= 7;
    b.push_back(n ? u8(low | 0x80) : low);
  } while (n);
}

// A file that holds a record as it is, in one literal: what a crafted file
// can put into any field.
std::vector<u8> raw_file(const Machine* m) {
  auto b = header();
  b.push_back(0);
  varint(b, sizeof(Machine));
  const u8* p = reinterpret_cast<const u8*>(m);
  b.insert(b.end(), p, p + sizeof(Machine));
  return b;
}

}  // namespace

TEST(Snapshot, MalformedFilesChangeNothing) {
  auto m = busy_machine();
  const auto good = save(m.get());
  const u64 size = sizeof(Machine);
  const std::vector<std::pair<const char*, std::function<std::vector<u8>()>>> cases = {
      {"truncated", [&] { return std::vector<u8>(good.begin(), good.end() - 1); }},
      {"header only", [&] { return std::vector<u8>(good.begin(), good.begin() + 32); }},
      {"over-long", [&] { auto b = good; b.push_back(0); return b; }},
      {"version", [&] { auto b = good; put32(b, 16, 2); return b; }},
      {"record size", [&] { auto b = good; put32(b, 20, u32(size + 1)); return b; }},
      {"fingerprint", [&] { auto b = good; put32(b, 24, snapshot_fingerprint() ^ 1); return b; }},
      {"reserved word", [&] { auto b = good; put32(b, 28, 1); return b; }},
      {"one byte short", [&] { auto b = header(); b.push_back(1); varint(b, size - 1); b.push_back(0); return b; }},
      {"one byte over", [&] { auto b = header(); b.push_back(1); varint(b, size + 1); b.push_back(0); return b; }},
      {"repeat without its byte", [&] { auto b = header(); b.push_back(1); varint(b, size); return b; }},
      {"literal past the end", [&] { auto b = header(); b.push_back(0); varint(b, size); b.push_back(0); return b; }},
      {"record kind 2", [&] { auto b = header(); b.push_back(2); varint(b, size); b.push_back(0); return b; }},
      {"six-byte varint", [&] { auto b = header(); b.push_back(1); for (int i = 0; i < 5; ++i) b.push_back(0x80); b.push_back(0); b.push_back(0); return b; }},
      {"fifth varint byte too big", [&] { auto b = header(); b.push_back(1); for (int i = 0; i < 4; ++i) b.push_back(0xFF); b.push_back(0x10); b.push_back(0); return b; }},
      {"varint cut off", [&] { auto b = header(); b.push_back(1); b.push_back(0x80); return b; }},
      {"repeat record at the end past the size", [&] { auto b = good; b.push_back(1); varint(b, 1); b.push_back(0); return b; }},
  };
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    const auto bad = make();
    const auto before = machine_bytes(m.get());
    EXPECT_EQ(snapshot_load(m.get(), bad.data(), bad.size()), -1);
    EXPECT_TRUE(machine_bytes(m.get()) == before);
    EXPECT_EQ(machine_open_file(m.get(), "x.vyn", bad.data(), bad.size(), true), -1);
    EXPECT_TRUE(machine_bytes(m.get()) == before);
  }
  // A whole record in one repeat is a valid stream; its all-zero record is not
  // a machine this build can run, so that is refused too.
  auto zeros = header();
  zeros.push_back(1);
  varint(zeros, size);
  zeros.push_back(0);
  const auto before = machine_bytes(m.get());
  EXPECT_EQ(snapshot_load(m.get(), zeros.data(), zeros.size()), -1);
  EXPECT_TRUE(machine_bytes(m.get()) == before);
}

// A record whose fields are out of range is refused as a whole: a crafted
// file must not steer an index, a table lookup or a loop.
TEST(Snapshot, FieldsOutOfRangeAreRefused) {
  const std::vector<std::pair<const char*, std::function<void(Machine*)>>> cases = {
      {"model", [](Machine* m) { m->model = 3; }},
      {"clock", [](Machine* m) { m->clock_hz = 1; }},
      {"VIC model", [](Machine* m) { m->vic.model = 7; }},
      {"VIC cycle 0", [](Machine* m) { m->vic.cycle = 0; }},
      {"VIC cycle past the line", [](Machine* m) { m->vic.cycle = 64; }},
      {"raster past the frame", [](Machine* m) { m->vic.raster = 312; }},
      {"video counter", [](Machine* m) { m->vic.vc = 1024; }},
      {"row counter", [](Machine* m) { m->vic.rc = 8; }},
      {"sprite counter", [](Machine* m) { m->vic.mc[3] = 64; }},
      {"colour code", [](Machine* m) { m->vic.codes[2] = 48; }},
      {"colour map", [](Machine* m) { m->vic.colour_map[40] = 16; }},
      {"sprite X", [](Machine* m) { m->vic.x_latch[1] = 512; }},
      {"mode latch", [](Machine* m) { m->vic.mode_latch = 32; }},
      {"SID model", [](Machine* m) { m->sid.model = 2; }},
      {"SID accumulator", [](Machine* m) { m->sid.voice[1].acc = 0x1000000; }},
      {"SID envelope state", [](Machine* m) { m->sid.voice[2].env_state = 3; }},
      {"SID filter not finite", [](Machine* m) { m->sid.lp = __builtin_nanf(""); }},
      {"SID countdown", [](Machine* m) { m->sid.countdown = m->sid.batch_len + 1; }},
      {"type ring position", [](Machine* m) { m->type_read = 4096; }},
      {"type ring count", [](Machine* m) { m->type_count = -1; }},
      {"autostart kind", [](Machine* m) { m->autostart_kind = 9; }},
      {"autostart length", [](Machine* m) { m->autostart_prg_len = 70000; }},
      {"flag byte", [](Machine* m) { m->vic.idle = 2; }},
      {"CIA steady stretch", [](Machine* m) {
         m->cia2.steady_len = 4;
         m->cia2.steady_ticks = 5;
       }},
      {"REU size", [](Machine* m) { m->reu.size = 100 * 1024; }},
      {"REU masks", [](Machine* m) { m->reu.space = 0x1000000; }},
      {"tape position past its length", [](Machine* m) {
         m->tape.length = 100;
         m->tape.position = 101;
       }},
      {"tape length", [](Machine* m) { m->tape.length = TAPE_MAX_PULSES + 1; }},
      {"disk kind", [](Machine* m) { m->disk.kind = 7; }},
      {"disk size", [](Machine* m) { m->disk.size = DISK_DATA_CAPACITY + 1; }},
      {"disk track length", [](Machine* m) { m->disk.track_len[10] = GCR_TRACK_CAPACITY + 1; }},
      {"1541 half track", [](Machine* m) { m->drive1541.half_track = 90; }},
      {"1541 cycles owed", [](Machine* m) { m->drive1541.run_acc = i64(1) << 50; }},
      {"1541 replay log", [](Machine* m) { m->drive1541.replay_pos = u8(m->drive1541.log_count + 1); }},
      {"1581 cylinder", [](Machine* m) { m->drive1581.cylinder = 83; }},
      {"1581 rotation", [](Machine* m) { m->drive1581.rotation = 400000; }},
      {"1581 cycles owed", [](Machine* m) { m->drive1581.run_acc = i64(1) << 50; }},
      {"1581 CIA", [](Machine* m) { m->drive1581.cia.sr_count = 17; }},
      {"1581 controller state", [](Machine* m) { m->drive1581.fdc.state = 17; }},
      {"1581 controller ID count", [](Machine* m) { m->drive1581.fdc.id_count = 7; }},
      {"1581 write-track ID field", [](Machine* m) {
         m->drive1581.fdc.wt_sub = 1;
         m->drive1581.fdc.wt_index = 4;
       }},
      {"1581 write-track data field", [](Machine* m) {
         m->drive1581.fdc.wt_sub = 2;
         m->drive1581.fdc.wt_index = 512;
       }},
      {"1581 write-track parser", [](Machine* m) { m->drive1581.fdc.wt_sub = 3; }},
      {"GeoRAM size below a block", [](Machine* m) {
         m->reu.size = 0;
         m->georam.georam_size = 8 * 1024;
       }},
      {"GeoRAM block", [](Machine* m) {
         m->reu.size = 0;
         m->georam.georam_size = 64 * 1024;
         m->georam.georam_block = 4;
       }},
  };
  auto base = busy_machine();
  for (const auto& [what, spoil] : cases) {
    SCOPED_TRACE(what);
    auto bad = std::make_unique<Machine>(*base);
    spoil(bad.get());
    const auto file = raw_file(bad.get());
    auto target = test_machine_new();
    const auto before = machine_bytes(target.get());
    EXPECT_EQ(snapshot_load(target.get(), file.data(), file.size()), -1);
    EXPECT_TRUE(machine_bytes(target.get()) == before);
  }
}

TEST(Snapshot, CachedStateComesFromTheRestNotFromTheFile) {
  auto m = busy_machine();
  auto bad = std::make_unique<Machine>(*m);
  // Offsets into the record and the picture row: a file must not choose them.
  for (u32& off : bad->read_offset) off = 0x7FFFFFF0;
  bad->vic.out_row = 100000;
  // The drive's pace and its catching up: a file must not make it run on.
  bad->drive1541.run_step = i64(1) << 60;
  bad->drive1541.synced = 0;
  const auto file = raw_file(bad.get());
  auto target = test_machine_new();
  ASSERT_EQ(snapshot_load(target.get(), file.data(), file.size()), 0);
  EXPECT_EQ(std::memcmp(target->read_offset, m->read_offset, sizeof m->read_offset), 0);
  EXPECT_EQ(target->vic.out_row, m->vic.out_row);
  EXPECT_EQ(target->drive1541.run_step, m->drive1541.run_step);
  EXPECT_EQ(target->drive1541.synced, target->cycle);
  for (int i = 0; i < 3; ++i) machine_run_frame(target.get());
}
