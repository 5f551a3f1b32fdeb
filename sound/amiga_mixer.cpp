// The module player's mixer for its protracker reading (see amiga_mixer.h).
#include "sound/amiga_mixer.h"

#include <algorithm>
#include <cstring>

#include "sound/mixing.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/fp.h"

// ---- State ----------------------------------------------------------------
namespace {
amiga_voice voices[amiga_voices];
int out_rate = output_rate;   // Hz
int separation = 100;         // percent: 0 mono, 100 hard left and right
bool linear = false;          // linear interpolation, else nearest
bool vector_passes = true;    // the SSE2 passes where built (off: the plain loops)
int fastest_period = 113;     // Amiga period; shorter ones play at it
int32_t out_gain = gain_one;  // 16.16 gain on the sums before clipping (gain_one: as they are)

// Left side of the Amiga's layout: channels 1 and 4 of every four.
bool on_left(int v) { return (v & 3) == 0 || (v & 3) == 3; }

// Moves to the repeat block when the position has passed the playing one's
// end, as often as needed, keeping the overshoot (the Amiga reloads the
// channel's pointer and length and carries on at the same rate).
void wrap(amiga_voice &v) {
  while (pos_byte(v.pos) >= v.playing.length) {
    v.pos -= byte_pos(v.playing.length);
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
int next_byte(const amiga_voice &v, uint32_t at) {
  if (at + 1 < v.playing.length) return v.silent ? 0 : v.playing.data[at + 1];
  if (v.repeat.length <= 2 || v.repeat.data == nullptr) return 0;
  return v.repeat.data[0];
}
}  // namespace

void amiga_reset(int rate) {
  out_rate = rate;
  for (amiga_voice &v : voices) v = amiga_voice{};
}

void amiga_set_gain(int32_t gain) { out_gain = std::max<int32_t>(gain, 0); }

void amiga_set_layout(int sep, bool lin) {
  separation = std::clamp(sep, 0, 100);
  linear = lin;
}

void amiga_start(int i, amiga_block b) {
  amiga_voice &v = voices[i];
  v.playing = b;
  v.pos = 0;
  v.on = b.length > 0 && b.data != nullptr;
  v.silent = false;
}

void amiga_set_repeat(int i, amiga_block b) { voices[i].repeat = b; }

namespace {
// The period, in quarter periods, the Amiga's sound chip runs at when given
// q: its audio DMA fetches one word (2 bytes) per channel a scan line, so it
// cannot play faster than period 113 and a shorter period plays at 113;
// period 0 counts down a whole 16-bit period, 65536. The floor is
// fastest_period.
int32_t effective_quarters(int32_t q) {
  if (q == 0) return 65536 * 4;  // protracker: the period register's 0 is 65536 clocks
  return q < fastest_period * 4 ? fastest_period * 4 : q;  // protracker: one word a scan line, no faster
}
}  // namespace

void amiga_set_fastest_period(int period) {
  fastest_period = std::clamp(period, 1, 113);
  for (amiga_voice &v : voices) v.stepped = INT32_MIN;  // the steps follow from the next period set
}

void amiga_set_quarter_period(int i, int32_t quarters) {
  voices[i].quarters = quarters;
  voices[i].period = quarters >> 2;
  // Most ticks send the period a voice already plays at: its step stays.
  if (voices[i].stepped == quarters) return;
  voices[i].stepped = quarters;
  // 32.32 bytes per output sample: clock x 2^32 / (period x rate), with the
  // period in quarters and the clock times 4; the quotient rounded once
  // (base/fp.h), both operands exact, so a whole period steps exactly as it
  // did given whole.
  voices[i].step =
      quarters < 0
          ? 0
          : uint64_t(fp_div(amiga_pal_clock * pos_one * 4,
                            double(effective_quarters(quarters)) * out_rate));  // portable: rounded once
}

void amiga_set_period(int i, int period) {
  amiga_set_quarter_period(i, period * 4);
  voices[i].period = period;
}

void amiga_set_volume(int i, int volume) { voices[i].volume = std::clamp(volume, 0, 64); }

namespace {

// One output sample of voice v at its current position into `left[k]` and `right[k]`:
// the sample value in 8.8 (linear) or the byte << 8 (nearest), times each
// side's gain, >> 8 (arithmetic).
inline void put(const amiga_voice &v, int32_t gl, int32_t gr, int32_t *left, int32_t *right, int k) {
  const uint32_t at = pos_byte(v.pos);
  int32_t x;
  if (linear) {
    x = interpolate(v.playing.data[at], next_byte(v, at), pos_weight(v.pos));
  } else {
    x = v.playing.data[at] * weight_one;
  }
  left[k] += (gl * x) >> weight_bits;
  right[k] += (gr * x) >> weight_bits;
}

#if defined(__SSE2__)
// Eight steps a pass, four output samples to a vector. Each step's byte is
// fetched with the byte after it as one 16-bit word, so these run only over
// steps whose byte has a next byte in the block. The fraction of each step's
// position (the low 32 bits of the 32.32 position) is kept in vector lanes:
// fractions add modulo 2^32 whatever the carries into the byte index. Both
// return the steps done (a multiple of 8, at most m) and leave pos after them.

// The 8 words at the positions after steps 1..8 from the position (at,
// frac): its byte index and its 32-bit fraction, the fraction's carry added
// into the index. Bytes a0 b0 a1 b1 ... a7 b7.
struct stepper {
  uint32_t at, frac;
  const uint32_t step_at, step_frac;
  stepper(uint64_t pos, uint64_t step)
      : at(pos_byte(pos)), frac(uint32_t(pos)), step_at(pos_byte(step)), step_frac(uint32_t(step)) {}
  uint64_t pos() const { return byte_pos(at) | frac; }
  __m128i gather8(const int8_t *data) {
    __m128i w = _mm_setzero_si128();
    uint16_t word;
#define ULV_GATHER_STEP(lane)                                     \
  at += step_at + __builtin_add_overflow(frac, step_frac, &frac); \
  std::memcpy(&word, data + at, 2);                               \
  w = _mm_insert_epi16(w, word, lane)
    ULV_GATHER_STEP(0);
    ULV_GATHER_STEP(1);
    ULV_GATHER_STEP(2);
    ULV_GATHER_STEP(3);
    ULV_GATHER_STEP(4);
    ULV_GATHER_STEP(5);
    ULV_GATHER_STEP(6);
    ULV_GATHER_STEP(7);
#undef ULV_GATHER_STEP
    return w;
  }
};

// side[0..3] += four 32-bit values.
inline void add4(int32_t *side, __m128i v) {
  __m128i *p = reinterpret_cast<__m128i *>(side);
  _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), v));
}

