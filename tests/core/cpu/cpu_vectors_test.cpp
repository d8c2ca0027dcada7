// Runs the per-opcode bus-cycle vectors (1000 cases per opcode) through the
// core on a flat 64 KiB RAM and compares registers, RAM and every bus cycle:
// once through the record's callbacks, once with the core instantiated over
// a bus it calls directly, as an owner's own step does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/cpu/cpu_core.h"

namespace {

struct BusCycle {
  u16 addr;
  u8 value;
  char kind;  // 'r' or 'w'
  bool operator==(const BusCycle&) const = default;
};

struct Regs {
  u16 pc;
  u8 sp, a, x, y, p;
};

struct RamByte {
  u16 addr;
  u8 value;
};

struct VectorCase {
  std::string name;
  Regs start, end;
  std::vector<RamByte> ram_start, ram_end;
  std::vector<BusCycle> cycles;
};

class Reader {
 public:
  explicit Reader(const std::vector<u8>& d) : d_(d) {}
  bool done() const { return pos_ >= d_.size(); }
  bool ok() const { return ok_; }
  u8 u8_() {
    if (pos_ >= d_.size()) {
      ok_ = false;
      return 0;
    }
    return d_[pos_++];
  }
  u16 u16_() {
    const u16 hi = u8_();
    return u16(hi << 8 | u8_());
  }
  std::string text(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) {
      const char ch = char(u8_());
      if (ch) s.push_back(ch);
    }
    return s;
  }

 private:
  const std::vector<u8>& d_;
  size_t pos_ = 0;
  bool ok_ = true;
};

Regs read_regs(Reader& r) {
  Regs g;
  g.pc = r.u16_();
  g.sp = r.u8_();
  g.a = r.u8_();
  g.x = r.u8_();
  g.y = r.u8_();
  g.p = r.u8_();
  return g;
}

std::vector<RamByte> read_ram(Reader& r) {
  std::vector<RamByte> v(r.u8_());
  for (auto& b : v) {
    b.addr = r.u16_();
    b.value = r.u8_();
  }
  return v;
}

// Returns false when the file is truncated.
bool parse_cases(const std::vector<u8>& data, std::vector<VectorCase>* out) {
  Reader r(data);
  while (!r.done() && r.ok()) {
    VectorCase c;
    c.name = r.text(10);
    c.start = read_regs(r);
    c.ram_start = read_ram(r);
    c.end = read_regs(r);
    c.ram_end = read_ram(r);
    c.cycles.resize(r.u8_());
    for (auto& b : c.cycles) {
      b.addr = r.u16_();
      b.value = r.u8_();
      b.kind = char(r.u8_());
    }
    if (r.ok()) out->push_back(std::move(c));
  }
  return r.ok();
}

constexpr int LOG_MAX = 64;

// Flat RAM owner: like the machine, each callback first advances the cycle
// counter, then performs (and here records) the access.
struct FlatBus {
  u8 ram[65536];
  u64 cycle;
  int count;
  BusCycle log[LOG_MAX];
};

void bus_record(FlatBus* b, u16 addr, u8 value, char kind) {
  if (b->count < LOG_MAX) b->log[b->count] = {addr, value, kind};
  b->count++;
}

u8 bus_read(void* user, u16 addr) {
  auto* b = static_cast<FlatBus*>(user);
  b->cycle++;
  bus_record(b, addr, b->ram[addr], 'r');
  return b->ram[addr];
}

void bus_write(void* user, u16 addr, u8 value) {
  auto* b = static_cast<FlatBus*>(user);
  b->cycle++;
  bus_record(b, addr, value, 'w');
  b->ram[addr] = value;
}

u8 bus_peek(void* user, u16 addr) { return static_cast<FlatBus*>(user)->ram[addr]; }

struct DirectBus {
  static u8 read(Cpu65xx* c, u16 addr) { return bus_read(c->user, addr); }
  static void write(Cpu65xx* c, u16 addr, u8 v) { bus_write(c->user, addr, v); }
  static int hook(Cpu65xx*) { return 0; }
  static u64 now(const Cpu65xx* c) { return static_cast<const FlatBus*>(c->user)->cycle; }
};

void direct_step(Cpu65xx* c) { CpuCore<DirectBus>::step(c); }

bool is_jam(int op) {
  return (op & 0x0F) == 0x02 && op != 0x82 && op != 0xA2 && op != 0xC2 && op != 0xE2;
}

