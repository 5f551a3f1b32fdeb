// Feedback rotozoom filter: each call blends the new picture with a rotated,
// magnified copy of the previous result and stores such a copy of the blend
// for the next call.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/fp.h"
#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// Blend tables, byte for previous pixel p and new pixel n at p*256 + n:
//   kerto_taulu1: n/5 + p*90/100, limited to 255   (blend 0)
//   kerto_taulu2: p/2 + n/2, at most 254           (blend 1)
//   kerto_taulu3: n/10 + p*90/100, at most 254     (any other blend)
static uint8_t kerto_taulu1[65536];
static uint8_t kerto_taulu2[65536];
static uint8_t kerto_taulu3[65536];
static int32_t kertaa_320[256];      // k*320: byte offset of row k
static uint8_t feedback_buf[61440];  // transformed previous result, 320x192
static int filter_needs_init = 1;    // 1 until the first filter_kokko call
// ----------------------------------------------------------------------------

static constexpr double half_degree = 0.008726646259971648;  // pi/360

// Quotients rounded toward minus and plus infinity (d != 0).
static int64_t floor_div(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}
static int64_t ceil_div(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && ((n < 0) == (d < 0))) ? q + 1 : q;
}

void init_filter() {
  for (int32_t p = 0; p < 256; p++) {
    for (int32_t n = 0; n < 256; n++) {
      const int32_t t1 = n / 5 + p * 90 / 100;
      kerto_taulu1[p * 256 + n] = static_cast<uint8_t>(t1 > 255 ? 255 : t1);
      kerto_taulu2[p * 256 + n] = static_cast<uint8_t>(p / 2 + n / 2);
      kerto_taulu3[p * 256 + n] = static_cast<uint8_t>(n / 10 + p * 90 / 100);
    }
  }
  for (int32_t k = 0; k < 256; k++) kertaa_320[k] = k * 320;
}

void filter_reset() { filter_needs_init = 1; }

void filter_kokko(uint8_t *frame, int32_t zoom, int32_t angle, int32_t blend) {
  if (filter_needs_init) {
    init_filter();
    std::memset(feedback_buf, 0, sizeof feedback_buf);
    filter_needs_init = 0;
  }
  filter_blend(frame, feedback_buf, 61440, blend);
  rotozoom(feedback_buf, frame, 320, 192, zoom, zoom, angle);
}

#if defined(__SSE2__)
namespace {
// The blend tables' arithmetic on 8 pixels in 16-bit lanes, exact for bytes:
// n/5 is (n * 13108) >> 16, n/10 and v/10 (v = 9p <= 2295, so v/10 =
// p*90/100) are (x * 6554) >> 16, and the pack to bytes limits to 255.
template <int Blend>
__m128i blend8(__m128i p, __m128i n) {
  if (Blend == 1) return _mm_add_epi16(_mm_srli_epi16(p, 1), _mm_srli_epi16(n, 1));
  const __m128i old = _mm_mulhi_epu16(_mm_mullo_epi16(p, _mm_set1_epi16(9)), _mm_set1_epi16(6554));
  const __m128i fresh = _mm_mulhi_epu16(n, _mm_set1_epi16(Blend == 0 ? 13108 : 6554));
  return _mm_add_epi16(old, fresh);
}

template <int Blend>
int32_t blend_sse2(uint8_t *frame, const uint8_t *previous, int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(previous + i));
    const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i *>(frame + i));
    const __m128i lo = blend8<Blend>(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(n, zero));
    const __m128i hi = blend8<Blend>(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(n, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(frame + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}
}  // namespace
#endif

void filter_blend(uint8_t *frame, const uint8_t *previous, int32_t count, int32_t blend) {
  int32_t i = 0;
#if defined(__SSE2__)
  i = blend == 0   ? blend_sse2<0>(frame, previous, count)
      : blend == 1 ? blend_sse2<1>(frame, previous, count)
                   : blend_sse2<2>(frame, previous, count);
#endif
  const uint8_t *table = blend == 0 ? kerto_taulu1 : blend == 1 ? kerto_taulu2 : kerto_taulu3;
  for (; i < count; i++) frame[i] = table[previous[i] * 256 + frame[i]];
}

// Columns j whose start + j * step lies in lo..hi (step != 0), as [first,
// end), within [0, width).
static void columns_within(int64_t start, int64_t step, int64_t lo, int64_t hi, int32_t width, int32_t &first,
                           int32_t &end) {
  const int64_t a = step > 0 ? ceil_div(lo - start, step) : ceil_div(hi - start, step);
  const int64_t b = step > 0 ? floor_div(hi - start, step) : floor_div(lo - start, step);
  first = int32_t(std::clamp<int64_t>(a, 0, width));
  end = int32_t(std::clamp<int64_t>(b + 1, first, width));
}

// d[j] for j in [from, to) with the index tested against the 320x192 source.
static void copy_tested(uint8_t *d, const uint8_t *src, int64_t y, int64_t x, int64_t dyc, int64_t dxc,
                        int32_t from, int32_t to) {
  for (int32_t j = from; j < to; j++, y += dyc, x += dxc) {
    const int64_t i = kertaa_320[y >> 8] + (x >> 8);
    if (i >= 0 && i < 61440) d[j] = src[i];
  }
}

// d[j] for j in [from, to), where every row is 0..191 and every column
// 0..319, so every index is inside the source: no test, and 32-bit
// arithmetic (y below 49152, x below 81920).
static void copy_inside(uint8_t *d, const uint8_t *src, int64_t y64, int64_t x64, int64_t dyc, int64_t dxc,
                        int32_t from, int32_t to) {
  int32_t j = from;
#if defined(__SSE2__)
  // Four columns a pass: index = (y >> 8) * 320 + (x >> 8), 320 = 256 + 64.
  if (to - from >= 4) {
    const int32_t y = int32_t(y64), x = int32_t(x64), sy = int32_t(dyc), sx = int32_t(dxc);
    __m128i yv = _mm_setr_epi32(y, y + sy, y + 2 * sy, y + 3 * sy);
    __m128i xv = _mm_setr_epi32(x, x + sx, x + 2 * sx, x + 3 * sx);
    const __m128i ys = _mm_set1_epi32(4 * sy), xs = _mm_set1_epi32(4 * sx);
    alignas(16) int32_t at[4];
    for (; j + 4 <= to; j += 4) {
      const __m128i row = _mm_srai_epi32(yv, 8);
      const __m128i i =
          _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(row, 8), _mm_slli_epi32(row, 6)), _mm_srai_epi32(xv, 8));
      _mm_store_si128(reinterpret_cast<__m128i *>(at), i);
      d[j] = src[at[0]];
      d[j + 1] = src[at[1]];
      d[j + 2] = src[at[2]];
      d[j + 3] = src[at[3]];
      yv = _mm_add_epi32(yv, ys);
      xv = _mm_add_epi32(xv, xs);
    }
    y64 += int64_t(j - from) * dyc;
    x64 += int64_t(j - from) * dxc;
  }