// Linear: x = a*(256 - f) + b*f (8.8, fits 16 bits) is one multiply-add of
// the pair (a, b) with the weights (256 - f, f); then (gain * x) >> 8, with
// x sign-extended in a 32-bit lane read as the 16-bit pair (x, sign) times
// (gain, 0). A side whose gain is 0 adds nothing: L and R say which sides
// are mixed.
template <bool L, bool R>
int run_linear_sse2(uint64_t &pos, uint64_t step, const int8_t *data, int32_t gl, int32_t gr, int32_t *left,
                    int32_t *right, int m) {
  const uint32_t s = uint32_t(step);
  __m128i fa = _mm_setr_epi32(int32_t(uint32_t(pos) + s), int32_t(uint32_t(pos) + 2 * s),
                              int32_t(uint32_t(pos) + 3 * s), int32_t(uint32_t(pos) + 4 * s));
  __m128i fb = _mm_add_epi32(fa, _mm_set1_epi32(int32_t(4 * s)));
  const __m128i adv = _mm_set1_epi32(int32_t(8 * s)), whole = _mm_set1_epi32(weight_one);
  const __m128i vgl = _mm_set1_epi32(gl), vgr = _mm_set1_epi32(gr);
  stepper p(pos, step);
  const int passes = m / 8;
  for (int i = 0; i < passes; i++, left += 8, right += 8) {
    const __m128i bytes = p.gather8(data);
    const __m128i pa = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);  // a0 b0 .. a3 b3
    const __m128i pb = _mm_srai_epi16(_mm_unpackhi_epi8(bytes, bytes), 8);  // a4 b4 .. a7 b7
    // 0.8 weights
    const __m128i f0 = _mm_srli_epi32(fa, weight_shift), f1 = _mm_srli_epi32(fb, weight_shift);
    const __m128i x0 = _mm_madd_epi16(pa, _mm_or_si128(_mm_slli_epi32(f0, 16), _mm_sub_epi32(whole, f0)));
    const __m128i x1 = _mm_madd_epi16(pb, _mm_or_si128(_mm_slli_epi32(f1, 16), _mm_sub_epi32(whole, f1)));
    if (L) {
      add4(left, _mm_srai_epi32(_mm_madd_epi16(x0, vgl), weight_bits));
      add4(left + 4, _mm_srai_epi32(_mm_madd_epi16(x1, vgl), weight_bits));
    }
    if (R) {
      add4(right, _mm_srai_epi32(_mm_madd_epi16(x0, vgr), weight_bits));
      add4(right + 4, _mm_srai_epi32(_mm_madd_epi16(x1, vgr), weight_bits));
    }
    fa = _mm_add_epi32(fa, adv);
    fb = _mm_add_epi32(fb, adv);
  }
  pos = p.pos();
  return passes * 8;
}

