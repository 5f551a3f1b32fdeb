// The mixers' shared passes (see mixing.h).
#include "sound/mixing.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <bool Clear>
void clip_pass(int32_t *acc, int16_t *out, int count) {
  int n = 0;
#if defined(__SSE2__)
  // Saturating packs clip exactly as the scalar loop does.
  for (; n + 8 <= count; n += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + n));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + n + 4));
    if (Clear) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(acc + n), _mm_setzero_si128());
      _mm_storeu_si128(reinterpret_cast<__m128i *>(acc + n + 4), _mm_setzero_si128());
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), _mm_packs_epi32(a, b));
  }
#endif
  for (; n < count; n++) {
    out[n] = int16_t(std::clamp(acc[n], -32768, 32767));
    if (Clear) acc[n] = 0;
  }
}

}  // namespace

void clip16(const int32_t *acc, int16_t *out, int count) { clip_pass<false>(const_cast<int32_t *>(acc), out, count); }
void clip16_and_clear(int32_t *acc, int16_t *out, int count) { clip_pass<true>(acc, out, count); }
