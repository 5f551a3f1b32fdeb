// The mixers' shared passes (see mixing.h).
#include "sound/mixing.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// out = the sums clipped to 16 bits: mono, out[k] = left[k]; Stereo,
// out[2k] = left[k] and out[2k + 1] = right[k]. Clear: the sums read are
// zeroed. Half: each sum halved first, rounded down (>> 1, arithmetic).
template <bool Clear, bool Stereo, bool Half = false>
void clip_pass(int32_t *left, int32_t *right, int16_t *out, int count) {
  constexpr int channels = Stereo ? 2 : 1;
  auto clip = [](int32_t x) { return int16_t(std::clamp(Half ? x >> 1 : x, -32768, 32767)); };
  int k = 0;
#if defined(__SSE2__)
  // Eight output values a pass (8 / channels frames); saturating packs clip
  // exactly as the scalar loop does.
  const __m128i zero = _mm_setzero_si128();
  for (; k + 8 / channels <= count; k += 8 / channels) {
    __m128i *l = reinterpret_cast<__m128i *>(left + k);
    __m128i *r = reinterpret_cast<__m128i *>(Stereo ? right + k : left + k + 4);
    __m128i a = _mm_loadu_si128(l), b = _mm_loadu_si128(r);
    if (Half) {
      a = _mm_srai_epi32(a, 1);
      b = _mm_srai_epi32(b, 1);
    }
    if (Clear) {
      _mm_storeu_si128(l, zero);
      _mm_storeu_si128(r, zero);
    }
    // L R L R ...
    const __m128i lo = Stereo ? _mm_unpacklo_epi32(a, b) : a, hi = Stereo ? _mm_unpackhi_epi32(a, b) : b;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + channels * k), _mm_packs_epi32(lo, hi));
  }
#endif
  for (; k < count; k++) {
    out[channels * k] = clip(left[k]);
    if (Stereo) out[channels * k + 1] = clip(right[k]);
    if (Clear) {
      left[k] = 0;
      if (Stereo) right[k] = 0;
    }
  }
}

}  // namespace

void clip16(const int32_t *acc, int16_t *out, int count) {
  clip_pass<false, false>(const_cast<int32_t *>(acc), nullptr, out, count);
}
void clip16_and_clear(int32_t *acc, int16_t *out, int count) {
  clip_pass<true, false>(acc, nullptr, out, count);
}
void clip16_half_and_clear(int32_t *acc, int16_t *out, int count) {
  clip_pass<true, false, true>(acc, nullptr, out, count);
}
void clip16_stereo_and_clear(int32_t *left, int32_t *right, int16_t *out, int count) {
  clip_pass<true, true>(left, right, out, count);
}