#endif
  for (; j < to; j++, y64 += dyc, x64 += dxc) d[j] = src[kertaa_320[y64 >> 8] + (x64 >> 8)];
}

void rotozoom(uint8_t *dst, const uint8_t *src, int32_t width, int32_t rows, int32_t scale_x, int32_t scale_y,
              int32_t angle) {
  if (width <= 0 || rows <= 0) return;
  // Steps in 8.8 fixed point (1/256 source pixel per output pixel), each the
  // double product truncated toward zero. 64-bit so that no zoom overflows.
  // Every product rounded once (base/fp.h); 2 * angle is exact.
  const double theta = fp_mul(2.0 * angle, half_degree);  // portable: rounded once
  // along a row, x
  const int64_t dxc = static_cast<int64_t>(fp_mul(scale_x, std::cos(theta)));  // portable: rounded once
  // along a row, y
  const int64_t dyc = static_cast<int64_t>(
      fp_mul(scale_y, std::sin(fp_mul(2.0 * angle, -half_degree))));  // portable: rounded once
  // down, x
  const int64_t dxr = static_cast<int64_t>(fp_mul(scale_x, std::sin(theta)));  // portable: rounded once
  // down, y
  const int64_t dyr = static_cast<int64_t>(fp_mul(scale_y, std::cos(theta)));  // portable: rounded once
  // Output (160, 120) samples source (160, 120): row 120, not the middle row
  // 96, so the trails swell from a point below the centre (kept on purpose).
  int64_t row_y = 120 * 256 - 120 * dyr - 160 * dyc;  // 8.8 source row: 30720 is row 120
  int64_t row_x = 160 * 256 - 120 * dxr - 160 * dxc;  // 8.8 source column: 40960 is column 160
  for (int32_t r = 0; r < rows; r++) {
    // Only the row is tested (1..49151 is source rows 0..191; y = 0 is
    // refused, kept on purpose). y is linear in j, so the columns j whose y
    // passes form one run [j0, j1), found once per row instead of per pixel.
    int32_t j0 = 0, j1 = width;
    if (dyc == 0) {
      if (row_y < 1 || row_y > 49151) j1 = 0;
    } else {
      columns_within(row_y, dyc, 1, 49151, width, j0, j1);
    }
    // A column outside 0..319 is not clipped: the linear index then takes a
    // pixel from the end of the row above or the start of the row below,
    // kept on purpose. Only an index outside the 320x192 source is skipped,
    // which the timeline's zooms never reach. Within [j0, j1) the columns
    // whose x is 0..319 (8.8: 0..81919) form one run [ja, jb) that needs no
    // index test.
    int32_t ja = j0, jb = j0;
    if (j0 < j1) {
      if (dxc == 0) {
        if (row_x >= 0 && row_x <= 81919) ja = j0, jb = j1;
      } else {
        columns_within(row_x, dxc, 0, 81919, width, ja, jb);
        ja = std::clamp(ja, j0, j1);
        jb = std::clamp(jb, ja, j1);
      }
    }
    uint8_t *d = dst + int64_t{r} * width;
    copy_tested(d, src, row_y + j0 * dyc, row_x + j0 * dxc, dyc, dxc, j0, ja);
    copy_inside(d, src, row_y + ja * dyc, row_x + ja * dxc, dyc, dxc, ja, jb);
    copy_tested(d, src, row_y + jb * dyc, row_x + jb * dxc, dyc, dxc, jb, j1);
    row_y += dyr;
    row_x += dxr;
  }
}
