// Filter coefficients, resampler set-up, sample emission and the audio ring.
#include "core/sid/sid_output.h"

#include <cmath>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/machine/machine.h"

namespace {

constexpr float RES_8580[16] = {1.41421f, 1.29684f, 1.18921f, 1.09051f, 1.0f,    0.917f,
                                0.8409f,  0.77111f, 0.70711f, 0.64842f, 0.5946f, 0.54525f,
                                0.5f,     0.4585f,  0.42045f, 0.38555f};

struct CutoffPoint {
  int x;
  float hz;
};

// The 6581's filter curve, register value to cutoff frequency. The drop
// between 1023 and 1024 is real: the top register bit switches a different
// part of the chip's non-linear control in.
constexpr CutoffPoint CUTOFF_6581[23] = {
    {0, 220},      {128, 230},    {256, 250},    {384, 300},    {512, 420},    {640, 780},
    {768, 1600},   {832, 2300},   {896, 3200},   {960, 4300},   {992, 5000},   {1023, 5800},
    {1024, 4600},  {1056, 5300},  {1088, 6000},  {1152, 7200},  {1280, 9500},  {1408, 12000},
    {1536, 14500}, {1664, 16000}, {1792, 17100}, {1920, 17700}, {2047, 18000},
};

float cutoff_6581_hz(int cutoff) {
  for (int i = 0; i < 22; i++) {
    const CutoffPoint& p = CUTOFF_6581[i];
    const CutoffPoint& q = CUTOFF_6581[i + 1];
    if (p.x <= cutoff && cutoff <= q.x) {
      const float frac = q.x == p.x ? 0.0f : float(cutoff - p.x) / float(q.x - p.x);
      return p.hz + (q.hz - p.hz) * frac;
    }
  }
  return 18000.0f;
}

// Float to sample without undefined conversions: clamp first, NaN is silence.
i16 to_sample(double v) {
  if (!(v == v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return i16(v);
}

}  // namespace

void sid_filter_update(Sid* sid) {
  const int res = sid->res_filt >> 4;
  float fc;
  if ((sid->model & 1) == SID_MODEL_8580) {
    sid->q_inv = RES_8580[res];
    fc = 5.8f * float(sid->cutoff & 0x7FF) + 30.0f;
  } else {
    fc = cutoff_6581_hz(sid->cutoff & 0x7FF);
    sid->q_inv = 1.0f / (float(res) / 15.0f + 0.707f);
  }
  sid->w0 = 6.2831855f * fc / float(sid->clock_hz ? sid->clock_hz : 985248);
}

void sid_resampler_setup(Sid* sid) {
  if (sid->sample_rate == 0) sid->sample_rate = 44100;
  const u32 clock = sid->clock_hz ? sid->clock_hz : 985248;
  const double rate = double(sid->sample_rate);
  sid->step = (u64(clock) << 16) / u64(sid->sample_rate);
  sid->phase = 0;
  sid->sum = 0.0;
  sid->sum_count = 0;
  double fc = 0.42 * rate;
  if (fc > 20000.0) fc = 20000.0;
  // tan(x) by its series: x stays far below pi/2 at any sensible rate.
  const double x = 3.14159265358979323846 * fc / double(clock);
  const double k = x + x * x * x / 3.0 + 2.0 * x * x * x * x * x / 15.0;
  const double o = k * k;
  const double r = 1.41421356 * k;
  const double t = 1.0 / (o + r + 1.0);
  sid->b0 = o * t;
  sid->a1 = 2.0 * (o - 1.0) * t;
  sid->a2 = (o + 1.0 - r) * t;
  sid->dc_coef = 100.5309648 / rate;
  sid->ext_coef = float(100530.96875 / double(clock));
}

namespace {

template <typename T>
inline u64 raw(T x) {
  if constexpr (sizeof(T) == 4) {
    u32 b;
    std::memcpy(&b, &x, 4);
    return b;
  } else {
    u64 b;
    std::memcpy(&b, &x, 8);
    return b;
  }
}

inline u32 bits(float x) {
  u32 b;
  std::memcpy(&b, &x, 4);
  return b;
}

// Whether every input equals the first, bit for bit.
inline bool all_same(const float* a, u32 n) {
  const u32 first = bits(a[0]);
  u32 diff = 0;
  for (u32 k = 1; k < n; k++) diff |= bits(a[k]) ^ first;
  return diff == 0;
}

// Whether both mixer inputs hold one value; a changing input mostly differs
// already at the end.
inline bool inputs_constant(const float* fin, const float* dir, u32 n) {
  if (bits(fin[n - 1]) != bits(fin[0]) || bits(dir[n - 1]) != bits(dir[0])) return false;
  return all_same(fin, n) && all_same(dir, n);
}

// Two identical second-order low-pass sections at the cycle rate, in
// transposed direct form; returns the second one's output.
inline double band_limit(double x, double b0, double a1, double a2, double& s1a, double& s2a,
                         double& s1b, double& s2b) {
  const double bx = b0 * x;
  const double y = s1a + bx;
  s1a = 2.0 * bx - a1 * y + s2a;
  s2a = bx - a2 * y;
  const double by = b0 * y;
  const double z = s1b + by;
  s1b = 2.0 * by - a1 * z + s2b;
  s2b = by - a2 * z;
  return z;
}

// Two doubles operated on side by side: the two band-limit sections are one
// cycle apart in a span, each lane doing exactly the scalar operations.
#if defined(__GNUC__)
using Pair = double __attribute__((vector_size(16)));
#else
struct Pair {
  double v[2];
  double operator[](int i) const { return v[i]; }
  friend Pair operator+(Pair a, Pair b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
  friend Pair operator-(Pair a, Pair b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
  friend Pair operator*(Pair a, Pair b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
};
#endif
inline Pair pair(double lo, double hi) { return Pair{lo, hi}; }

// The filter, mixer and output chain over a span of cycles that completes
// at most one sample (in its last cycle), from the mixer inputs of each
// cycle: fin (the filter's) and dir (the direct sum). MODE has the
// low-, band- and high-pass output bits; FILT is 0 for a filter at rest
// with nothing routed in, 1 for a fed filter, 2 for an unfed one still
// ringing; CHAIN whether the stages after the mixer run (at volume 0 a
// chain at rest stays at 0).
template <u8 MODE, u8 FILT, bool CHAIN>
void chain_span(Sid* sid, const float* fin, const float* dir, u32 n) {
  if ((FILT == 0 && !CHAIN) || n == 0) return;
  const float w0 = sid->w0, q_inv = sid->q_inv, dc = SID_MIXER_DC[sid->model & 1];
  const float gain = sid->vol_gain, ext_coef = sid->ext_coef;
  const double b0 = sid->b0, a1 = sid->a1, a2 = sid->a2;
  float lp = sid->lp, bp = sid->bp, hp = sid->hp, ext = sid->ext_lp;
  // The output low-pass of cycle j from the filter and the mixer.
  auto mixed = [&](u32 j) {
    float filtered = 0.0f;
    if (FILT == 1 || (FILT == 2 && (lp != 0.0f || bp != 0.0f || hp != 0.0f))) {
      lp += w0 * bp;
      hp = (FILT == 1 ? fin[j] : 0.0f) - lp - q_inv * bp;
      bp += w0 * hp;
      // The sum starts from the first output itself: only a zero's sign
      // could differ, and the direct sum it meets next is never -0.
      if (MODE & 1) filtered = lp;
      if (MODE & 2) filtered = (MODE & 1) ? filtered + bp : bp;
      if (MODE & 4) filtered = (MODE & 3) ? filtered + hp : hp;
    }
    if (CHAIN) {
      const float mix = (filtered + dir[j] + dc) * gain;
      ext += ext_coef * (mix - ext);
    }
    return double(ext);
  };
  if (!CHAIN) {
    for (u32 j = 0; j < n; j++) mixed(j);
    sid->lp = lp, sid->bp = bp, sid->hp = hp;
    return;
  }
  // Lane 0 is the first section at cycle j, lane 1 the second at cycle j - 1.
  const Pair B0 = pair(b0, b0), A1 = pair(a1, a1), A2 = pair(a2, a2);
  Pair s1 = pair(sid->bq_s1[0], sid->bq_s1[1]), s2 = pair(sid->bq_s2[0], sid->bq_s2[1]);
  double sum = sid->sum;
  // The first section alone in the first cycle.
  const double bx = b0 * mixed(0);
  double y = s1[0] + bx;
  s1 = pair(2.0 * bx - a1 * y + s2[0], s1[1]);
  s2 = pair(bx - a2 * y, s2[1]);
  for (u32 j = 1; j < n; j++) {
    const Pair b = B0 * pair(mixed(j), y);
    const Pair out = s1 + b;
    s1 = (b + b) - A1 * out + s2;
    s2 = b - A2 * out;
    sum += out[1];
    y = out[0];
  }
  // The second section alone in the last cycle.
  const double by = b0 * y;
  const double z = s1[1] + by;
  sid->bq_s1[0] = s1[0], sid->bq_s1[1] = 2.0 * by - a1 * z + s2[1];
  sid->bq_s2[0] = s2[0], sid->bq_s2[1] = by - a2 * z;
  sid->sum = sum + z;
  sid->lp = lp, sid->bp = bp, sid->hp = hp;
  sid->ext_lp = ext;
}

using ChainFn = void (*)(Sid*, const float*, const float*, u32);

template <u8 I>
constexpr ChainFn chain_for() {
  return chain_span<I & 7, (I >> 3) % 3, (I / 24) != 0>;
}
template <u8... I>
constexpr auto chain_table(std::integer_sequence<u8, I...>) {
  return std::array<ChainFn, sizeof...(I)>{chain_for<I>()...};
}
// Indexed by MODE + 8 x FILT + 24 x CHAIN.
constexpr auto CHAIN_SPAN = chain_table(std::make_integer_sequence<u8, 48>{});

}  // namespace

void sid_output_run(Sid* sid, u32 n, const float* fin, const float* dir, u8 steady) {
  if (n == 0) return;
  const int model = sid->model & 1;
  const u8 route = sid->res_filt;
  const u8 mode = sid->mode_vol;
  const float fw0 = sid->w0, q_inv = sid->q_inv, dc = SID_MIXER_DC[model];
  const float gain = sid->vol_gain, ext_coef = sid->ext_coef;
  const double b0 = sid->b0, a1 = sid->a1, a2 = sid->a2;
  const u64 step = sid->step;
  float lp, bp, hp, ext;
  double s1a, s2a, s1b, s2b, sum;
  u32 count;
  u64 phase;
  u8 chain_idle;
  auto load = [&] {
    lp = sid->lp, bp = sid->bp, hp = sid->hp, ext = sid->ext_lp;
    s1a = sid->bq_s1[0], s2a = sid->bq_s2[0], s1b = sid->bq_s1[1], s2b = sid->bq_s2[1];
    sum = sid->sum, count = sid->sum_count, phase = sid->phase, chain_idle = sid->chain_idle;
  };
  auto store = [&] {
    sid->lp = lp, sid->bp = bp, sid->hp = hp, sid->ext_lp = ext;
    sid->bq_s1[0] = s1a, sid->bq_s2[0] = s2a, sid->bq_s1[1] = s1b, sid->bq_s2[1] = s2b;
    sid->sum = sum, sid->sum_count = count, sid->phase = phase, sid->chain_idle = chain_idle;
  };
  // Cycles up to and including the one that completes the next sample.
  auto to_sample = [&](u32 left) -> u32 {
    if (phase >= step) return 1;
    const u64 c = (step - phase + 0xFFFF) >> 16;
    return c < left ? u32(c) : left;
  };
  auto emit_if_due = [&] {
    if (phase < step) return false;
    store();
    sid_output_emit(sid);
    load();
    return true;
  };
  bool filter_rest = false;
  // One machine cycle from the constant mixer inputs. Returns the
  // band-limited output it added to the box sum, 0 if the chain rested.
  auto cycle = [&]() -> double {
    const float filter_in = fin[0], direct = dir[0];
    float filtered = 0.0f;
    // With nothing routed in and the integrators at rest the filter stays at 0
    // (emitted samples only ever flush its states to 0).
    if (!filter_rest && ((route & 7) || lp != 0.0f || bp != 0.0f || hp != 0.0f)) {
      lp += fw0 * bp;
      hp = filter_in - lp - q_inv * bp;
      bp += fw0 * hp;
      if (mode & 0x10) filtered += lp;
      if (mode & 0x20) filtered += bp;
      if (mode & 0x40) filtered += hp;
    }
    count++;
    phase += 0x10000;
    // At volume 0 with the output chain at rest every stage below stays at 0.
    if (!(mode & 15) && chain_idle) return 0.0;
    chain_idle = 0;
    const float mix = (filtered + direct + dc) * gain;
    ext += ext_coef * (mix - ext);
    const double z = band_limit(ext, b0, a1, a2, s1a, s2a, s1b, s2b);
    sum += z;
    return z;
  };
  filter_rest = !(route & 7) && sid->lp == 0.0f && sid->bp == 0.0f && sid->hp == 0.0f;
  if (!steady && !inputs_constant(fin, dir, n)) {
    // Changing input: the filter and the chain from sample to sample.
    const u32 fn = ((mode >> 4) & 7) + 8 * (filter_rest ? 0 : (route & 7) ? 1 : 2);
    for (u32 k = 0; k < n;) {
      phase = sid->phase;
      const u32 m = to_sample(n - k);  // up to the cycle that completes a sample
      const bool chain = (mode & 15) || !sid->chain_idle;
      if (chain) sid->chain_idle = 0;
      CHAIN_SPAN[fn + (chain ? 24 : 0)](sid, fin + k, dir + k, m);
      sid->sum_count += m;
      sid->phase += u64(m) << 16;
      k += m;
      if (sid->phase >= step) sid_output_emit(sid);
    }
    return;
  }
  load();
  // The same input every cycle: once a cycle leaves every state exactly as
  // it found it, each further cycle only adds the same output to the box
  // sum, until an emitted sample flushes something.
  u64 before[9];
  auto snap = [&](u64* st) {
    st[0] = raw(lp), st[1] = raw(bp), st[2] = raw(hp), st[3] = raw(ext);
    st[4] = raw(s1a), st[5] = raw(s2a), st[6] = raw(s1b), st[7] = raw(s2b);
    st[8] = chain_idle;
  };
  auto same = [&](const u64* st) {
    u64 now[9];
    snap(now);
    u64 d = 0;
    for (int i = 0; i < 9; i++) d |= now[i] ^ st[i];
    return d == 0;
  };
  u8 fixed = 0, adds = 0;
  double add = 0.0;
  for (u32 k = 0; k < n;) {
    if (!fixed) {
      snap(before);
      adds = (mode & 15) || !chain_idle;
      add = cycle();
      k++;
      fixed = same(before);
    } else {
      const u32 m = to_sample(n - k);
      count += m;
      phase += u64(m) << 16;
      if (adds)
        for (u32 j = 0; j < m; j++) sum += add;
      k += m;
    }
    if (phase < step) continue;
    // A silent chain with every state at +0 and the DC blocker settled only
    // writes zero samples; emitting leaves it as it is.
    if (fixed && !adds && !(raw(lp) | raw(bp) | raw(hp) | raw(ext) | raw(s1a) | raw(s2a) |
                            raw(s1b) | raw(s2b) | raw(sum) | raw(sid->dc_state)) &&
        chain_idle && count) {
      // It stays so: the rest of the run only counts and writes zeros.
      AudioRing& ring = sid->ring;
      if (step >= 0x10000 && phase - step < step) {
        // At most one sample per cycle: the samples of the remaining cycles
        // follow from the phase alone.
        phase -= step;
        const u32 left = n - k;
        const u64 total = phase + (u64(left) << 16);
        const u64 emits = 1 + total / step;  // with the one due now
        const u32 todo = emits < u64(AUDIO_RING_SIZE) ? u32(emits) : u32(AUDIO_RING_SIZE);
        const u32 start = u32(ring.ring_write + u32(emits) - todo) & (AUDIO_RING_SIZE - 1);
        const u32 first = todo < AUDIO_RING_SIZE - start ? todo : AUDIO_RING_SIZE - start;
        std::memset(ring.samples + start, 0, first * sizeof(i16));
        std::memset(ring.samples, 0, (todo - first) * sizeof(i16));
        ring.ring_write += u32(emits);
        // Cycles since the last of them.
        count = emits > 1 ? left - u32(((emits - 1) * step - phase + 0xFFFF) >> 16) : left;
        phase = total - (emits - 1) * step;
        k = n;
      }
      while (k < n || phase >= step) {
        phase -= step;
        count = 0;
        ring.samples[ring.ring_write & (AUDIO_RING_SIZE - 1)] = 0;
        ring.ring_write++;
        if (k == n) break;
        const u32 m = to_sample(n - k);
        k += m;
        count += m;
        phase += u64(m) << 16;
        if (phase < step) break;  // the run ended before the next sample
      }
      if (ring.ring_write - ring.ring_read > u32(AUDIO_RING_SIZE))
        ring.ring_read = ring.ring_write - AUDIO_RING_SIZE;
      break;
    }
    snap(before);
    emit_if_due();
    if (!same(before)) fixed = 0;
  }
  store();
}

void sid_output_reset(Sid* sid, u32 rate) {
  sid->hp = sid->bp = sid->lp = 0.0f;
  sid->ext_lp = 0.0f;
  for (int s = 0; s < 2; s++) sid->bq_s1[s] = sid->bq_s2[s] = 0.0;
  sid->dc_state = 0.0;
  sid->vol_gain = 0.0f;
  sid->chain_idle = 0;
  sid->ring.ring_write = 0;
  sid->ring.ring_read = 0;
  sid->sample_rate = rate;
  sid_resampler_setup(sid);
  sid_filter_update(sid);
}

void sid_output_write(Sid* sid, u8 reg, u8 value) {
  switch (reg) {
    case 0x15: sid->cutoff = u16((sid->cutoff & 0x7F8) | (value & 7)); break;
    case 0x16: sid->cutoff = u16((sid->cutoff & 7) | (value << 3)); break;
    case 0x17: sid->res_filt = value; break;
    default:
      sid->mode_vol = value;
      sid->vol_gain = float(value & 15) / 15.0f;
      return;
  }
  sid_filter_update(sid);
}

namespace {

// Decaying filter states would otherwise end in denormal numbers, which the
// host FPU handles very slowly; values this small are far below one LSB.
// Compared by magnitude bits: below the limit exactly when |x| is (a NaN
// stays as it is, -0 becomes +0).
template <typename T>
inline void flush_tiny(T& x) {
  using Bits = std::conditional_t<sizeof(T) == 4, u32, u64>;
  constexpr Bits MAG = ~Bits(0) >> 1;
  constexpr Bits LIMIT = std::bit_cast<Bits>(T(1e-25));
  if ((std::bit_cast<Bits>(x) & MAG) < LIMIT) x = T(0);
}

}  // namespace

void sid_output_emit(Sid* sid) {
  sid->phase -= sid->step;
  flush_tiny(sid->lp);
  flush_tiny(sid->bp);
  flush_tiny(sid->hp);
  flush_tiny(sid->ext_lp);
  for (int s = 0; s < 2; s++) {
    flush_tiny(sid->bq_s1[s]);
    flush_tiny(sid->bq_s2[s]);
  }
  sid->chain_idle = sid->ext_lp == 0.0f && sid->bq_s1[0] == 0.0 && sid->bq_s2[0] == 0.0 &&
                    sid->bq_s1[1] == 0.0 && sid->bq_s2[1] == 0.0;
  const double avg = sid->sum / double(sid->sum_count ? sid->sum_count : 1);
  sid->sum = 0.0;
  sid->sum_count = 0;
  // First-order high-pass near 16 Hz: the mixer's DC never reaches the host.
  sid->dc_state += (avg - sid->dc_state) * sid->dc_coef;
  flush_tiny(sid->dc_state);
  AudioRing& r = sid->ring;
  r.samples[r.ring_write & (AUDIO_RING_SIZE - 1)] = to_sample((avg - sid->dc_state) * 9000.0);
  r.ring_write++;
  if (r.ring_write - r.ring_read > u32(AUDIO_RING_SIZE)) r.ring_read = r.ring_write - AUDIO_RING_SIZE;
}

int sid_audio_read_ring(Sid* sid, i16* dst, int max) {
  sid_catch_up(sid);
  if (max <= 0) return 0;
  AudioRing& r = sid->ring;
  u32 avail = r.ring_write - r.ring_read;
  if (avail > u32(AUDIO_RING_SIZE)) avail = AUDIO_RING_SIZE;
  const u32 n = u32(max) < avail ? u32(max) : avail;
  for (u32 i = 0; i < n; i++) dst[i] = r.samples[(r.ring_read + i) & (AUDIO_RING_SIZE - 1)];
  r.ring_read += n;
  return int(n);
}

void sid_set_model(Machine* m, int model) {
  machine_sid_settle(m);
  sid_catch_up(&m->sid);
  m->sid.model = model == 1 ? SID_MODEL_8580 : SID_MODEL_6581;
  sid_reset(&m->sid, m->sid.sample_rate);
  machine_sid_touched(m);
}

void sid_set_rate(Machine* m, u32 rate) {
  machine_sid_settle(m);
  sid_catch_up(&m->sid);
  machine_sid_touched(m);
  m->sid.sample_rate = rate;
  sid_resampler_setup(&m->sid);
  // The clock may have come back from a snapshot along with the filter state,
  // while the band-limit states are this run's: let the chain settle again.
  sid_filter_update(&m->sid);
  m->sid.chain_idle = 0;
}

int sid_audio_available(Machine* m) {
  machine_sid_settle(m);
  sid_catch_up(&m->sid);
  machine_sid_touched(m);
  const u32 n = m->sid.ring.ring_write - m->sid.ring.ring_read;
  return int(n > u32(AUDIO_RING_SIZE) ? AUDIO_RING_SIZE : n);
}

int sid_audio_read(Machine* m, i16* dst, int max) {
  machine_sid_settle(m);
  machine_sid_touched(m);
  return sid_audio_read_ring(&m->sid, dst, max);
}
