// What the demo's mixer (mixer.cpp) and the protracker reading's stereo mixer
// (amiga_mixer.cpp) share: the output rate, the Amiga clock that turns a
// period into a step, the 32.32 step arithmetic, the gain of a volume, and
// the clip to 16 bits of mono and interleaved stereo sums.
#pragma once
#include <cstdint>

constexpr int output_rate = 44100;  // Hz: the demo's device, modplay's output and WAV files

// Paula's clock on a PAL Amiga, Hz x period: a voice at period p plays
// amiga_pal_clock / p sample bytes a second.
constexpr double amiga_pal_clock = 3546895.0;
// quirk: the demo's mixer steps at 3546836 Hz x period, 59 below the PAL
// clock (17 ppm flat, far below hearing); its output is kept byte for byte.
constexpr double demo_amiga_clock = 3546836.0;

// ---- The 32.32 position and step ------------------------------------------
// A voice's position in its sample and its step per output sample are 32.32
// fixed point in one uint64_t: whole sample bytes in the high 32 bits, the
// fraction of a byte in the low 32. Adding a step to a position modulo 2^64
// is "fraction += fraction, bytes += bytes plus the carry".
constexpr int pos_frac_bits = 32;         // bits of the fraction
constexpr double pos_one = 4294967296.0;  // 2^32: one byte, as a double
static_assert(pos_one == double(uint64_t(1) << pos_frac_bits));

// The whole byte of a 32.32 position (or step), and the 32.32 position of
// the start of byte n.
constexpr uint32_t pos_byte(uint64_t pos) { return uint32_t(pos >> pos_frac_bits); }
constexpr uint64_t byte_pos(uint64_t n) { return n << pos_frac_bits; }

// Linear interpolation between a byte and the next: the weight of the next
// is the top weight_bits of the position's fraction, 0.8 (0..255 of 256).
// A byte a and its next b give the sample value a x 256 + (b - a) x w, 8.8.
constexpr int weight_bits = 8;
constexpr int32_t weight_one = 1 << weight_bits;           // 256: the weights' whole
constexpr int weight_shift = pos_frac_bits - weight_bits;  // from the fraction to the weight
constexpr int32_t pos_weight(uint64_t pos) { return int32_t((pos >> weight_shift) & (weight_one - 1)); }
constexpr int32_t interpolate(int32_t a, int32_t b, int32_t w) { return a * weight_one + (b - a) * w; }

// The demo's step keeps demo_step_bits of the 32-bit fraction: the fraction
// times 2^24, truncated, shifted into the fraction's top 24 bits.
constexpr int demo_step_bits = 24;
constexpr double demo_step_one = 16777216.0;  // 2^24
static_assert(demo_step_one == double(1 << demo_step_bits));

// Steps j >= 1 from `pos` by `step` (both 32.32: whole bytes in the high word)
// that stay below `limit` (32.32, exclusive), at most `max`: how far a mixing
// loop may run before the position reaches a block's or a loop's end.
inline int steps_below(uint64_t pos, uint64_t step, uint64_t limit, int max) {
  if (pos >= limit) return 0;
  if (step == 0) return max;
  const uint64_t k = (limit - 1 - pos) / step;
  return k < uint64_t(max) ? int(k) : max;
}

// Gain of a voice at `volume` (0..64, up to 255 after Cxx in the demo) under
// the main volume `main` (0..252; 64 in modplay): (volume x 255 x main >> 7) / 63,
// unsigned, truncated; 129 at volume 64 and main 64. A sample byte (-128..127)
// times the gain is the voice's 16-bit contribution.
inline int32_t voice_gain(uint32_t volume, uint32_t main) {
  return int32_t(((volume * 255u * main) >> 7) / 63u);
}

// out[0..count-1] = acc[0..count-1] clipped to -32768..32767; with zero, acc
// is cleared too (for the next run).
void clip16(const int32_t *acc, int16_t *out, int count);
void clip16_and_clear(int32_t *acc, int16_t *out, int count);
// The same for half of each sum, rounded down (acc[k] >> 1, arithmetic).
void clip16_half_and_clear(int32_t *acc, int16_t *out, int count);
// Interleaved stereo: out[2k] = left[k] and out[2k + 1] = right[k] for k in
// 0..count-1, clipped to -32768..32767; both accumulators cleared.
void clip16_stereo_and_clear(int32_t *left, int32_t *right, int16_t *out, int count);