// Nearest: gain x byte is exact in 16 bits (at most 129 x 128), widened to
// 32 by sign.
template <bool L, bool R>
int run_nearest_sse2(uint64_t &pos, uint64_t step, const int8_t *data, int32_t gl, int32_t gr, int32_t *left,
                     int32_t *right, int m) {
  const __m128i vgl = _mm_set1_epi16(int16_t(gl)), vgr = _mm_set1_epi16(int16_t(gr));
  stepper p(pos, step);
  const int passes = m / 8;
  for (int i = 0; i < passes; i++, left += 8, right += 8) {
    const __m128i bytes = p.gather8(data);
    const __m128i d = _mm_srai_epi16(_mm_slli_epi16(bytes, 8), 8);  // the 8 steps' bytes
    if (L) {
      const __m128i q = _mm_mullo_epi16(d, vgl);
      add4(left, _mm_srai_epi32(_mm_unpacklo_epi16(q, q), 16));
      add4(left + 4, _mm_srai_epi32(_mm_unpackhi_epi16(q, q), 16));
    }
    if (R) {
      const __m128i q = _mm_mullo_epi16(d, vgr);
      add4(right, _mm_srai_epi32(_mm_unpacklo_epi16(q, q), 16));
      add4(right + 4, _mm_srai_epi32(_mm_unpackhi_epi16(q, q), 16));
    }
  }
  pos = p.pos();
  return passes * 8;
}

// The vector pass for the interpolation and the sides that have a gain.
int run_sse2(uint64_t &pos, uint64_t step, const int8_t *data, int32_t gl, int32_t gr, int32_t *left,
             int32_t *right, int m) {
  if (linear) {
    if (gl == 0) return run_linear_sse2<false, true>(pos, step, data, gl, gr, left, right, m);
    if (gr == 0) return run_linear_sse2<true, false>(pos, step, data, gl, gr, left, right, m);
    return run_linear_sse2<true, true>(pos, step, data, gl, gr, left, right, m);
  }
  if (gl == 0) return run_nearest_sse2<false, true>(pos, step, data, gl, gr, left, right, m);
  if (gr == 0) return run_nearest_sse2<true, false>(pos, step, data, gl, gr, left, right, m);
  return run_nearest_sse2<true, true>(pos, step, data, gl, gr, left, right, m);
}
#endif

