// Horizontal box blur: a moving average over a window of w pixels, with each
// sample divided by w through a table before it is summed.
#include <cstdint>

#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// maf_table[w][v] = v / w (truncated) for windows w = 1..639; row 0 is 255 in
// every column, so that its entering and leaving terms cancel to 0.
static int32_t maf_table[640][256];
// ----------------------------------------------------------------------------

void init_maf() {
  for (int32_t v = 0; v < 256; v++) {
    maf_table[0][v] = 255;
    for (int32_t w = 1; w < 640; w++) maf_table[w][v] = v / w;
  }
}

void horiz_maf(const uint8_t *src, uint8_t *dst, int32_t src_x, int32_t src_y, int32_t dst_x, int32_t dst_y,
               int32_t width, int32_t rows, int32_t pitch, int32_t window) {
  if (width <= 0 || rows <= 0) return;
  // Clamped into 0..min(639, width): a wider window would read past the
  // table or the row.
  int32_t w = window < 0 ? 0 : window;
  if (w > 639) w = 639;
  if (w > width) w = width;
  const int32_t h = w >> 1;  // samples right of x in the window
  const int32_t *q = maf_table[w];

  for (int32_t r = 0; r < rows; r++) {
    const uint8_t *s = src + int64_t{src_y + r} * pitch + src_x;
    uint8_t *d = dst + int64_t{dst_y + r} * pitch + dst_x;
    int32_t sum = 0;
    int32_t x = 0;
    for (int32_t k = 0; k < h; k++) sum += q[s[k]];  // preload
    for (; x < w - h; x++) {                         // growing: left end inside the row
      sum += q[s[x + h]];
      d[x] = static_cast<uint8_t>(sum);
    }
    for (; x < width - h; x++) {  // sliding: one sample in, one out
      sum += q[s[x + h]] - q[s[x + h - w]];
      d[x] = static_cast<uint8_t>(sum);
    }
    for (; x < width; x++) {  // shrinking: right end past the row
      sum -= q[s[x + h - w]];
      d[x] = static_cast<uint8_t>(sum);
    }
  }
}
