// Mosaic: the picture re-assembled from unscaled square tiles, each taken
// from a point twice as close to the centre (160, 96) as the tile itself.
#include <cstdint>

#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// Byte offset in the source buffer of the pixel that output pixel (x, y),
// index y*320 + x, copies. Built by mosaic_init; all zero (every pixel copies
// source pixel 0) until then, so it is always a valid map.
static int32_t mosaic_map[61440];
// ----------------------------------------------------------------------------

static constexpr int32_t centre_offset = 30880;  // pixel (160, 96)

// Source shift of block index b (in pixels): starts at -origin (hundredths:
// -origin*100) and grows by n/2 pixels per block, truncated toward zero.
static int32_t block_shift(int32_t origin, int32_t n, int32_t b) {
  return static_cast<int32_t>((-int64_t{origin} * 100 + int64_t{50} * n * b) / 100);
}

// True when every block of size n, cut at the picture's edges, copies a
// source rectangle that lies inside the 320x192 picture.
static bool mosaic_size_fits(int32_t n) {
  for (int32_t y0 = 0, by = 0; y0 < 192; y0 += n, by++) {
    const int32_t sy = block_shift(48, n, by);
    const int32_t h = 192 - y0 < n ? 192 - y0 : n;  // rows of the block inside the picture
    if (96 + sy < 0 || 96 + sy + h - 1 > 191) return false;
    for (int32_t x0 = 0, bx = 0; x0 < 320; x0 += n, bx++) {
      const int32_t sx = block_shift(80, n, bx);
      const int32_t w = 320 - x0 < n ? 320 - x0 : n;
      if (160 + sx < 0 || 160 + sx + w - 1 > 319) return false;
    }
  }
  return true;
}

void mosaic_init(int32_t block_size) {
  const int32_t n = block_size;
  // Refused, map kept: sizes that would never finish the loops (0 or less)
  // or whose tiles would copy from outside the source picture.
  if (n <= 0 || !mosaic_size_fits(n)) return;
  for (int32_t y0 = 0, by = 0; y0 < 192; y0 += n, by++) {
    const int32_t sy = block_shift(48, n, by);
    for (int32_t x0 = 0, bx = 0; x0 < 320; x0 += n, bx++) {
      const int32_t sx = block_shift(80, n, bx);
      for (int32_t j = 0; j < n && y0 + j < 192; j++)
        for (int32_t i = 0; i < n && x0 + i < 320; i++)
          mosaic_map[(y0 + j) * 320 + x0 + i] = centre_offset + 320 * (sy + j) + sx + i;
    }
  }
}

void mosaic(const uint8_t *src, uint8_t *dst) {
  for (int32_t i = 0; i < 61440; i++) dst[i] = src[mosaic_map[i]];
}
