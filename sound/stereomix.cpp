// The module player's mixer for its ProTracker reading (see stereomix.h).
#include "sound/stereomix.h"

#include <algorithm>

// ---- State ----------------------------------------------------------------
namespace {
sm_voice voices[sm_voices];
int out_rate = 44100;  // Hz
int separation = 100;  // percent: 0 mono, 100 hard left and right
bool linear = false;   // linear interpolation, else nearest

constexpr double amiga_clock = 3546895.0;  // PAL Paula clock, Hz x period

// Left side of the Amiga's layout: channels 1 and 4 of every four.
bool on_left(int v) { return (v & 3) == 0 || (v & 3) == 3; }

// Moves to the repeat block when the position has passed the playing one's
// end, as often as needed, keeping the overshoot (the Amiga reloads the
// channel's pointer and length and carries on at the same rate).
void wrap(sm_voice &v) {
  while ((v.pos >> 32) >= v.playing.length) {
    v.pos -= uint64_t(v.playing.length) << 32;
    v.playing = v.repeat;
    if (v.playing.length == 0 || v.playing.data == nullptr) {  // nothing to repeat: off
      v.on = false;
      return;
    }
    v.silent = v.playing.length <= 2;  // "no loop": two bytes, stepped in silence
  }
}

// The byte after the one at the position: the next in the block, or the
// first of the block that follows.
int next_byte(const sm_voice &v, uint32_t at) {
  if (at + 1 < v.playing.length) return v.silent ? 0 : v.playing.data[at + 1];
  if (v.repeat.length <= 2 || v.repeat.data == nullptr) return 0;
  return v.repeat.data[0];
}
}  // namespace

void sm_reset(int rate) {
  out_rate = rate;
  for (sm_voice &v : voices) v = sm_voice{};
}

void sm_set_layout(int sep, bool lin) {
  separation = std::clamp(sep, 0, 100);
  linear = lin;
}

void sm_start(int i, sm_block b) {
  sm_voice &v = voices[i];
  v.playing = b;
  v.pos = 0;
  v.on = b.length > 0 && b.data != nullptr;
  v.silent = false;
}

void sm_set_repeat(int i, sm_block b) { voices[i].repeat = b; }

void sm_swap_now(int i) {
  sm_voice &v = voices[i];
  sm_start(i, v.repeat);
  v.silent = v.playing.length <= 2;
}

void sm_set_period(int i, int period) {
  voices[i].step = period <= 0 ? 0 : uint64_t(amiga_clock * 4294967296.0 / (double(period) * out_rate));
}

void sm_set_volume(int i, int volume) { voices[i].volume = std::clamp(volume, 0, 64); }

void sm_stop(int i) { voices[i].on = false; }

void sm_mix(int16_t *out, int frames, int channels, int count) {
  static int32_t left[4096], right[4096];  // accumulators of one piece, 16.0 x gain
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, 4096);
    std::fill(left, left + n, 0);
    std::fill(right, right + n, 0);
    for (int i = 0; i < count && i < sm_voices; i++) {
      sm_voice &v = voices[i];
      if (!v.on) continue;
      // Gain of volume 0..64: 129 at 64, as the demo's mixer at main volume 64.
      const int32_t g = int32_t((uint32_t(v.volume) * 255u * 64u >> 7) / 63u);
      // Split between the sides: the voice's own side gets (100 + s) / 200 of it.
      const int32_t own = g * (100 + separation) / 200, other = g - own;
      const int32_t gl = on_left(i) ? own : other, gr = g - gl;
      for (int k = 0; k < n; k++) {
        v.pos += v.step;  // advance, then read: as the demo's mixer does
        wrap(v);
        if (!v.on) break;
        if (v.silent) continue;
        const uint32_t at = uint32_t(v.pos >> 32);
        int32_t x;  // sample value in 8.8 (linear) or 8.0 << 8 (nearest)
        if (linear) {
          const int32_t f = int32_t((v.pos >> 24) & 255);  // 0.8 fraction of the position
          const int32_t a = v.playing.data[at], b = next_byte(v, at);
          x = a * 256 + (b - a) * f;
        } else {
          x = v.playing.data[at] * 256;
        }
        left[k] += (gl * x) >> 8;
        right[k] += (gr * x) >> 8;
      }
    }
    int16_t *o = out + size_t(done) * channels;
    for (int k = 0; k < n; k++) {
      if (channels == 2) {
        o[2 * k] = int16_t(std::clamp(left[k], -32768, 32767));
        o[2 * k + 1] = int16_t(std::clamp(right[k], -32768, 32767));
      } else {
        o[k] = int16_t(std::clamp(left[k] + right[k], -32768, 32767));
      }
    }
    done += n;
  }
}

const sm_voice &sm_voice_state(int v) { return voices[v]; }