std::string hex(unsigned v, int digits) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "$%0*X", digits, v);
  return buf;
}

std::string regs_text(const Regs& g) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "PC=$%04X S=$%02X A=$%02X X=$%02X Y=$%02X P=$%02X", g.pc, g.sp,
                g.a, g.x, g.y, g.p);
  return buf;
}

std::string cycles_text(const BusCycle* c, int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " $%04X:$%02X%c", c[i].addr, c[i].value, c[i].kind);
    s += buf;
  }
  return s;
}

u8 initial_byte(const VectorCase& vc, u16 addr) {
  for (const auto& b : vc.ram_start) {
    if (b.addr == addr) return b.value;
  }
  return 0;  // the harness RAM is zero where a case lists nothing
}

void expect_ram(VectorCase* vc, u16 addr, u8 value) {
  for (auto& b : vc->ram_end) {
    if (b.addr == addr) {
      b.value = value;
      return;
    }
  }
  vc->ram_end.push_back({addr, value});
}

// The vectors come from a chip whose behaviour differs from this one's in a
// few known places. This rewrites a case into what this chip must do there;
// every opcode and field not named here is compared with the vector as is.
VectorCase this_chip(int op, const VectorCase& vc) {
  VectorCase want = vc;
  const Regs& s = vc.start;
  if (op == 0x8B) {
    // ANE: the vectors use the constant $EE; this chip uses $EF when the
    // operand read was not stalled. A and the N and Z it sets follow that.
    want.end.a = u8((s.a | 0xEF) & s.x & initial_byte(vc, u16(s.pc + 1)));
    want.end.p = u8((want.end.p & ~(CPU_N | CPU_Z)) | (want.end.a & CPU_N) |
                    (want.end.a ? 0 : CPU_Z));
  } else if (is_jam(op)) {
    // JAM: the vectors record further cycles after the opcode fetch; this
    // chip freezes right after it and repeats a read of the JAM byte on each
    // later step (checked in the timing tests).
    if (want.cycles.size() > 1) want.cycles.erase(want.cycles.begin() + 1, want.cycles.end());
  } else if (op == 0x0C || ((op & 0x1F) == 0x1C && op != 0x9C && op != 0xBC)) {
    // NOP abs and NOP abs,X: the vectors leave out the final operand read
    // (for abs,X only when the page is crossed); this chip reads its operand
    // like any read instruction of the mode.
    const u16 base = u16(initial_byte(vc, u16(s.pc + 1)) | initial_byte(vc, u16(s.pc + 2)) << 8);
    const u16 ea = op == 0x0C ? base : u16(base + s.x);
    const size_t full = 4 + (op != 0x0C && ((base ^ ea) & 0xFF00) ? 1 : 0);
    if (want.cycles.size() + 1 == full) want.cycles.push_back({ea, initial_byte(vc, ea), 'r'});
  } else if (op == 0x93 || op == 0x9B || op == 0x9C || op == 0x9E || op == 0x9F) {
    // SHA, TAS, SHY, SHX: on a page crossing the vectors write to the proper
    // address a value ANDed with its high byte + 1; this chip ANDs with the
    // base's high byte + 1 and that same byte becomes the high byte of the
    // address written.
    if (want.cycles.size() >= 2) {
      const BusCycle dummy = want.cycles[want.cycles.size() - 2];
      BusCycle& store = want.cycles.back();
      if ((dummy.addr ^ store.addr) & 0xFF00) {
        const u8 value = op == 0x9C ? s.y : op == 0x9E ? s.x : u8(s.a & s.x);
        const u8 h = u8(((dummy.addr >> 8) + 1) & value);
        expect_ram(&want, store.addr, initial_byte(vc, store.addr));
        store.addr = u16(h << 8 | (store.addr & 0xFF));
        store.value = h;
        expect_ram(&want, store.addr, h);
      }
    }
  }
  return want;
}

