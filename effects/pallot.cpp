// Ball screen with text: 40x24 cells, each drawn as one 8x8 ball sprite; a
// random field of small balls with two glyph layers of bigger balls on top,
// zooming and fading in and out one glyph after another.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/fp.h"
#include "base/rng.h"
#include "effects/effects.h"

// ---- State -----------------------------------------------------------------
// 256 sprites of 8x8 bytes; sprite s = 16*a + k is a cone of light of slope
// group a and size k centred on pixel (row 4, column 4).
static uint8_t balls[256 * 64];
// Sprite number per cell, 40 columns by 24 rows; rebuilt on every call.
static uint8_t ball_scr[24 * 40];
// Glyph image in the kirjaimet2 layout; the built-in one unless a test set
// another through pallot_set_glyphs.
static const uint8_t *glyph_image = kirjaimet2;
// ----------------------------------------------------------------------------

void pallot_set_glyphs(const uint8_t *image) { glyph_image = image ? image : kirjaimet2; }

const uint8_t *pallot_sprite(int32_t s) { return balls + (s & 255) * 64; }

void init_pallot() {
  for (int32_t a = 0; a < 16; a++) {
    for (int32_t k = 0; k < 16; k++) {
      // Single precision at each named step; the order of the sums matters.
      // Each step rounded once, on x87 too (base/fp.h).
      const float w = fp_float(fp_add(1.1, fp_mul(0.1, a)));                  // portable: rounded once
      const float h = fp_float(static_cast<float>(16 - k) * (w * -0.0625f));  // portable: w / 16 is exact
      uint8_t *sprite = balls + (16 * a + k) * 64;
      for (int32_t r = 0; r < 8; r++) {
        for (int32_t q = 0; q < 8; q++) {
          const int32_t d2 = (q - 4) * (q - 4) + (r - 4) * (r - 4);
          const float sd = fp_float(fp_sqrt(d2));  // portable: rounded once
          const float v =
              fp_float(fp_float(w + sd * -0.25f) + h) * 256.0f;  // portable: sd / 4 and x 256 are exact
          int32_t value = static_cast<int32_t>(static_cast<double>(v) * 2.0);  // toward zero
          if (value < 0) value = 0;
          if (value > 255) value = 255;
          sprite[r * 8 + q] = static_cast<uint8_t>(value);
        }
      }
    }
  }
}

pallot_layer pallot_layer_at(int32_t letter_time, bool leading) {
  // The phase runs modulo 1023 while the glyph changes every 1024 units, kept
  // on purpose: each cycle the change comes one unit later, always while the
  // brightness is near 0.
  const int32_t t = leading ? letter_time + 256 : letter_time;
  pallot_layer l;
  l.phase = t % 1023;
  l.glyph = leading ? (t / 1024 + 1) % 8 : (t / 1024) % 8;
  const int32_t f = 1023 - l.phase;  // 1..1023
  // Glyph pixels per cell in 1/256: 46..358, two sine periods per cycle.
  l.scale = static_cast<int32_t>(
      fp_add(fp_mul(156.0, std::sin(fp_mul(f, 0.01227184630308513))), 202.0));  // portable: base/fp.h
  if (f < 384)
    l.bright = (f * 256) / 384;  // fading in
  else if (f < 640)
    l.bright = 255;
  else
    l.bright = (l.phase * 256) / 384;  // fading out
  return l;
}

// Adds glyph `glyph` to the cells: glyph pixel (row 12, column 14) falls on
// cell (row 12, column 18); scale is glyph pixels per cell in 1/256.
static void pallot_letter(int32_t glyph, int32_t bright, int32_t scale) {
  for (int32_t i = 0; i < 24; i++) {
    const int32_t y = 3072 + (i - 12) * scale;  // 8.8 glyph row
    if (y < 0 || y > 6143) continue;
    for (int32_t j = 0; j < 40; j++) {
      const int32_t x = 3584 + (j - 18) * scale;  // 8.8 glyph column
      if (x < 0 || x > 8191) continue;
      const int32_t v = glyph_image[12 + 3 * (256 * (y >> 8) + 32 * glyph + (x >> 8))] / 16;  // 0..15
      uint8_t &cell = ball_scr[i * 40 + j];
      const int32_t next = (cell + ((bright * v) >> 8)) & 255;
      cell = static_cast<uint8_t>(next > 15 ? 15 : next);
    }
  }
}

static void pallot_draw(uint8_t *frame) {
  for (int32_t r = 0; r < 24; r++)
    for (int32_t q = 0; q < 40; q++) {
      const uint8_t *sprite = balls + ball_scr[r * 40 + q] * 64;
      uint8_t *out = frame + r * 8 * 320 + q * 8;
      for (int32_t y = 0; y < 8; y++) std::memcpy(out + y * 320, sprite + y * 8, 8);
    }
}

void pallot(uint8_t *frame, int32_t time, int32_t block_w, int32_t block_h, int32_t sizes,
            int32_t letter_speed) {
  // Out-of-range arguments are brought into range (1..40, 1..24, sizes at
  // least 1) rather than dividing by zero or writing past the grid.
  if (block_w < 1) block_w = 1;
  if (block_w > 40) block_w = 40;
  if (block_h < 1) block_h = 1;
  if (block_h > 24) block_h = 24;
  if (sizes < 1) sizes = 1;

  // Random field: one ulv_rand() % sizes per block, in row order; cells not
  // covered by whole blocks stay 0. The generator is not seeded here: the live
  // demo draws from its unseeded start, a replay reseeds it first.
  std::memset(ball_scr, 0, sizeof ball_scr);
  for (int32_t by = 0; by < 24 / block_h; by++)
    for (int32_t bx = 0; bx < 40 / block_w; bx++) {
      const uint8_t value = static_cast<uint8_t>(ulv_rand() % sizes);
      for (int32_t i = 0; i < block_h; i++)
        std::memset(ball_scr + (by * block_h + i) * 40 + bx * block_w, value, block_w);
    }

  const int32_t letter_time = time * letter_speed;  // T, not negative
  const pallot_layer lead = pallot_layer_at(letter_time, true);
  const pallot_layer trail = pallot_layer_at(letter_time, false);
  pallot_letter(lead.glyph, lead.bright, lead.scale);
  pallot_letter(trail.glyph, trail.bright, trail.scale);
  pallot_draw(frame);
}
