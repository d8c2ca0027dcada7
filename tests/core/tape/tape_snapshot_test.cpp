// The deck in snapshots: a tape restored in the middle of a pulse plays on
// to the cycle, and a restored deck whose position or flags are out of range
// is refused.
#include <functional>

#include <gtest/gtest.h>

#include "core/files/snapshot.h"
#include "tests/core/tape/tape_rig.h"
#include "tests/support/test_machine.h"

namespace {

std::vector<u8> snapshot_of(Machine* m) {
  std::vector<u8> file(snapshot_save(m, nullptr, 0));
  snapshot_save(m, file.data(), file.size());
  return file;
}

// Taken while the tape turns inside a quiet stretch (its countdown behind).
TEST(TapeSnapshot, RestoredTapePlaysOnToTheCycle) {
  auto a = test_machine_new();
  ASSERT_TRUE(test_boot(a.get()));
  const auto tap = make_tap(1, {100, 0x00, 0x10, 0x27, 0x00, 30, 200, 7});
  ASSERT_EQ(tape_insert(a.get(), tap.data(), tap.size(), false), 0);
  drive_port(a.get(), true, false);
  collect_pulses(a.get(), 1000, 0);
  ASSERT_GT(a->quiet_end, a->cycle) << "in a stretch";
  const auto file = snapshot_of(a.get());
  auto b = test_machine_new();
  ASSERT_EQ(snapshot_load(b.get(), file.data(), file.size()), 0);
  EXPECT_EQ(b->tape.moving, 1);
  const u64 from = a->cycle;
  EXPECT_EQ(collect_pulses(b.get(), 20000, from), collect_pulses(a.get(), 20000, from));
  EXPECT_EQ(b->tape.playing, 0);
}

TEST(TapeSnapshot, DeckOutOfRangeIsRefused) {
  const std::vector<std::pair<const char*, std::function<void(Machine*)>>> cases = {
      {"length beyond 4 MB", [](Machine* m) { m->tape.length = TAPE_MAX_PULSES + 1; }},
      {"position beyond the length", [](Machine* m) { m->tape.position = m->tape.length + 1; }},
      {"flag byte", [](Machine* m) { m->tape.playing = 2; }},
  };
  auto base = test_machine_new();
  const auto tap = make_tap(1, {10, 20, 30});
  ASSERT_EQ(tape_insert(base.get(), tap.data(), tap.size(), false), 0);
  for (const auto& [what, spoil] : cases) {
    SCOPED_TRACE(what);
    auto bad = std::make_unique<Machine>(*base);
    spoil(bad.get());
    const auto file = snapshot_of(bad.get());
    auto target = test_machine_new();
    std::vector<u8> before(reinterpret_cast<const u8*>(target.get()),
                           reinterpret_cast<const u8*>(target.get()) + sizeof(Machine));
    EXPECT_EQ(snapshot_load(target.get(), file.data(), file.size()), -1);
    EXPECT_EQ(std::memcmp(target.get(), before.data(), before.size()), 0);
  }
  // The motor line and whether the tape turns come from the port, not the file.
  auto bad = std::make_unique<Machine>(*base);
  bad->tape.moving = 1;
  bad->tape.motor = 1;
  const auto file = snapshot_of(bad.get());
  auto target = test_machine_new();
  ASSERT_EQ(snapshot_load(target.get(), file.data(), file.size()), 0);
  EXPECT_EQ(target->tape.motor, 0);
  EXPECT_EQ(target->tape.moving, 0);
}

}  // namespace
