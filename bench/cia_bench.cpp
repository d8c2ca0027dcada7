// Speed of one CIA tick in the common situations, through cia_cycle (steady
// stretches) and through the full tick every time:
//   cia_bench [million ticks]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_args.h"
#include "core/cia/cia.h"
#include "core/machine/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Timer A continuous with the KERNAL's PAL latch and its interrupt enabled;
// the flag is acknowledged by an ICR read as the interrupt handler would.
void kernal_timer(Machine* m, Cia6526* c) {
  cia_write(m, c, 3, 4, 0x25);
  cia_write(m, c, 3, 5, 0x40);
  cia_write(m, c, 3, 13, 0x81);
  cia_write(m, c, 3, 14, 0x11);
}

template <void (*TICK)(Cia6526*)>
double run(Machine* m, Cia6526* c, u64 ticks) {
  const auto t0 = Clock::now();
  for (u64 i = 0; i < ticks; i++) {
    TICK(c);
    if (c->irq) cia_read(m, c, 3, 13);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void report(const char* what, u64 ticks, double host) {
  std::printf("%-40s %6.2f ns per tick (%.1f M ticks/s)\n", what, host * 1e9 / static_cast<double>(ticks),
              static_cast<double>(ticks) / host / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  const BenchUsage usage = {"cia_bench", "[million ticks]",
                            "the host time of one CIA 6526 tick, idle and with timer A running, "
                            "through cia_cycle and through the full tick",
                            "  million ticks   ticks per case (default 200)\n"};
  const auto words = bench_args(argc, argv, usage, 1);
  const double million = words.empty() ? 200.0 : bench_number(usage, words[0], "tick count", 1e-3, 1e6);
  const u64 ticks = static_cast<u64>(million * 1e6);
  bench_header(usage);
  auto m = std::make_unique<Machine>();
  for (int chip = 0; chip < 2; chip++) {
    const bool busy = chip == 0;
    Cia6526 a{}, b{};
    cia_reset(&a);
    cia_reset(&b);
    if (busy) {
      kernal_timer(m.get(), &a);
      kernal_timer(m.get(), &b);
    }
    report(busy ? "timer A running, cia_cycle" : "idle chip, cia_cycle", ticks,
           run<cia_cycle>(m.get(), &a, ticks));
    report(busy ? "timer A running, full tick" : "idle chip, full tick", ticks,
           run<cia_cycle_full>(m.get(), &b, ticks));
  }
  return 0;
}