// m steps of voice v, none of which leaves the playing block, from output
// sample k on. The same arithmetic as put(), with the tests it needs hoisted
// out of the loop: nearest reads one byte (gain x byte equals (gain x (byte
// << 8)) >> 8 exactly); linear reads the next byte inside the block up to
// its second-to-last byte, and through next_byte on the last. The steps
// whose byte has a next byte in the block go eight at a time through the
// vector passes where the machine has them.
void run(amiga_voice &v, int32_t gl, int32_t gr, int32_t *left, int32_t *right, int k, int m) {
  uint64_t pos = v.pos;
  const uint64_t step = v.step;
  if (v.silent || (gl == 0 && gr == 0)) {  // stepped, not heard
    v.pos = pos + uint64_t(m) * step;
    return;
  }
  const int8_t *data = v.playing.data;
  // Steps whose byte has a next byte in the block.
  const int inner = steps_below(pos, step, byte_pos(v.playing.length - 1), m);
  int j = 0;
#if defined(__SSE2__)
  if (vector_passes) {
    j = run_sse2(pos, step, data, gl, gr, left + k, right + k, inner);
  }
#endif
  if (!linear) {
    for (; j < m; j++) {
      pos += step;
      const int32_t d = data[pos_byte(pos)];
      left[k + j] += gl * d;
      right[k + j] += gr * d;
    }
    v.pos = pos;
    return;
  }
  for (; j < inner; j++) {
    pos += step;
    const uint32_t at = pos_byte(pos);
    const int32_t x = interpolate(data[at], data[at + 1], pos_weight(pos));
    left[k + j] += (gl * x) >> weight_bits;
    right[k + j] += (gr * x) >> weight_bits;
  }
  v.pos = pos;
  for (; j < m; j++) {  // on the block's last byte
    v.pos += step;
    put(v, gl, gr, left, right, k + j);
  }
}

}  // namespace

void amiga_mix(int16_t *out, int frames, int channels, int count) {
  static int32_t left[4096], right[4096];  // accumulators of one piece, 16.0 x gain; zero between calls
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, 4096);
    for (int i = 0; i < count && i < amiga_voices; i++) {
      amiga_voice &v = voices[i];
      if (!v.on) continue;
      // Gain of volume 0..64: 129 at 64, as the demo's mixer at main volume 64.
      const int32_t g = voice_gain(uint32_t(v.volume), 64);
      // Split between the sides: the voice's own side gets (100 + s) / 200 of it.
      const int32_t own = g * (100 + separation) / 200, other = g - own;
      int32_t gl = on_left(i) ? own : other, gr = g - gl;
      // Mono: both sides go into one accumulator (right stays zero). Nearest
      // products are exact, so gl x d + gr x d is g x d: one side's work.
      int32_t *to_right = right;
      if (channels == 1) {
        to_right = left;
        if (!linear) gl = g, gr = 0;
      }
      // Advance, then read, as the demo's mixer does; the run is split where
      // the position leaves the playing block, where the repeat block takes
      // over (keeping the overshoot).
      for (int k = 0; k < n;) {
        if (v.silent && v.repeat.data == v.playing.data && v.repeat.length == v.playing.length) {
          // A "no loop" block that repeats itself: the rest of the piece is
          // silent, and wrapping n - k times is the position modulo the block.
          const uint64_t block = byte_pos(v.playing.length);
          v.pos = (v.pos + uint64_t(n - k) * v.step) % block;
          break;
        }
        const int m = steps_below(v.pos, v.step, byte_pos(v.playing.length), n - k);
        run(v, gl, gr, left, to_right, k, m);
        k += m;
        if (k == n) break;
        v.pos += v.step;  // the step that leaves the block
        wrap(v);
        if (!v.on) break;
        if (!v.silent) put(v, gl, gr, left, to_right, k);
        k++;
      }
    }
    // The output gain: 16.16 times the sum, >> 16, rounded down.
    if (out_gain != gain_one) {
      for (int32_t *acc : {left, right}) {
        if (channels == 1 && acc == right) break;  // mono mixes into left alone
        for (int k = 0; k < n; k++) acc[k] = int32_t((int64_t(acc[k]) * out_gain) >> gain_bits);
      }
    }
    // Clip to 16 bits and clear the accumulators for the next piece (they
    // start zeroed and are never left holding anything). Mono mixes into
    // left alone, and is half the sum: the mean of the two sides lies
    // between them, so it clips only where stereo clips too (the sum would
    // reach twice either side's peak).
    int16_t *o = out + size_t(done) * channels;
    if (channels == 2)
      clip16_stereo_and_clear(left, right, o, n);
    else
      clip16_half_and_clear(left, o, n);
    done += n;
  }
}

const amiga_voice &amiga_voice_state(int v) { return voices[v]; }

void amiga_set_vector_passes(bool on) { vector_passes = on; }

void amiga_reset_all() {
  amiga_reset(output_rate);
  amiga_set_gain(gain_one);
  amiga_set_layout(100, false);
  amiga_set_fastest_period(113);
  vector_passes = true;
}
