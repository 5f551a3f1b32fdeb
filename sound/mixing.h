// What the demo's mixer (mixer.cpp) and the ProTracker reading's stereo mixer
// (amiga_mixer.cpp) share: the output rate, the Amiga clock that turns a
// period into a step, the 32.32 step arithmetic, the gain of a volume, and
// the clip to 16 bits.
#pragma once
#include <cstdint>

constexpr int output_rate = 44100;  // Hz: the demo's device, modplay's output and WAV files

// Paula's clock on a PAL Amiga, Hz x period: a voice at period p plays
// amiga_pal_clock / p sample bytes a second.
constexpr double amiga_pal_clock = 3546895.0;
// quirk: the demo's mixer steps at 3546836 Hz x period, 59 below the PAL
// clock (17 ppm flat, far below hearing); its output is kept byte for byte.
constexpr double demo_amiga_clock = 3546836.0;

// Steps j >= 1 from pos by step (both 32.32: whole bytes in the high word)
// that stay below limit (32.32, exclusive), at most max: how far a mixing
// loop may run before the position reaches a block's or a loop's end.
inline int steps_below(uint64_t pos, uint64_t step, uint64_t limit, int max) {
  if (pos >= limit) return 0;
  if (step == 0) return max;
  const uint64_t k = (limit - 1 - pos) / step;
  return k < uint64_t(max) ? int(k) : max;
}

// Gain of a voice at volume (0..64, up to 255 after Cxx in the demo) under
// the main volume (0..252; 64 in modplay): (volume x 255 x main >> 7) / 63,
// unsigned, truncated; 129 at volume 64 and main 64. A sample byte (-128..127)
// times the gain is the voice's 16-bit contribution.
inline int32_t voice_gain(uint32_t volume, uint32_t main) { return int32_t(((volume * 255u * main) >> 7) / 63u); }

// out[0..count-1] = acc[0..count-1] clipped to -32768..32767; with zero, acc
// is cleared too (for the next run).
void clip16(const int32_t *acc, int16_t *out, int count);
void clip16_and_clear(int32_t *acc, int16_t *out, int count);