// Runs one case and returns a description of every difference (empty when
// the case passes).
std::string run_case(int op, const VectorCase& vc, FlatBus* bus, Cpu65xx* cpu) {
  const VectorCase want = this_chip(op, vc);
  for (const auto& b : vc.ram_start) bus->ram[b.addr] = b.value;
  cpu->pc = vc.start.pc;
  cpu->sp = vc.start.sp;
  cpu->a = vc.start.a;
  cpu->x = vc.start.x;
  cpu->y = vc.start.y;
  cpu->p = vc.start.p;
  cpu->jammed = 0;
  bus->count = 0;

  cpu_step(cpu);

  const Regs got{cpu->pc, cpu->sp, cpu->a, cpu->x, cpu->y, cpu->p};
  const Regs& w = want.end;
  std::ostringstream err;
  if (got.pc != w.pc || got.sp != w.sp || got.a != w.a || got.x != w.x || got.y != w.y ||
      got.p != w.p) {
    err << "\n  registers: got " << regs_text(got) << ", want " << regs_text(w);
  }
  for (const auto& b : want.ram_end) {
    if (bus->ram[b.addr] != b.value) {
      err << "\n  RAM " << hex(b.addr, 4) << ": got " << hex(bus->ram[b.addr], 2) << ", want "
          << hex(b.value, 2);
    }
  }
  const int n = bus->count < LOG_MAX ? bus->count : LOG_MAX;
  bool same = bus->count == int(want.cycles.size());
  for (int i = 0; same && i < n; i++) same = bus->log[i] == want.cycles[size_t(i)];
  if (!same) {
    err << "\n  cycles: got" << cycles_text(bus->log, n) << "\n         want"
        << cycles_text(want.cycles.data(), int(want.cycles.size()));
  }
  if (is_jam(op) && !cpu->jammed) err << "\n  JAM did not freeze the CPU";

  // Leave RAM zero again for the next case.
  for (const auto& b : want.ram_start) bus->ram[b.addr] = 0;
  for (const auto& b : want.ram_end) bus->ram[b.addr] = 0;
  for (int i = 0; i < n; i++) bus->ram[bus->log[i].addr] = 0;

  std::string s = err.str();
  if (!s.empty()) s = "case \"" + vc.name + "\" from " + regs_text(vc.start) + s;
  return s;
}

// Folder of the vectors: $VYN_CPU_VECTORS, or the copy the build unpacked
// from the sources.
std::string vectors_dir() {
  const char* env = std::getenv("VYN_CPU_VECTORS");
  return env && *env ? std::string(env) : std::string(VYN_CPU_VECTOR_DIR);
}

class CpuVectors : public ::testing::TestWithParam<int> {};

TEST_P(CpuVectors, Opcode) {
  const int op = GetParam();
  // Every opcode has its file: a missing one is a failure, never a skip.
  const std::string dir = vectors_dir();
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << "no folder of CPU test vectors at " << dir;
  static const char* H = "0123456789abcdef";
  const std::string file = dir + "/" + H[op >> 4] + H[op & 15] + ".bin";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "cannot open " << file;
  const std::vector<u8> data{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(in.bad()) << "cannot read " << file;
  ASSERT_FALSE(data.empty()) << file << " is empty";
  std::vector<VectorCase> cases;
  ASSERT_TRUE(parse_cases(data, &cases)) << file << " is truncated";
  ASSERT_FALSE(cases.empty());

  auto bus = std::make_unique<FlatBus>();
  std::memset(bus.get(), 0, sizeof(FlatBus));
  bus->cycle = 1000;
  Cpu65xx cpu{};
  cpu.read = bus_read;
  cpu.write = bus_write;
  cpu.peek = bus_peek;
  cpu.user = bus.get();
  cpu.cycle_ptr = &bus->cycle;

  for (const CpuStepFn step : {CpuStepFn(nullptr), direct_step}) {
    SCOPED_TRACE(step ? "direct bus" : "callbacks");
    cpu.step = step;
    int failed = 0;
    for (const auto& vc : cases) {
      int first = -1;
      for (const auto& b : vc.ram_start) {
        if (b.addr == vc.start.pc) first = b.value;
      }
      ASSERT_EQ(first, op) << "case " << vc.name << " does not start on its opcode";
      const std::string diff = run_case(op, vc, bus.get(), &cpu);
      if (diff.empty()) continue;
      if (++failed <= 3) ADD_FAILURE() << diff;
    }
    EXPECT_EQ(failed, 0) << failed << " of " << cases.size() << " cases differ";
  }
}

INSTANTIATE_TEST_SUITE_P(cpu, CpuVectors, ::testing::Range(0, 256),
                         [](const ::testing::TestParamInfo<int>& info) {
                           static const char* H = "0123456789ABCDEF";
                           return std::string("op") + H[info.param >> 4] + H[info.param & 15];
                         });

}  // namespace
