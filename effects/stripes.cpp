// Scrolling strips: five 64x47 picture tiles across the width, scrolling right
// and bobbing on a sine; now and then one slot slides in a new picture.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fp.h"
#include "base/rng.h"
#include "core/data.h"
#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// The picture sheet is the loader's global `kooste` (448 bytes per row, seven
// 64x47 pictures side by side), read at call time.
static int32_t strip_tile[5] = {1, 2, 4, 5, 6};  // picture 0..6 shown in each slot
static int32_t strip_sel = 1;                    // slot changing or changing next
static int32_t strip_next_tile = 1;              // picture sliding into that slot
static int32_t strip_counter = 0;                // calls since the change began
// ----------------------------------------------------------------------------

static constexpr int32_t sheet_pitch = 448;
static constexpr int32_t tile_w = 64;
static constexpr int32_t tile_h = 47;

void stripes_reset() {
  static constexpr int32_t start[5] = {1, 2, 4, 5, 6};
  std::memcpy(strip_tile, start, sizeof strip_tile);
  strip_sel = 1;
  strip_next_tile = 1;
  strip_counter = 0;
}

void stripes_osa(uint8_t *frame, int32_t time) {
  // Change cycle: calls 1..46 slide, 47 completes, 48 draws the next change by
  // lot, from 49 on a pause ends with chance (m - 47)/2000 per call.
  int32_t m = ++strip_counter;
  if (m == 48) {
    strip_sel = ulv_rand() % 5;
    strip_next_tile = ulv_rand() % 7;
  } else {
    const int r = ulv_rand();
    if (r % 2000 + 47 < m) strip_counter = m = 0;
  }
  if (m == 47) strip_tile[strip_sel] = strip_next_tile;

  // Top row 110..170, period about 400 time units. Rows past 191 land in the
  // unshown rows of the work buffer (up to row 216).
  const int32_t top = static_cast<int32_t>(
      fp_add(140.0, fp_mul(30.0, std::sin(fp_mul(time, 0.0157075)))));  // portable: base/fp.h
  const uint8_t *sheet = kooste;
  for (int32_t i = 0; i < 5; i++) {
    const int32_t x = static_cast<int32_t>((int64_t{time} + tile_w * i) % 320);
    const bool sliding = m >= 1 && m <= 46 && i == strip_sel;
    for (int32_t j = 0; j < tile_h; j++) {
      const uint8_t *src;
      if (sliding && j < m)  // bottom m rows of the new picture on top
        src = sheet + (tile_h - m + j) * sheet_pitch + strip_next_tile * tile_w;
      else if (sliding)  // the old picture pushed m rows down
        src = sheet + (j - m) * sheet_pitch + strip_tile[i] * tile_w;
      else
        src = sheet + j * sheet_pitch + strip_tile[i] * tile_w;
      uint8_t *dst = frame + (top + j) * 320;
      if (x < 256) {
        std::memcpy(dst + x, src, tile_w);
      } else {  // split at the right edge, the rest wraps to column 0
        std::memcpy(dst + x, src, 320 - x);
        std::memcpy(dst, src + 320 - x, x - 256);
      }
    }
  }
}
