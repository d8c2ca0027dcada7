// Waveform and DAC tables. Nothing here runs per cycle.
#include <cmath>
#include <mutex>

#include "core/sid/sid.h"
#include "core/sid/sid_tables.h"

// Fills the lookup tables once for both chip models: waveform levels by selector and 12-bit phase,
// then the DAC curves, then the float forms derived from those curves. The accessors at the end
// trigger the build themselves, while code that reads the arrays directly must have called
// sid_build_tables first.
u16 WAVE_TABLE[2][8][4096];
u16 WAVE_DAC[2][4096];
u16 ENV_DAC[2][256];
float WAVE_OUT[2][4096];
float ENV_GAIN[2][256];

namespace {

// How strongly neighbouring bits of the waveform selector pull an output bit
// low when several waveforms drive the same lines.
struct CombinedConfig {
  int type;
  float threshold;
  float top_bit;
  float pulse_strength;
  float lower;
  float higher;
};

// Columns 0 to 3 serve selector rows 3, 5, 6 and 7 of WAVE_TABLE.
constexpr CombinedConfig COMBINED_CONFIG[2][4] = {
    {
        {2, 0.70563f, -0.44799f, 0.0f, 0.99646f, 1.00197f},
        {1, 1.44888f, 1.31518f, 4.40988f, 0.28095f, 0.30547f},
        {1, 1.17549f, 0.95078f, 3.35566f, 0.29093f, 0.13700f},
        {1, 0.82704f, 0.78629f, 0.56147f, 0.15578f, 0.13179f},
    },
    {
        {0, 0.78944f, 1.14286f, 0.0f, 5.07785f, 1.99124f},
        {2, 0.91666f, 1.02396f, 1.11698f, 0.35753f, 0.01266f},
        {1, 1.14250f, 1.28228f, 1.23022f, 1.30032f, 0.77385f},
        {0, 0.93038f, 1.31266f, 0.56464f, 1.78792f, 1.19333f},
    },
};

// Weight of a bit n places away; for d = 2 and n = 2 the three types give 1/4, 1/5 and 1/9.
float distance_weight(int type, float d, int n) {
  float fn = float(n);
  switch (type) {
    case 0: return std::pow(d, -fn);
    case 1: return 1.0f / (1.0f + d * fn);
    default: return 1.0f / (1.0f + d * fn * fn);
  }
}

u16 tri(int i) { return u16(i < 2048 ? 2 * i : 2 * (4095 - i)); }

void build_wave_tables(int model) {
  for (int i = 0; i < 4096; i++) {
    // Bit k survives only if bits k and k-1 of i are both set: i = 3 gives 2.
    u16 saw_tri = u16(i & (i << 1));
    u16* col[8];
    for (int w = 0; w < 8; w++) col[w] = &WAVE_TABLE[model][w][i];
    *col[0] = 4095;
    *col[1] = tri(i);
    *col[2] = u16(i);
    *col[3] = sid_combined_wave(model, 0, saw_tri);
    *col[4] = 4095;
    *col[5] = sid_combined_wave(model, 1, tri(i));
    *col[6] = sid_combined_wave(model, 2, u16(i));
    *col[7] = sid_combined_wave(model, 3, saw_tri);
  }
}

}  // namespace

u16 sid_combined_wave(int model, int config, u16 x) {
  const CombinedConfig& c = COMBINED_CONFIG[model & 1][config & 3];
  float b[12];
  for (int k = 0; k < 12; k++) b[k] = float((x >> k) & 1);
  // A negative top_bit keeps output bit 11 clear and makes a set bit 11 pull its neighbours harder
  // than a clear one; above 1 it holds them up instead.
  b[11] *= c.top_bit;
  u16 out = 0;
  for (int j = 0; j < 12; j++) {
    if (!(b[j] > 0.0f)) continue;
    float pull = 0.0f, total = 0.0f;
    for (int k = 0; k < 12; k++) {
      if (k == j) continue;
      float w = k < j ? distance_weight(c.type, c.lower, j - k)
                      : distance_weight(c.type, c.higher, k - j);
      pull += w * (1.0f - b[k]);
      total += w;
    }
    if (1.0f - (pull - c.pulse_strength) / total > c.threshold) out |= u16(1 << j);
  }
  return out;
}

// Drives one bit at a time and sums the results by superposition, walking the ladder from bit 0
// with series resistors of 1 and rungs of r2. vbit limits bits to 12.
void sid_build_dac(u16* table, int bits, double r2, bool terminated, double leak) {
  double vbit[12] = {};
  for (int s = 0; s < bits; s++) {
    double tail = terminated ? r2 : INFINITY;
    double v = 0.0;
    for (int k = 0; k < bits; k++) {
      double source = k == s ? 1.0 : 0.0;
      double p;
      // Without termination nothing loads the first rung; the general formula would give NaN here.
      if (std::isinf(tail)) {
        p = r2;
        v = source;
      } else {
        p = r2 * tail / (r2 + tail);
        v = (source / r2 + v / tail) * p;
      }
      if (k != bits - 1) tail = p + 1.0;
    }
    vbit[s] = v;
  }
  double full = double((1 << bits) - 1);
  for (int i = 0; i < (1 << bits); i++) {
    double sum = 0.0;
    // Clear bits still leak, so code 0 is not zero: the 8580 waveform DAC gives 14.
    for (int k = 0; k < bits; k++) sum += (i >> k) & 1 ? vbit[k] : leak * vbit[k];
    const double v = std::floor(sum * full + 0.5);
    // Odd ladder parameters must not turn into an undefined conversion.
    table[i] = !(v > 0.0) ? 0 : v >= 65535.0 ? 65535 : u16(v);
  }
}

void sid_build_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int model = 0; model < 2; model++) {
      build_wave_tables(model);
      bool is8580 = model == SID_MODEL_8580;
      double r2 = is8580 ? 2.0 : 2.2;
      double leak = is8580 ? 0.0035 : 0.0075;
      sid_build_dac(WAVE_DAC[model], 12, r2, is8580, leak);
      sid_build_dac(ENV_DAC[model], 8, r2, is8580, leak);
      const int zero = is8580 ? 2528 : 896;
      // Subtracted as int, so levels below the silent one come out negative. The zero levels must
      // match SID_WAVE_ZERO.
      for (int i = 0; i < 4096; i++) WAVE_OUT[model][i] = float(WAVE_DAC[model][i] - zero);
      for (int i = 0; i < 256; i++) ENV_GAIN[model][i] = float(ENV_DAC[model][i]) / 522240.0f;
    }
  });
}

u16 sid_wave_table(int model, int w, int i) {
  sid_build_tables();
  return WAVE_TABLE[model & 1][w & 7][i & 4095];
}

u16 sid_wave_dac(int model, int i) {
  sid_build_tables();
  return WAVE_DAC[model & 1][i & 4095];
}

u16 sid_env_dac(int model, int i) {
  sid_build_tables();
  return ENV_DAC[model & 1][i & 255];
}
