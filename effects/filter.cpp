// Feedback rotozoom filter: each call blends the new picture with a rotated,
// magnified copy of the previous result and stores such a copy of the blend
// for the next call.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// Blend tables, byte for previous pixel p and new pixel n at p*256 + n:
//   kerto_taulu1: n/5 + p*90/100, limited to 255   (blend 0)
//   kerto_taulu2: p/2 + n/2, at most 254           (blend 1)
//   kerto_taulu3: n/10 + p*90/100, at most 254     (any other blend)
static uint8_t kerto_taulu1[65536];
static uint8_t kerto_taulu2[65536];
static uint8_t kerto_taulu3[65536];
static int32_t kertaa_320[256];     // k*320: byte offset of row k
static uint8_t feedback_buf[61440];  // transformed previous result, 320x192
static int filter_needs_init = 1;   // 1 until the first filter_kokko call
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
  const uint8_t *table = blend == 0 ? kerto_taulu1 : blend == 1 ? kerto_taulu2 : kerto_taulu3;
  for (int32_t i = 0; i < 61440; i += 4) {  // unrolled by 4
    frame[i] = table[feedback_buf[i] * 256 + frame[i]];
    frame[i + 1] = table[feedback_buf[i + 1] * 256 + frame[i + 1]];
    frame[i + 2] = table[feedback_buf[i + 2] * 256 + frame[i + 2]];
    frame[i + 3] = table[feedback_buf[i + 3] * 256 + frame[i + 3]];
  }
  rotozoom(feedback_buf, frame, 320, 192, zoom, zoom, angle);
}

void rotozoom(uint8_t *dst, const uint8_t *src, int32_t width, int32_t rows, int32_t scale_x,
              int32_t scale_y, int32_t angle) {
  if (width <= 0 || rows <= 0) return;
  // Steps in 8.8 fixed point (1/256 source pixel per output pixel), each the
  // double product truncated toward zero. 64-bit so that no zoom overflows.
  const double theta = 2.0 * angle * half_degree;
  const int64_t dxc = static_cast<int64_t>(scale_x * std::cos(theta));               // along a row, x
  const int64_t dyc = static_cast<int64_t>(scale_y * std::sin(2.0 * angle * -half_degree));  // along a row, y
  const int64_t dxr = static_cast<int64_t>(scale_x * std::sin(theta));               // down, x
  const int64_t dyr = static_cast<int64_t>(scale_y * std::cos(theta));               // down, y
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
      // 1 <= row_y + j * dyc <= 49151, solved for whole j.
      const int64_t lo = dyc > 0 ? ceil_div(1 - row_y, dyc) : ceil_div(49151 - row_y, dyc);
      const int64_t hi = dyc > 0 ? floor_div(49151 - row_y, dyc) : floor_div(1 - row_y, dyc);
      j0 = int32_t(std::clamp<int64_t>(lo, 0, width));
      j1 = int32_t(std::clamp<int64_t>(hi + 1, j0, width));
    }
    int64_t y = row_y + j0 * dyc, x = row_x + j0 * dxc;
    uint8_t *d = dst + int64_t{r} * width;
    for (int32_t j = j0; j < j1; j++) {
      // A column outside 0..319 is not clipped: the linear index then takes
      // a pixel from the end of the row above or the start of the row below,
      // kept on purpose. Only an index outside the 320x192 source is skipped,
      // which the timeline's zooms never reach.
      const int64_t i = kertaa_320[y >> 8] + (x >> 8);
      if (i >= 0 && i < 61440) d[j] = src[i];
      y += dyc;
      x += dxc;
    }
    row_y += dyr;
    row_x += dxr;
  }
}
